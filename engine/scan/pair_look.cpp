#include "scan/pair_look.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <thread>

#include "decoding/image_kind.h"
#include "fingerprints/close_look.h"
#include "fingerprints/fingerprint.h"

namespace pairwick {

namespace {

// The whole file's digest: from the store, or read now and kept there, when the file is still the one
// the scan read.
std::optional<FullDigest> full_digest_of(const PairLookSources& sources, FileId file) {
    if (auto known = sources.table.full_digests.find(file); known != sources.table.full_digests.end()) {
        return known->second;
    }
    const std::optional<WholeDigest> read = whole_file_digest(sources.media[file]);
    if (!read || read->identity != sources.table.identities[file]) {
        return std::nullopt;
    }
    sources.table.full_digests.emplace(file, read->digest);
    if (sources.store != nullptr) {
        store_save_full_digest(*sources.store, StoreKeys::here().key_of(sources.media[file]), read->identity,
                               read->digest);
    }
    return read->digest;
}

PairLook look_at_media(const PairLookSources& sources, FileId kept, FileId file) {
    const FingerprintTable& table = sources.table;
    if (table.stats[kept].size != table.stats[file].size) {
        return {CopyVerdict::look_alike, false};
    }
    // Files of up to 10 MiB were digested whole already.
    if (table.stats[file].size <= MEDIA_DIGEST_BYTES) {
        return {CopyVerdict::copy, false};
    }
    const std::optional<FullDigest> a = full_digest_of(sources, kept);
    const std::optional<FullDigest> b = a ? full_digest_of(sources, file) : std::nullopt;
    return {a && b && *a == *b ? CopyVerdict::copy : CopyVerdict::look_alike, false};
}

// The close views last decoded: a keeper is met again by each of its copies, most often one after
// another. Each view holds three planes of up to CLOSE_BOX x CLOSE_BOX bytes.
class CloseViews {
public:
    explicit CloseViews(const PathTable& media) : media_(media) {}

    std::shared_ptr<const CloseView> of(FileId file, ColourDecode how) {
        for (auto held = held_.begin(); held != held_.end(); ++held) {
            if (held->first == std::pair(file, how)) {
                held_.splice(held_.begin(), held_, held);
                return held_.front().second;
            }
        }
        std::optional<CloseView> view = close_view_of(media_[file], how);
        auto shared = view ? std::make_shared<const CloseView>(std::move(*view)) : nullptr;
        held_.emplace_front(std::pair(file, how), shared);
        if (held_.size() > HELD) {
            held_.pop_back();
        }
        return shared;
    }

private:
    static constexpr std::size_t HELD = 4;
    const PathTable& media_;
    std::list<std::pair<std::pair<FileId, ColourDecode>, std::shared_ptr<const CloseView>>> held_;
};

// What the close look finds, or nothing when a picture cannot be read again (never taken for a copy,
// and looked at again next time). From any thread, each with views of its own.
std::optional<bool> look_closely_at(const PairLookSources& sources, CloseViews& views, FilePair pair) {
    // Two pictures that are the same bytes, still as the scan read them, are copies without a look.
    const FingerprintTable& table = sources.table;
    if (same_bytes(sources.media[pair.first], table.identities[pair.first], sources.media[pair.second],
                   table.identities[pair.second])) {
        return true;
    }
    // Two JPEGs are read the cheap way, alike; any other pair as thumbnails are made, alike too.
    constexpr auto JPEG = static_cast<std::uint8_t>(static_cast<int>(ImageKind::jpeg) + 1);
    const bool jpegs =
        sources.table.stats[pair.first].format == JPEG && sources.table.stats[pair.second].format == JPEG;
    const ColourDecode how = jpegs ? ColourDecode::jpeg_scaled : ColourDecode::as_thumbnail;
    const std::shared_ptr<const CloseView> a = views.of(pair.first, how);
    const std::shared_ptr<const CloseView> b = a ? views.of(pair.second, how) : nullptr;
    if (!a || !b) {
        return std::nullopt;
    }
    return close_copies(*a, *b, kinship_of(sources.table.stats[pair.first], sources.table.stats[pair.second]));
}

// What the close look found, kept in the store in batches, so that a rescan looks at no pair twice.
class StoredCloseLooks {
public:
    StoredCloseLooks(const PairLookSources& sources) : sources_(sources), keys_(StoreKeys::here()) {}
    ~StoredCloseLooks() { flush(); }
    StoredCloseLooks(const StoredCloseLooks&) = delete;
    StoredCloseLooks& operator=(const StoredCloseLooks&) = delete;

