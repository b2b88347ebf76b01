// A few frames of a video, decoded through FFmpeg's libraries at fixed fractions of its duration, each
// as a small gray picture with its uniform borders cropped: what the re-encoded-video search compares.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"

namespace pairwick {

// Where the frames are taken, as fractions of the duration.
inline constexpr std::array<double, 5> VIDEO_SAMPLE_FRACTIONS{0.1, 0.3, 0.5, 0.7, 0.9};

// A frame larger than this is refused before its decoder opens: 4096 x 2304 covers 4K video, and its
// decoder's reference frames stay well inside the scan's memory.
inline constexpr std::int64_t MAX_VIDEO_PIXELS = 4096LL * 2304LL;

// One video's decoding, refused (with its reason) after this many seconds of its thread's time, or
// after VIDEO_WALL_SECONDS on the clock however busy the machine.
inline constexpr double VIDEO_SAMPLE_SECONDS = 2.0;
inline constexpr int VIDEO_WALL_SECONDS = 20;

struct VideoSample {
    double duration = 0.0;  // seconds
    int width = 0;          // the coded frame, before any crop
    int height = 0;
    // One gray picture per fraction, its borders cropped; none where the clip has no frame with detail
    // from that point to the next (black, a still of one colour).
    std::array<std::optional<GrayImage>, VIDEO_SAMPLE_FRACTIONS.size()> frames;
};

// The sample of `path`, or the reason it cannot be had in `error`: not a video, no video stream, a frame
// too large, no usable duration, a broken stream, or more than VIDEO_SAMPLE_SECONDS spent before three
// frames were taken (a clip out of time with three or more keeps those, the later targets left empty).
std::optional<VideoSample> sample_video(const Path& path, std::string& error);

// A frame of the video in colour for the findings window, fitted inside `box` x `box`: the middle
// sample's (or the first with detail from 10 % on), whole, bars and all; `error` says why there is none.
Thumbnail video_thumbnail(const Path& path, int box);

// The picture inside uniform borders (letterbox or pillarbox bars of any one colour). Each side loses
// at most 45 %, so a vertical clip in a 16:9 frame keeps its picture and a flat frame stays whole.
GrayImage crop_uniform_borders(const GrayImage& image);

// True when the picture has too little detail to tell one clip from another: near-black, or flat.
bool too_little_detail(const GrayImage& image);

}  // namespace pairwick
