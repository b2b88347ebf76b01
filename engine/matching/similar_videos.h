// The search for re-encoded copies of a video: the same clip at another size, bitrate or codec, in
// another container, or with bars added.
#pragma once

#include <optional>
#include <vector>

#include "fingerprints/packed_print.h"
#include "fingerprints/video_print.h"
#include "matching/match_pass.h"

namespace pairwick {

enum class ClipMatch { none, review, same };

// Two prints are the same clip when their durations agree (within 1.5 s or 3 %, whichever is more, so a
// clip trimmed by a second still counts), the pictures inside their bars have the same shape (within
// 10 %), at least three frames were sampled in both, and every frame sampled in both is within
// `threshold` bits. They are for review when more than half of those frames are, or when every frame of
// one anchoring (from the start, or back from the end) is: a copy cut at its other end. A clip without
// three frames of detail (near-black, a still of one colour) never matches. A clip whose own frames all
// lie within 6 bits (or the threshold) of each other shows one scene at every moment (a tripod, a held
// slide): what agrees with it is for review, never its copy, and only while the two changed alike from
// moment to moment (another take of the scene changes its own way). Clips of other lengths are for
// review when one may be the other cut at one end (by up to 5 s, or a fifth of the longer): the frames
// at set seconds from the other end all agree, and neither clip shows one scene at every moment.
ClipMatch compare_clips(const VideoPrint& a, const VideoPrint& b, int threshold);

// How far the duration of a clip `compare_clips` can match lies from `duration`, at most.
double video_match_reach(double duration);

// Matches `files`, best first: each joins the first group whose keeper, or one of whose copies, it is
// the same clip as, or keeps a group of its own. Then each file that found no copy and keeps none is for
// review beside the first group of a better file it is close to; a keeper of copies is never for
// review. A copy that `is_better` than its group's keeper by `stats` takes its place. `prints` and
// `stats` are by file number; files without a print take no part.
IdOutcome match_similar_videos(const std::vector<FileId>& files,
                               const std::vector<std::optional<VideoPrint>>& prints,
                               const std::vector<FileStats>& stats, int threshold);

}  // namespace pairwick
