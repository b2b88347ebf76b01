// A video's frames in colour for the findings window: one for its row, all the compared ones for the
// compare.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// A frame of the video in colour, fitted inside `box` x `box`: the middle one (or the first with detail
// from 10 % on), whole, bars and all; `error` says why there is none.
Thumbnail video_thumbnail(const Path& path, int box);

// The frames at the sample times in colour, whole, in two rows (from the start, back from the end) that
// fit inside `box` x `box` together: the two clips of a pair compared moment by moment. A moment with no
// frame of detail is left dark grey.
Thumbnail video_frame_grid(const Path& path, int box);

}  // namespace pairwick