    ClosePair keys_of(FilePair files) const {
        ClosePair pair{keys_.key_of(sources_.media[files.first]), sources_.table.identities[files.first],
                       keys_.key_of(sources_.media[files.second]), sources_.table.identities[files.second]};
        if (pair.second < pair.first) {
            std::swap(pair.first, pair.second);
            std::swap(pair.first_identity, pair.second_identity);
        }
        return pair;
    }
    // The look kept for the pair; for a file whose status alone changed since (its bytes confirmed by
    // their digest this scan), the look kept for it as it was before.
    std::optional<bool> find(const ClosePair& pair, FilePair files) const {
        if (sources_.store == nullptr) {
            return std::nullopt;
        }
        if (std::optional<bool> found = store_lookup_close_look(*sources_.store, pair)) {
            return found;
        }
        const auto before = [this](FileId file) { return sources_.table.status_before_ns[file]; };
        if (sources_.table.status_before_ns.empty() || (before(files.first) == 0 && before(files.second) == 0)) {
            return std::nullopt;
        }
        ClosePair as_before = keys_of(files);
        for (FileId file : {files.first, files.second}) {
            if (before(file) != 0) {
                FileIdentity& identity = keys_.key_of(sources_.media[file]) == as_before.first
                                             ? as_before.first_identity
                                             : as_before.second_identity;
                identity.ctime_ns = before(file);
            }
        }
        return store_lookup_close_look(*sources_.store, as_before);
    }
    // Kept, or kept again when found, so that it lasts as long as the files are seen.
    void keep(ClosePair pair, bool copies) {
        if (sources_.store == nullptr) {
            return;
        }
        pending_.emplace_back(std::move(pair), copies);
        if (pending_.size() >= BATCH) {
            flush();
        }
    }

private:
    static constexpr std::size_t BATCH = 256;
    void flush() {
        if (sources_.store != nullptr && !pending_.empty()) {
            store_save_close_looks(*sources_.store, pending_);
            pending_.clear();
        }
    }

    const PairLookSources& sources_;
    StoreKeys keys_;
    std::vector<std::pair<ClosePair, bool>> pending_;
};

FilePair ordered(FileId a, FileId b) {
    return std::minmax(a, b);
}

// The detail prints' verdict, and whether the close look must still confirm it.
struct PrintLook {
    PairLook look;
    bool closer = false;
};

PrintLook look_at_prints(const PairLookSources& sources, FileId kept, FileId file) {
    // The mean of the cells' differences is at least the difference of their means: two prints whose
    // means lie further apart are unrelated, and need not be read back.
    const std::optional<DetailFile::Summary> kept_summary = sources.details.summary(kept);
    const std::optional<DetailFile::Summary> file_summary = sources.details.summary(file);
    if (kept_summary && file_summary) {
        const auto apart = std::abs(static_cast<std::int64_t>(kept_summary->luma_sum) -
                                    static_cast<std::int64_t>(file_summary->luma_sum));
        if (static_cast<double>(apart) > LOOK_ALIKE_LUMA_MEAN * DETAIL_LUMA_SIDE * DETAIL_LUMA_SIDE) {
            return {{CopyVerdict::unrelated, kept_summary->flat || file_summary->flat}, false};
        }
    }
    const std::optional<DetailPrint> a = sources.details.get(kept);
    const std::optional<DetailPrint> b = a ? sources.details.get(file) : std::nullopt;
    if (!a || !b) {
        return {{CopyVerdict::look_alike, false}, false};  // not looked at: never taken for a copy
    }
    const DetailKinship kinship = kinship_of(sources.table.stats[kept], sources.table.stats[file]);
    const CopyVerdict verdict = compare_details(*a, *b, kinship);
    const bool flat =
        kept_summary && file_summary ? kept_summary->flat || file_summary->flat : is_flat(*a) || is_flat(*b);
    return {{verdict, flat}, verdict == CopyVerdict::copy};
}

}  // namespace

struct PairLooker::State {
    explicit State(PairLookSources given) : sources(given), views(sources.media), stored(sources) {}

