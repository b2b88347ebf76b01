// A video opened through FFmpeg's libraries under the re-encoded search's bounds: read through its own
// descriptor, its decoder's frames counted, its time limited. What the sample and the pictures shown
// both start from.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoding/video_sample.h"

namespace pairwick {

// The calling thread's processor time, in seconds.
double thread_seconds();

// The budget is the decoding thread's own time, so a pool with more threads than cores does not run a
// good clip out of it; the clock on the wall only catches a read that blocks.
struct Deadline {
    using Clock = std::chrono::steady_clock;
    double cpu_end = thread_seconds() + VIDEO_SAMPLE_SECONDS;
    Clock::time_point wall_end = Clock::now() + std::chrono::seconds(VIDEO_WALL_SECONDS);
    bool passed() const { return thread_seconds() > cpu_end || Clock::now() > wall_end; }
};

struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The pictures one decoder holds at once (its reference frames, the frame being made, the frames handed
// out) are counted as they are handed to it, and refused past VIDEO_FRAME_BYTES: a stream that asks for
// many references to large 4:4:4 frames stops there instead of taking the scan's memory. The decoder's
// `opaque` points at it.
struct FrameMemory {
    std::size_t held = 0;
    bool refused = false;
};

// The file, read through its own descriptor: FFmpeg never opens the path itself, so a FIFO or device
// put in a video's place is refused instead of blocking a thread in open() for good.
struct FileInput {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t position = 0;
    FileInput() = default;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
    ~FileInput() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct InputFree {
    void operator()(AVIOContext* context) const {
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};

// An opened video, its decoder ready.
struct OpenVideo {
    // Before the decoder, so that it outlives every frame the decoder still holds when it is freed.
    std::unique_ptr<FrameMemory> memory = std::make_unique<FrameMemory>();
    // Before the format, which reads through them until it is closed.
    std::unique_ptr<FileInput> file = std::make_unique<FileInput>();
    std::unique_ptr<AVIOContext, InputFree> input;
    std::unique_ptr<AVFormatContext, FormatClose> format;
    std::unique_ptr<AVCodecContext, CodecFree> codec;
    int stream = -1;
    double duration = 0.0;
    int width = 0;  // of the frames as stored
    int height = 0;
    // Clockwise quarter turns that show a frame as the clip is shown: phones store a portrait clip as
    // landscape frames and a rotation in the container's display matrix.
    int quarter_turns = 0;
    // The container names the camera that recorded it (its make or model).
    bool camera = false;
};

// Where the pixel at (x, y) of a `width` x `height` frame lands when the frame is turned clockwise by
// `quarter_turns` (0 to 3) quarter turns, as a clip with a rotation in its display matrix is shown.
inline void turned_position(int x, int y, int width, int height, int quarter_turns, int& to_x, int& to_y) {
    switch (quarter_turns) {
        case 1:
            to_x = height - 1 - y;
            to_y = x;
            return;
        case 2:
            to_x = width - 1 - x;
            to_y = height - 1 - y;
            return;
        case 3:
            to_x = y;
            to_y = width - 1 - x;
            return;
        default:
            to_x = x;
            to_y = y;
    }
}

// The pixels of a `width` x `height` frame, `channels` values each, turned clockwise by `quarter_turns`
// as turned_position turns each pixel: the gray frames sampled and the colour frames shown alike.
template <class Value>
std::vector<Value> turned_pixels(const std::vector<Value>& pixels, int width, int height, int channels,
                                 int quarter_turns) {
    const int shown_width = quarter_turns % 2 == 1 ? height : width;
    std::vector<Value> shown(pixels.size());
    const auto at = [channels](int x, int y, int row_width) {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(row_width) + static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(channels);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int to_x = 0;
            int to_y = 0;
            turned_position(x, y, width, height, quarter_turns, to_x, to_y);
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at(x, y, width)), channels,
                        shown.begin() + static_cast<std::ptrdiff_t>(at(to_x, to_y, shown_width)));
        }
    }
    return shown;
}

// `path` opened, its best video stream found and its decoder set up, or the reason in `error`: not a
// regular file, not a video, no video stream, frames larger than MAX_VIDEO_PIXELS, no usable duration.
// `for_display` keeps the loop filter, which a gray copy for hashing does without.
std::optional<OpenVideo> open_video(const Path& path, const Deadline& deadline, std::string& error,
                                    bool for_display = false);

// `seconds` from the stream's start in its time base, moved onto the nearest frame when the frame rate
// is known: the frame taken is then the one at the target, half a frame clear of its neighbours, however
// a container rounds its timestamps.
std::int64_t stream_time(const AVStream& stream, double seconds);

// `width` x `height` scaled to fit inside `box_width` x `box_height`, never enlarged.
void fit_inside_rect(int width, int height, int box_width, int box_height, int& fit_width, int& fit_height);

}  // namespace pairwick
