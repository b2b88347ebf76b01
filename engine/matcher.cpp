#include <cmath>
#include <unordered_map>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// A near match passes only when pixels and size differ from the keeper's by at most these shares.
constexpr double PIXEL_TOLERANCE = 0.4;
constexpr double SIZE_TOLERANCE = 0.5;
// Review candidates may lie this many bits further from the keeper than duplicates.
constexpr int REVIEW_MARGIN = 5;
// Distance given to two different media digests: no threshold in use reaches it.
constexpr int DIGEST_MISMATCH = 999;

// One keeper slot. The key is fixed when the slot is made; the keeper's path, stats and dHash change
// when a better file displaces it. Copies of the keeper's values save map look-ups in the near walk.
struct Slot {
    Fingerprint key;
    Path keeper;
    FileStats keeper_stats;
    Fingerprint keeper_dhash;
};

// The keeper table of one pass: slots in insertion order, and an index by key for the exact step.
struct Masters {
    std::vector<Slot> slots;
    std::unordered_map<Fingerprint, std::size_t, FingerprintHasher> by_key;
};

struct Candidate {
    const Path& path;
    const Fingerprint& primary;
    const Fingerprint& secondary;
    const FileStats& stats;
};

const FileStats& stats_of(const StatsMap& stats_cache, const Path& path) {
    return *stats_cache.at(path);
}

void record_duplicate(MatchOutcome& outcome, Slot& slot, const Candidate& file) {
    if (is_better(file.stats, slot.keeper_stats)) {
        outcome.strong_moves.push_back(slot.keeper);
        outcome.duplicate_groups.insert({file.path, DuplicateGroup{file.path, {slot.keeper}}});
        slot.keeper = file.path;
        slot.keeper_stats = file.stats;
        slot.keeper_dhash = file.secondary;
        return;
    }
    outcome.strong_moves.push_back(file.path);
    auto group = outcome.duplicate_groups.find(slot.keeper);
    if (group == outcome.duplicate_groups.end()) {
        group = outcome.duplicate_groups.insert({slot.keeper, DuplicateGroup{slot.keeper, {}}}).first;
    }
    group.value().moved.push_back(file.path);
}

void record_review(MatchOutcome& outcome, const Slot& slot, const Candidate& file) {
    outcome.review_moves.emplace_back(file.path, slot.keeper);
    auto group = outcome.review_groups.find(slot.keeper);
    if (group == outcome.review_groups.end()) {
        group = outcome.review_groups.insert({slot.keeper, ReviewGroup{slot.keeper, {}}}).first;
    }
    group.value().candidates.push_back(file.path);
}

bool passes_filters(const FileStats& keeper, const FileStats& file) {
    if (keeper.pixels > 0 && file.pixels > 0 &&
        static_cast<double>(std::llabs(keeper.pixels - file.pixels)) >
            PIXEL_TOLERANCE * static_cast<double>(keeper.pixels)) {
        return false;
    }
    return static_cast<double>(std::llabs(keeper.size - file.size)) <=
           SIZE_TOLERANCE * static_cast<double>(keeper.size);
}

// Walks the slots in order; the first that passes the strong or the review test decides. Returns false
// when none does.
bool near_step(MatchOutcome& outcome, Masters& masters, const Candidate& file, int threshold) {
    const auto* primary_hash = std::get_if<PerceptualHash>(&file.primary);
    for (Slot& slot : masters.slots) {
        if (slot.key.index() != file.primary.index() || !passes_filters(slot.keeper_stats, file.stats)) {
            continue;
        }
        int primary_distance = 0;
        int secondary_distance = 0;
        if (primary_hash != nullptr) {
            primary_distance = hamming_distance(*primary_hash, std::get<PerceptualHash>(slot.key));
            secondary_distance = hamming_distance(std::get<PerceptualHash>(file.secondary),
                                                  std::get<PerceptualHash>(slot.keeper_dhash));
        } else {
            primary_distance = file.primary == slot.key ? 0 : DIGEST_MISMATCH;
        }
        if (primary_distance <= threshold) {
            record_duplicate(outcome, slot, file);
            return true;
        }
        if (primary_distance <= threshold + REVIEW_MARGIN && secondary_distance <= threshold) {
            record_review(outcome, slot, file);
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_better(const FileStats& new_stats, const FileStats& old_stats) {
    if (new_stats.pixels != old_stats.pixels) {
        return new_stats.pixels > old_stats.pixels;
    }
    if (new_stats.size != old_stats.size) {
        return new_stats.size > old_stats.size;
    }
    return new_stats.mod_date < old_stats.mod_date;
}

MatchOutcome process(const PathList& files, const FingerprintMap& phash_cache, const FingerprintMap& dhash_cache,
                     const StatsMap& stats_cache, int threshold, ScanWorker* worker, std::int64_t offset,
                     std::int64_t total_files) {
    MatchOutcome outcome;
    Masters masters;
    const std::int64_t total = total_files != 0 ? total_files : static_cast<std::int64_t>(files.size());
    std::int64_t position = offset;
    for (const Path& path : files) {
        ++position;
        if (worker != nullptr && !worker->_is_running.load()) {
            return {};
        }
        const Candidate file{path, phash_cache.at(path), dhash_cache.at(path), stats_of(stats_cache, path)};

        if (auto exact = masters.by_key.find(file.primary); exact != masters.by_key.end()) {
            record_duplicate(outcome, masters.slots[exact->second], file);
            continue;  // exact copies make no progress call
        }
        if (threshold <= 0 || !near_step(outcome, masters, file, threshold)) {
            masters.by_key.emplace(file.primary, masters.slots.size());
            masters.slots.push_back({file.primary, path, file.stats, file.secondary});
        }
        if (worker != nullptr) {
            worker->progress_update(position, total, static_cast<std::int64_t>(outcome.strong_moves.size()),
                                    static_cast<std::int64_t>(outcome.review_moves.size()));
        }
    }
    return outcome;
}

}  // namespace pairwick
