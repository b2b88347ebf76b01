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
// three frames of detail (near-black, a still of one colour) never matches.
ClipMatch compare_clips(const VideoPrint& a, const VideoPrint& b, int threshold);

// Matches `files`, best first, each against the keepers before it: a file the same clip as a keeper, or
// as one of the keeper's copies, is its copy; one for review with a keeper a review pair with it; any
// other a new keeper. `prints` is by file number;
// files without a print take no part.
IdOutcome match_similar_videos(const std::vector<FileId>& files,
                               const std::vector<std::optional<VideoPrint>>& prints, int threshold);

}  // namespace pairwick