    bool close_verdict(FilePair pair) {
        if (auto known = close_copies.find(pair); known != close_copies.end()) {
            return known->second;
        }
        ClosePair keys = stored.keys_of(pair);
        std::optional<bool> copies = stored.find(keys, pair);
        if (!copies) {
            copies = look_closely_at(sources, views, pair);
        }
        if (copies) {
            stored.keep(std::move(keys), *copies);
        }
        close_copies.emplace(pair, copies.value_or(false));
        return copies.value_or(false);
    }

    PairLook look(FileId kept, FileId file) {
        if (sources.table.prints[file].media) {
            return look_at_media(sources, kept, file);
        }
        const PrintLook prints = look_at_prints(sources, kept, file);
        if (prints.closer && !close_verdict(ordered(kept, file))) {
            return {CopyVerdict::look_alike, prints.look.flat};
        }
        return prints.look;
    }

    PairLookSources sources;
    CloseViews views;
    StoredCloseLooks stored;
    std::map<FilePair, bool> close_copies;  // (lower, higher) file: the close look's verdict
};

PairLooker::PairLooker(PairLookSources sources)
    : state_(std::make_unique<State>(sources)),
      look_([state = state_.get()](FileId kept, FileId file) { return state->look(kept, file); }) {}

PairLooker::~PairLooker() = default;

LookAtPair PairLooker::recording(std::vector<FilePair>& wanted) {
    return [state = state_.get(), &wanted](FileId kept, FileId file) {
        if (state->sources.table.prints[file].media) {
            return look_at_media(state->sources, kept, file);
        }
        const PrintLook prints = look_at_prints(state->sources, kept, file);
        if (!prints.closer) {
            return prints.look;
        }
        if (auto known = state->close_copies.find(ordered(kept, file)); known != state->close_copies.end()) {
            return known->second ? prints.look : PairLook{CopyVerdict::look_alike, prints.look.flat};
        }
        wanted.push_back(ordered(kept, file));
        return prints.look;
    };
}

void PairLooker::look_closely(std::span<const FilePair> pairs, unsigned threads, const ScanWorker* worker) {
    State& state = *state_;
    // What the store knows needs no decoding; the rest is shared out in runs of one keeper, so that each
    // thread decodes a keeper once for all its copies.
    std::vector<FilePair> unknown;
    for (const FilePair& pair : pairs) {
        if (state.close_copies.count(pair) != 0) {
            continue;
        }
        ClosePair keys = state.stored.keys_of(pair);
        if (const std::optional<bool> copies = state.stored.find(keys, pair)) {
            state.stored.keep(std::move(keys), *copies);
            state.close_copies.emplace(pair, *copies);
        } else {
            unknown.push_back(pair);
        }
    }
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
    if (unknown.empty()) {
        return;
    }
    const std::size_t count = std::clamp<std::size_t>(threads, 1, unknown.size());
    std::vector<std::vector<std::optional<bool>>> found(count);
    const auto stopped = [worker] { return worker != nullptr && !worker->_is_running.load(); };
    {
        std::vector<std::jthread> pool;
        for (std::size_t t = 0; t < count; ++t) {
            pool.emplace_back([&, t] {
                CloseViews views(state.sources.media);
                const std::size_t begin = unknown.size() * t / count;
                const std::size_t end = unknown.size() * (t + 1) / count;
                for (std::size_t i = begin; i < end && !stopped(); ++i) {
                    found[t].push_back(look_closely_at(state.sources, views, unknown[i]));
                }
            });
        }
    }
    for (std::size_t t = 0; t < count; ++t) {
        const std::size_t begin = unknown.size() * t / count;
        for (std::size_t i = 0; i < found[t].size(); ++i) {
            const FilePair pair = unknown[begin + i];
            if (found[t][i]) {
                state.stored.keep(state.stored.keys_of(pair), *found[t][i]);
            }
            state.close_copies.emplace(pair, found[t][i].value_or(false));
        }
    }
}

}  // namespace pairwick
