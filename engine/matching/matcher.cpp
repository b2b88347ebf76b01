#include <algorithm>
#include <bit>
#include <cstdlib>
#include <unordered_map>

#include "matching/hamming_index.h"
#include "matching/match_pass.h"

namespace pairwick {

namespace {

// A near match passes only when pixels and size differ from the keeper's by at most these shares.
constexpr double PIXEL_TOLERANCE = 0.4;
constexpr double SIZE_TOLERANCE = 0.5;
// Review candidates may lie this many bits further from the keeper than duplicates.
constexpr int REVIEW_MARGIN = 5;
// Distance given to two different media digests: no threshold in use reaches it.
constexpr int DIGEST_MISMATCH = 999;

// Above this threshold the index would look at most slots anyway; below this many files, building
// it costs more than walking every slot.
constexpr int MAX_INDEXED_THRESHOLD = 16;
constexpr std::size_t MIN_INDEXED_FILES = 64;
// The index takes radii up to 63; from 64 bits on, every pHash is within reach of every other.
constexpr int HASH_BITS = 64;

// One keeper slot. Its key is the primary fingerprint of the file that made it and never changes;
// its keeper changes when a better file displaces it.
struct Slot {
    FileId creator;
    FileId keeper;
};

struct PrimaryHash {
    std::size_t operator()(const PackedPrint& print) const {
        const std::uint64_t second = print.media ? print.second : 0;
        return std::hash<std::uint64_t>{}(print.first ^ (second * 0x9E3779B97F4A7C15ULL) ^ (print.media ? 1 : 0));
    }
};

struct PrimaryEqual {
    bool operator()(const PackedPrint& a, const PackedPrint& b) const { return same_primary(a, b); }
};

// The slots that can decide an image: those whose key lies within the threshold of its pHash (the
// strong test) and those whose keeper's dHash lies within the threshold of its dHash (the review
// test). A slot outside both passes neither test, whatever its filters say.
struct SlotIndex {
    HammingIndex keys;
    HammingIndex keeper_dhashes;
    std::vector<std::uint32_t> found;
};

enum class Verdict { none, duplicate, review };

struct Pass {
    std::span<const PackedPrint> prints;
    std::span<const FileStats> stats;
    int threshold = 0;
    bool resized = false;
    const LookAtPair* look = nullptr;
    IdOutcome outcome;
    std::vector<Slot> slots;
    // The slots the exact step meets a fingerprint at: the first in `slot_by_key`, any more, in order, in
    // `more_slots_by_key`. More come where a finer look is given: a picture whose fingerprint matches a
    // keeper's without being its copy makes a slot of that key, and a keeper that took its slot through
    // the near step is met at its own fingerprint too.
    std::unordered_map<PackedPrint, std::uint32_t, PrimaryHash, PrimaryEqual> slot_by_key;
    std::unordered_map<PackedPrint, std::vector<std::uint32_t>, PrimaryHash, PrimaryEqual> more_slots_by_key;
    std::optional<SlotIndex> index;
    std::unordered_map<FileId, std::size_t> duplicate_group_of;
    std::unordered_map<FileId, std::size_t> review_group_of;
};

void add_key(Pass& pass, const PackedPrint& key, std::uint32_t slot_number) {
    const auto [first, added] = pass.slot_by_key.emplace(key, slot_number);
    if (added || first->second == slot_number) {
        return;
    }
    std::vector<std::uint32_t>& more = pass.more_slots_by_key[key];
    if (std::find(more.begin(), more.end(), slot_number) == more.end()) {
        more.push_back(slot_number);
    }
}

IdGroup& group_under(std::vector<IdGroup>& groups, std::unordered_map<FileId, std::size_t>& group_of,
                     FileId keeper) {
    auto [found, added] = group_of.try_emplace(keeper, groups.size());
    if (added) {
        groups.push_back({keeper, {}});
    }
    return groups[found->second];
}

void record_duplicate(Pass& pass, std::uint32_t slot_number, FileId file) {
    Slot& slot = pass.slots[slot_number];
    const FileId keeper = slot.keeper;
    if (is_better(pass.stats[file], pass.stats[keeper])) {
        pass.outcome.strong_moves.push_back(keeper);
        group_under(pass.outcome.duplicate_groups, pass.duplicate_group_of, file).members.push_back(keeper);
        slot.keeper = file;
        // A later exact copy of the new keeper meets it in the exact step too, though the slot keeps the
        // key it was made with: a re-save of a camera's JPEG at less than half its size would otherwise
        // be kept from it by the size filter once the JPEG took the place of its own PNG conversion.
        if (pass.look != nullptr) {
            add_key(pass, pass.prints[file], slot_number);
        }
        if (pass.index && !pass.prints[file].media) {
            hamming_erase(pass.index->keeper_dhashes, pass.prints[keeper].second, slot_number);
            hamming_insert(pass.index->keeper_dhashes, pass.prints[file].second, slot_number);
        }
        return;
    }
    pass.outcome.strong_moves.push_back(file);
    group_under(pass.outcome.duplicate_groups, pass.duplicate_group_of, keeper).members.push_back(file);
}

void record_review(Pass& pass, const Slot& slot, FileId file) {
    pass.outcome.review_moves.emplace_back(file, slot.keeper);
    group_under(pass.outcome.review_groups, pass.review_group_of, slot.keeper).members.push_back(file);
}

bool passes_pixel_filter(const FileStats& keeper, const FileStats& file) {
    return keeper.pixels <= 0 || file.pixels <= 0 ||
           static_cast<double>(std::llabs(keeper.pixels - file.pixels)) <=
               PIXEL_TOLERANCE * static_cast<double>(keeper.pixels);
}

// The size filter keeps a strongly re-compressed look-alike from its original; between formats, sizes
// say nothing (a PNG of a JPEG is ten times its size), so where a finer look checks every pair, only
// pictures of one format are held to it.
bool passes_filters(const Pass& pass, const FileStats& keeper, const FileStats& file) {
    if (!passes_pixel_filter(keeper, file)) {
        return false;
    }
    return (pass.look != nullptr && in_other_formats(keeper, file)) ||
           static_cast<double>(std::llabs(keeper.size - file.size)) <=
               SIZE_TOLERANCE * static_cast<double>(keeper.size);
}

// The fingerprints' verdict on a pair, checked by the finer look when there is one.
Verdict looked_at(const Pass& pass, FileId keeper, FileId file, Verdict verdict, bool review_test) {
    if (verdict == Verdict::none || pass.look == nullptr) {
        return verdict;
    }
    const PairLook look = (*pass.look)(keeper, file);
    if (pass.prints[file].media) {
        // Equal first 10 MiB and nothing more: a file that differs later is no copy, but close kin.
        return look.verdict == CopyVerdict::copy ? Verdict::duplicate : Verdict::review;
    }
    if (verdict == Verdict::duplicate && look.verdict == CopyVerdict::copy) {
        return Verdict::duplicate;
    }
    if (look.flat && look.verdict == CopyVerdict::unrelated) {
        return Verdict::none;  // flat pictures' hashes say nothing
    }
    return verdict == Verdict::review || review_test ? Verdict::review : Verdict::none;
}

// The near step's tests of one slot, in the order the rules give them.
Verdict judge(const Pass& pass, const Slot& slot, FileId file) {
    const PackedPrint& key = pass.prints[slot.creator];
    const PackedPrint& print = pass.prints[file];
    if (key.media != print.media) {
        return Verdict::none;
    }
    // Looking for resized copies, two pictures the filters would keep apart may still match; but a
    // duplicate across sizes must then be close on both hashes. Different pictures of other sizes can
    // share a pHash within the Broad threshold (measured: their dHashes lie more than 10 bits apart),
    // while resized and squashed copies keep both within 2 bits.
    const bool within_filters = passes_filters(pass, pass.stats[slot.keeper], pass.stats[file]);
    if (!within_filters && (print.media || !pass.resized)) {
        return Verdict::none;
    }
    int primary_distance = 0;
    int secondary_distance = 0;
    if (print.media) {
        primary_distance = same_primary(print, key) ? 0 : DIGEST_MISMATCH;
    } else {
        primary_distance = std::popcount(print.first ^ key.first);
        secondary_distance = std::popcount(print.second ^ pass.prints[slot.keeper].second);
    }
    const bool review_test =
        primary_distance <= pass.threshold + REVIEW_MARGIN && secondary_distance <= pass.threshold;
    if (primary_distance <= pass.threshold && (within_filters || secondary_distance <= pass.threshold)) {
        return looked_at(pass, slot.keeper, file, Verdict::duplicate, review_test);
    }
    return looked_at(pass, slot.keeper, file, review_test ? Verdict::review : Verdict::none, review_test);
}

// The exact step: the slots keyed by the file's own primary fingerprint, in order. The first whose
// keeper it is a copy of takes it as a duplicate; a video or audio file whose start only is the same as
// a keeper's is its review candidate. Without `resized`, a picture of another resolution is no copy.
Verdict exact_step(Pass& pass, FileId file) {
    const auto first = pass.slot_by_key.find(pass.prints[file]);
    if (first == pass.slot_by_key.end()) {
        return Verdict::none;
    }
    const auto more = pass.more_slots_by_key.find(pass.prints[file]);
    const std::size_t count = 1 + (more != pass.more_slots_by_key.end() ? more->second.size() : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t slot_number = i == 0 ? first->second : more->second[i - 1];
        const FileId keeper = pass.slots[slot_number].keeper;
        if (!pass.resized && !passes_pixel_filter(pass.stats[keeper], pass.stats[file])) {
            continue;
        }
        const Verdict verdict = looked_at(pass, keeper, file, Verdict::duplicate, false);
        if (verdict == Verdict::duplicate) {
            record_duplicate(pass, slot_number, file);
            return verdict;
        }
        if (verdict == Verdict::review) {
            record_review(pass, pass.slots[slot_number], file);
            return verdict;
        }
    }
    return Verdict::none;
}

Verdict settle(Pass& pass, std::uint32_t slot_number, FileId file) {
    const Verdict verdict = judge(pass, pass.slots[slot_number], file);
    switch (verdict) {
        case Verdict::duplicate:
            record_duplicate(pass, slot_number, file);
            break;
        case Verdict::review:
            record_review(pass, pass.slots[slot_number], file);
            break;
        case Verdict::none:
            break;
    }
    return verdict;
}

// The near step: the first slot in order that passes the strong or the review test decides.
Verdict near_step(Pass& pass, FileId file) {
    if (!pass.index) {
        for (std::uint32_t slot_number = 0; slot_number < pass.slots.size(); ++slot_number) {
            if (const Verdict verdict = settle(pass, slot_number, file); verdict != Verdict::none) {
                return verdict;
            }
        }
        return Verdict::none;
    }
    const PackedPrint& print = pass.prints[file];
    if (print.media) {
        return Verdict::none;  // digests match only when equal, which the exact step has already ruled out
    }
    std::vector<std::uint32_t>& found = pass.index->found;
    found.clear();
    hamming_find(pass.index->keys, print.first, found);
    hamming_find(pass.index->keeper_dhashes, print.second, found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const std::uint32_t slot_number : found) {
        if (const Verdict verdict = settle(pass, slot_number, file); verdict != Verdict::none) {
            return verdict;
        }
    }
    return Verdict::none;
}

void add_slot(Pass& pass, FileId file) {
    const auto slot_number = static_cast<std::uint32_t>(pass.slots.size());
    pass.slots.push_back({file, file});
    add_key(pass, pass.prints[file], slot_number);
    const PackedPrint& print = pass.prints[file];
    if (pass.index && !print.media) {
        hamming_insert(pass.index->keys, print.first, slot_number);
        hamming_insert(pass.index->keeper_dhashes, print.second, slot_number);
    }
}

// Every image of the bucket may make a slot, and may be a slot's keeper, at most once.
SlotIndex make_slot_index(std::span<const FileId> files, std::span<const PackedPrint> prints, int radius) {
    std::vector<std::uint64_t> phashes;
    std::vector<std::uint64_t> dhashes;
    for (FileId file : files) {
        if (!prints[file].media) {
            phashes.push_back(prints[file].first);
            dhashes.push_back(prints[file].second);
        }
    }
    return {make_hamming_index(phashes, radius), make_hamming_index(dhashes, radius), {}};
}

// The public records carry a digest as text; the pass only needs equal texts to get equal numbers.
PackedPrint pack(const Fingerprint& primary, const Fingerprint& secondary,
                 std::unordered_map<std::string, std::uint64_t>& digest_numbers) {
    if (const auto* phash = std::get_if<PerceptualHash>(&primary)) {
        return {phash->bits, std::get<PerceptualHash>(secondary).bits, false};
    }
    const std::string& digest = std::get<MediaDigest>(primary).hex;
    return {digest_numbers.try_emplace(digest, digest_numbers.size()).first->second, 0, true};
}

NearSearch chosen_search(std::size_t file_count, int threshold) {
    return threshold <= MAX_INDEXED_THRESHOLD && file_count >= MIN_INDEXED_FILES ? NearSearch::indexed
                                                                                 : NearSearch::every_slot;
}

}  // namespace

bool both_sampled_videos(const FileStats& a, const FileStats& b) {
    return a.duration > 0.0 && b.duration > 0.0;
}

bool in_other_formats(const FileStats& a, const FileStats& b) {
    return a.format != 0 && b.format != 0 && a.format != b.format;
}

bool is_better(const FileStats& new_stats, const FileStats& old_stats) {
    if (new_stats.in_protected_folder != old_stats.in_protected_folder) {
        return new_stats.in_protected_folder;
    }
    if (new_stats.pixels != old_stats.pixels) {
        return new_stats.pixels > old_stats.pixels;
    }
    // Two videos sampled alike: the longer (a copy cut short is not the whole clip), then the one whose
    // container names the camera that recorded it, then the older, the original; a larger file or
    // bitrate is no better copy of a video.
    if (both_sampled_videos(new_stats, old_stats)) {
        if (std::abs(new_stats.duration - old_stats.duration) > VIDEO_LENGTH_TIE_SECONDS) {
            return new_stats.duration > old_stats.duration;
        }
        if (new_stats.camera != old_stats.camera) {
            return new_stats.camera;
        }
        if (new_stats.mod_date != old_stats.mod_date) {
            return new_stats.mod_date < old_stats.mod_date;
        }
        return new_stats.size > old_stats.size;
    }
    // A PNG or TIFF made from a camera's JPEG is many times its size and no better: across formats the
    // file that came first is the original, and a camera's metadata tells one too.
    if (in_other_formats(new_stats, old_stats)) {
        if (new_stats.mod_date != old_stats.mod_date) {
            return new_stats.mod_date < old_stats.mod_date;
        }
        return new_stats.camera && !old_stats.camera;
    }
    if (new_stats.size != old_stats.size) {
        return new_stats.size > old_stats.size;
    }
    return new_stats.mod_date < old_stats.mod_date;
}

IdOutcome match_bucket(std::span<const FileId> files, std::span<const PackedPrint> prints,
                       std::span<const FileStats> stats, const MatchRules& rules, const PassProgress& progress,
                       std::optional<NearSearch> search) {
    const int threshold = rules.threshold;
    Pass pass{prints, stats, threshold, rules.resized, rules.look, {}, {}, {}, {}, {}, {}, {}};
    const NearSearch near_search = search.value_or(chosen_search(files.size(), threshold));
    if (near_search == NearSearch::indexed && threshold > 0 && threshold < HASH_BITS) {
        pass.index = make_slot_index(files, prints, threshold);
    }
    const std::int64_t total = progress.total != 0 ? progress.total : static_cast<std::int64_t>(files.size());
    std::int64_t position = progress.offset;
    for (FileId file : files) {
        ++position;
        if (progress.worker != nullptr && !progress.worker->_is_running.load()) {
            return {};
        }
        const Verdict exact = exact_step(pass, file);
        if (exact == Verdict::duplicate) {
            continue;  // exact copies make no progress call
        }
        if (exact == Verdict::none) {
            const Verdict near = threshold <= 0 ? Verdict::none : near_step(pass, file);
            // A look-alike is a picture of its own: its copies, which may not look enough like the file
            // it is a candidate of, are found as its duplicates, as they would be at a stricter level.
            if (near == Verdict::none || (near == Verdict::review && !prints[file].media)) {
                add_slot(pass, file);
            }
        }
        if (progress.worker != nullptr) {
            progress.worker->progress_update(position, total,
                                             static_cast<std::int64_t>(pass.outcome.strong_moves.size()),
                                             static_cast<std::int64_t>(pass.outcome.review_moves.size()));
        }
    }
    return std::move(pass.outcome);
}

MatchOutcome process(const PathList& files, const FingerprintMap& phash_cache, const FingerprintMap& dhash_cache,
                     const StatsMap& stats_cache, int threshold, ScanWorker* worker, std::int64_t offset,
                     std::int64_t total_files) {
    std::vector<PackedPrint> prints;
    std::vector<FileStats> stats;
    std::vector<FileId> numbers;
    prints.reserve(files.size());
    stats.reserve(files.size());
    numbers.reserve(files.size());
    std::unordered_map<std::string, std::uint64_t> digest_numbers;
    for (const Path& path : files) {
        numbers.push_back(static_cast<FileId>(prints.size()));
        prints.push_back(pack(phash_cache.at(path), dhash_cache.at(path), digest_numbers));
        stats.push_back(stats_cache.at(path).value());
    }
    const IdOutcome outcome = match_bucket(numbers, prints, stats, {threshold}, {worker, offset, total_files});
    return outcome_with_paths(outcome, [&](FileId file) -> const Path& { return files[file]; });
}

}  // namespace pairwick
