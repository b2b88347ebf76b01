// The matcher's pass over one bucket, on files numbered in the caller's own tables rather than named
// by path, so that a scan of a million files holds each path once. `process` is this pass over paths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fingerprints/detail_print.h"
#include "fingerprints/packed_print.h"
#include "photo_tool_v16.h"

namespace pairwick {

// A group of the pass: its keeper and, in order, the files recorded against it.
struct IdGroup {
    FileId keeper = 0;
    std::vector<FileId> members;
    bool operator==(const IdGroup&) const = default;
};

// MatchOutcome by file number; each list of groups is in the order its groups were first stored.
struct IdOutcome {
    std::vector<FileId> strong_moves;
    std::vector<std::pair<FileId, FileId>> review_moves;  // (candidate, reference)
    std::vector<IdGroup> duplicate_groups;
    std::vector<IdGroup> review_groups;
    bool operator==(const IdOutcome&) const = default;
};

// How the near step finds the slots that may decide a file. Both give the same outcome; the walk
// over every slot is the plain reading of the rules, kept for thresholds the index cannot narrow
// down and as the index's reference in the tests.
enum class NearSearch { every_slot, indexed };

// What a finer look than the fingerprints says of two files: for pictures, their detail prints; for
// video and audio, their sizes and whole-file digests. With a look given, a pair is a duplicate only
// when the look finds a copy. Pictures that fail as copies are review candidates when the review test
// passes, unless one of them is too flat for its hashes to mean anything and the two are unrelated; video
// and audio files that fail are review candidates.
struct PairLook {
    CopyVerdict verdict = CopyVerdict::copy;
    bool flat = false;  // either picture is flat
};
using LookAtPair = std::function<PairLook(FileId kept, FileId file)>;

// What a pass compares beyond the fingerprints. `threshold` is the level's Hamming distance. With
// `resized`, pictures of any resolution and file size may match in the near step: the pixel and size
// filters, which keep a resized or strongly re-compressed copy away from its original, no longer refuse
// two pictures, but such a pair is a duplicate only when its dHashes too are within the threshold
// (video and audio keep the filters, though only equal digests match there anyway).
// In the exact step too, without `resized`, the pixel filter applies: a picture a tenth the size of
// another is not its copy for a scan that was not asked for resized copies.
struct MatchRules {
    int threshold = 0;
    bool resized = false;
    const LookAtPair* look = nullptr;  // none: the fingerprints alone decide, as `process` has it
};

struct PassProgress {
    ScanWorker* worker = nullptr;
    std::int64_t offset = 0;
    std::int64_t total = 0;  // 0: the number of files in the bucket
};

// One pass over `files` (numbers into `prints` and `stats`) with the rules of `process`. Without
// `search`, the index is used wherever it can narrow the near step down.
IdOutcome match_bucket(std::span<const FileId> files, std::span<const PackedPrint> prints,
                       std::span<const FileStats> stats, const MatchRules& rules, const PassProgress& progress,
                       std::optional<NearSearch> search = std::nullopt);

// Appends the outcome, every file named by `path_of(id)` (a Path or a reference to one), to lists and
// maps shaped as a MatchOutcome's or a ScanResult's: the paths are made once, in their place.
template <class PathOf>
void append_named(const IdOutcome& outcome, PathOf path_of, PathList& strong_moves,
                  std::vector<ReviewPair>& review_moves, OrderedMap<DuplicateGroup>& duplicate_groups,
                  OrderedMap<ReviewGroup>& review_groups) {
    auto paths_of = [&](const std::vector<FileId>& files) {
        PathList paths;
        paths.reserve(files.size());
        for (FileId file : files) {
            paths.emplace_back(path_of(file));
        }
        return paths;
    };
    for (FileId file : outcome.strong_moves) {
        strong_moves.emplace_back(path_of(file));
    }
    for (const auto& [candidate, reference] : outcome.review_moves) {
        review_moves.emplace_back(path_of(candidate), path_of(reference));
    }
    for (const IdGroup& group : outcome.duplicate_groups) {
        Path keeper(path_of(group.keeper));
        duplicate_groups.insert({keeper, DuplicateGroup{keeper, paths_of(group.members)}});
    }
    for (const IdGroup& group : outcome.review_groups) {
        Path keeper(path_of(group.keeper));
        review_groups.insert({keeper, ReviewGroup{keeper, paths_of(group.members)}});
    }
}

// The outcome with every file named by `path_of(id)`.
template <class PathOf>
MatchOutcome outcome_with_paths(const IdOutcome& outcome, PathOf path_of) {
    MatchOutcome named;
    named.strong_moves.reserve(outcome.strong_moves.size());
    named.review_moves.reserve(outcome.review_moves.size());
    append_named(outcome, path_of, named.strong_moves, named.review_moves, named.duplicate_groups,
                 named.review_groups);
    return named;
}

// True when a file with `new_stats` should replace the keeper with `old_stats`: a file in a protected
// folder before one outside, then more pixels; then, between two sampled videos, the longer, then a
// strictly older time, then a larger size; between pictures of different formats, a strictly older
// modification time, then camera metadata; otherwise a larger size, then a strictly older time.
bool is_better(const FileStats& new_stats, const FileStats& old_stats);

// True for two pictures of different formats (by content), where file size says nothing of quality.
bool in_other_formats(const FileStats& a, const FileStats& b);

// Both are videos the re-encoded search sampled, whose lengths it knows.
bool both_sampled_videos(const FileStats& a, const FileStats& b);
// Two sampled videos whose lengths differ by no more than this are of one length for the keeper rule
// (containers round a clip's length differently).
inline constexpr double VIDEO_LENGTH_TIE_SECONDS = 0.5;

// One pass over a bucket, in the order given. Every path of `files` must have entries in the three
// maps. Returns four empty results when the worker's running flag is found cleared.
MatchOutcome process(const PathList& files, const FingerprintMap& phash_cache, const FingerprintMap& dhash_cache,
                     const StatsMap& stats_cache, int threshold, ScanWorker* worker = nullptr,
                     std::int64_t offset = 0, std::int64_t total_files = 0);

}  // namespace pairwick
