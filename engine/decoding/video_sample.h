// A few frames of a video, decoded through FFmpeg's libraries at set moments, each as a small gray
// picture inside the clip's uniform borders: what the re-encoded-video search compares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "decoding/gray_image.h"
#include "photo_tool_v16.h"

namespace pairwick {

// Where the frames are taken, from the start and again back from the end. The two nearest each end
// lie at set seconds from it (VIDEO_EDGE_SECONDS), so that a copy cut at one end keeps the other end's
// frames at the same moments as its original, however much was cut; the innermost of each set lies at
// a fraction of the clip's span (its duration rounded down to a step of a tenth of a decade), so that
// the frames reach into the middle, and two encodes of a clip, whose durations differ by a frame, share
// the span and so the moments. A clip shorter than VIDEO_EDGE_MIN_DURATION takes all its frames at the
// fractions of its span.
inline constexpr std::array<double, 3> VIDEO_ANCHOR_FRACTIONS{0.1, 0.3, 0.45};
inline constexpr std::array<double, 2> VIDEO_EDGE_SECONDS{1.01, 3.01};
inline constexpr double VIDEO_EDGE_MIN_DURATION = 7.5;
inline constexpr std::size_t VIDEO_SAMPLE_COUNT = 2 * VIDEO_ANCHOR_FRACTIONS.size();
// Frames below this index are counted from the start, the others from the end.
inline constexpr std::size_t VIDEO_FROM_END = VIDEO_ANCHOR_FRACTIONS.size();

// Whether sample `index` of a clip of `duration` seconds lies at set seconds from its end.
bool is_edge_sample(double duration, std::size_t index);

// The span the anchors are fractions of, for a clip of `duration` seconds.
double video_sample_span(double duration);
// When sample `index` is taken, in seconds from the clip's start; the times rise with the index.
double video_sample_time(double duration, std::size_t index);

// A frame larger than this is refused before its decoder opens: 4096 x 2304 covers 4K video, and its
// decoder's reference frames stay well inside the scan's memory.
inline constexpr std::int64_t MAX_VIDEO_PIXELS = 4096LL * 2304LL;

// The decoded pictures one video's decoder may hold at once: a 4K stream of 10-bit 4:2:0 with its
// reference frames fits, and the whole sampling stays under 300 MB.
inline constexpr std::size_t VIDEO_FRAME_BYTES = 192U << 20U;

// One video's decoding, refused (with its reason) after this many seconds of its thread's time, or
// after VIDEO_WALL_SECONDS on the clock however busy the machine.
inline constexpr double VIDEO_SAMPLE_SECONDS = 2.0;
inline constexpr int VIDEO_WALL_SECONDS = 20;

struct VideoSample {
    double duration = 0.0;  // seconds
    int width = 0;          // the coded frame as it is shown, before any crop
    int height = 0;
    // The share of the frame's area inside the borders the frames share (1 without bars), so that a
    // copy padded to a larger frame is not counted by its bars.
    double picture_share = 1.0;
    bool camera = false;  // the container names the camera that recorded the clip
    // One gray picture per sample time, inside the borders the clip's frames share; none where the clip
    // has no frame with detail from that time on (black, a still of one colour).
    std::array<std::optional<GrayImage>, VIDEO_SAMPLE_COUNT> frames;
};

// The sample of `path`, or the reason it cannot be had in `error`: not a video, no video stream, a frame
// too large, no usable duration, a broken stream, or more than VIDEO_SAMPLE_SECONDS spent before three
// frames were taken (a clip out of time with three or more keeps those, the later targets left empty).
std::optional<VideoSample> sample_video(const Path& path, std::string& error);

}  // namespace pairwick
