// What the re-encoded-video search keeps of one clip: its duration, the shape of its picture inside
// any bars, a pHash of each sampled frame, and how the frame changes from each moment to the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "decoding/video_sample.h"
#include "fingerprints/video_motion.h"
#include "photo_tool_v16.h"

namespace pairwick {

// How video prints are made; raised with every change to the sampling, the crop or the hash, so that
// the store hands back only prints made the current way. 3: frames are turned as the clip is shown.
// 4: pixels counted inside the bars. 5: the frames nearest each end at set seconds from it, and
// whether the container names its camera. 6: only near-black bars are cut. 7: how the frame changes
// from each moment to the next.
inline constexpr std::int64_t VIDEO_PRINT_METHOD = 7;

struct VideoPrint {
    double duration = 0.0;    // seconds
    double aspect = 0.0;      // width / height of the picture inside its bars; 0 when no frame had detail
    std::int64_t pixels = 0;  // the picture's width x height inside the frame's bars, for the keeper rule
    std::array<std::uint64_t, VIDEO_SAMPLE_COUNT> frames{};
    // motion[i]: how the frame changed from sample i to sample i + 1, where both were taken.
    std::array<MotionPrint, VIDEO_SAMPLE_COUNT - 1> motion{};
    std::uint8_t valid = 0;  // bit i set when frames[i] holds a hash
    bool camera = false;     // the container names the camera that recorded the clip, for the keeper rule
    bool operator==(const VideoPrint&) const = default;

    int valid_count() const;
};

// The print of `path`, or nothing with the reason in `error`.
std::optional<VideoPrint> video_print(const Path& path, std::string& error);

}  // namespace pairwick
