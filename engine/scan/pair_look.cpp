#include "scan/pair_look.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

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
// another. Each view holds up to three planes of CLOSE_BOX x CLOSE_BOX bytes.
class CloseViews {
public:
    explicit CloseViews(const PathTable& media) : media_(media) {}

    std::shared_ptr<const CloseView> of(FileId file) {
        for (auto held = held_.begin(); held != held_.end(); ++held) {
            if (held->first == file) {
                held_.splice(held_.begin(), held_, held);
                return held_.front().second;
            }
        }
        std::optional<CloseView> view = close_view_of(media_[file]);
        auto shared = view ? std::make_shared<const CloseView>(std::move(*view)) : nullptr;
        held_.emplace_front(file, shared);
        if (held_.size() > HELD) {
            held_.pop_back();
        }
        return shared;
    }

private:
    static constexpr std::size_t HELD = 4;
    const PathTable& media_;
    std::list<std::pair<FileId, std::shared_ptr<const CloseView>>> held_;
};

// What the close look found, kept in the store in batches, so that a rescan looks at no pair twice.
class StoredCloseLooks {
public:
    explicit StoredCloseLooks(FingerprintStore* store) : store_(store), keys_(StoreKeys::here()) {}
    ~StoredCloseLooks() { flush(); }
    StoredCloseLooks(const StoredCloseLooks&) = delete;
    StoredCloseLooks& operator=(const StoredCloseLooks&) = delete;

    ClosePair pair_of(const PairLookSources& sources, FileId a, FileId b) const {
        ClosePair pair{keys_.key_of(sources.media[a]), sources.table.identities[a], keys_.key_of(sources.media[b]),
                       sources.table.identities[b]};
        if (pair.second < pair.first) {
            std::swap(pair.first, pair.second);
            std::swap(pair.first_identity, pair.second_identity);
        }
        return pair;
    }
    std::optional<bool> find(const ClosePair& pair) const {
        return store_ != nullptr ? store_lookup_close_look(*store_, pair) : std::nullopt;
    }
    void keep(ClosePair pair, bool copies) {
        if (store_ == nullptr) {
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
        if (store_ != nullptr && !pending_.empty()) {
            store_save_close_looks(*store_, pending_);
            pending_.clear();
        }
    }

    FingerprintStore* store_;
    StoreKeys keys_;
    std::vector<std::pair<ClosePair, bool>> pending_;
};

struct LookState {
    LookState(const PathTable& media, FingerprintStore* store) : views(media), stored(store) {}
    CloseViews views;
    StoredCloseLooks stored;
    std::map<std::pair<FileId, FileId>, bool> close_copies;  // (lower, higher) file: the close verdict
};

bool close_look(LookState& state, const PairLookSources& sources, FileId kept, FileId file,
                DetailKinship kinship) {
    const auto pair = std::minmax(kept, file);
    if (auto known = state.close_copies.find(pair); known != state.close_copies.end()) {
        return known->second;
    }
    ClosePair keys = state.stored.pair_of(sources, kept, file);
    std::optional<bool> copies = state.stored.find(keys);
    if (!copies) {
        const std::shared_ptr<const CloseView> a = state.views.of(kept);
        const std::shared_ptr<const CloseView> b = a ? state.views.of(file) : nullptr;
        // A picture that cannot be read again is never taken for a copy, and is looked at again next time.
        copies = a && b && close_copies(*a, *b, kinship);
        if (a && b) {
            state.stored.keep(std::move(keys), *copies);
        }
    } else {
        state.stored.keep(std::move(keys), *copies);  // seen today: kept as long as the files are
    }
    state.close_copies.emplace(pair, *copies);
    return *copies;
}

PairLook look_at_pictures(LookState& state, const PairLookSources& sources, FileId kept, FileId file) {
    const std::optional<DetailPrint> a = sources.details.get(kept);
    const std::optional<DetailPrint> b = a ? sources.details.get(file) : std::nullopt;
    if (!a || !b) {
        return {CopyVerdict::look_alike, false};  // not looked at: never taken for a copy
    }
    const DetailKinship kinship = kinship_of(sources.table.stats[kept], sources.table.stats[file]);
    const bool flat = is_flat(*a) || is_flat(*b);
    const CopyVerdict verdict = compare_details(*a, *b, kinship);
    if (verdict == CopyVerdict::copy && !close_look(state, sources, kept, file, kinship)) {
        return {CopyVerdict::look_alike, flat};
    }
    return {verdict, flat};
}

}  // namespace

LookAtPair make_pair_look(PairLookSources sources) {
    auto state = std::make_shared<LookState>(sources.media, sources.store);
    return [sources, state](FileId kept, FileId file) {
        return sources.table.prints[file].media ? look_at_media(sources, kept, file)
                                                : look_at_pictures(*state, sources, kept, file);
    };
}

}  // namespace pairwick
