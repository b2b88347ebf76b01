// A few frames of a video, decoded through FFmpeg's libraries at set moments, each as a small gray
// picture inside the clip's uniform borders: what the re-encoded-video search compares.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"

namespace pairwick {

// Where the frames are taken: these fractions of the clip's span (its duration rounded down to a step
// of a tenth of a decade), counted from its start and again back from its end. A copy whose first or
// last second was cut keeps one of the two sets at the same moments as its original, and two encodes of
// a clip, whose durations differ by a frame, share the span and so the moments.
inline constexpr std::array<double, 3> VIDEO_ANCHOR_FRACTIONS{0.1, 0.3, 0.45};
inline constexpr std::size_t VIDEO_SAMPLE_COUNT = 2 * VIDEO_ANCHOR_FRACTIONS.size();
// Frames below this index are counted from the start, the others from the end.
inline constexpr std::size_t VIDEO_FROM_END = VIDEO_ANCHOR_FRACTIONS.size();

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
    int width = 0;          // the coded frame, before any crop
    int height = 0;
    // One gray picture per sample time, inside the borders the clip's frames share; none where the clip
    // has no frame with detail from that time on (black, a still of one colour).
    std::array<std::optional<GrayImage>, VIDEO_SAMPLE_COUNT> frames;
};

// The sample of `path`, or the reason it cannot be had in `error`: not a video, no video stream, a frame
// too large, no usable duration, a broken stream, or more than VIDEO_SAMPLE_SECONDS spent before three
// frames were taken (a clip out of time with three or more keeps those, the later targets left empty).
std::optional<VideoSample> sample_video(const Path& path, std::string& error);

// A frame of the video in colour for the findings window, fitted inside `box` x `box`: the middle one
// (or the first with detail from 10 % on), whole, bars and all; `error` says why there is none.
Thumbnail video_thumbnail(const Path& path, int box);

// The frames at the sample times in colour, whole, in two rows (from the start, back from the end) that
// fit inside `box` x `box` together: the two clips of a pair compared moment by moment. A moment with no
// frame of detail is left dark grey.
Thumbnail video_frame_grid(const Path& path, int box);

// Lines of uniform border on each side of a picture (letterbox or pillarbox bars of any one colour).
// Each side loses at most 45 %, so a vertical clip in a 16:9 frame keeps its picture and a flat frame
// stays whole.
struct Borders {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};
Borders uniform_borders(const GrayImage& image);
// The picture inside `borders`; the picture whole when they leave too little of it.
GrayImage crop_borders(const GrayImage& image, Borders borders);
// Both at once, for one frame.
GrayImage crop_uniform_borders(const GrayImage& image);
// The borders every one of `frames` has: a bar is in every frame of a clip, while a dark or even edge of
// one scene is not, so the clip's picture keeps one shape from frame to frame and encode to encode.
Borders shared_borders(const std::vector<GrayImage>& frames);

// True when the picture has too little detail to tell one clip from another: near-black, or flat.
bool too_little_detail(const GrayImage& image);

}  // namespace pairwick
