#include "decoding/video_sample.h"

#include "decoding/regular_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace pairwick {

namespace {

using Clock = std::chrono::steady_clock;

// Each frame is shrunk to fit this box before its borders are found and it is hashed.
constexpr int SAMPLE_BOX = 256;
// Packets read from a seek point before the sample gives up on it: a few seconds of any real clip.
constexpr int PACKETS_PER_SAMPLE = 900;
// Frames no other frame refers to are skipped until this many frames before a target: they would be
// passed over anyway, and the margin covers a packet's timestamp that differs from its frame's. Without
// a known frame rate, a second.
constexpr std::int64_t APPROACH_FRAMES = 2;
constexpr double APPROACH_SECONDS = 1.0;
// A clip out of time keeps the frames it has when there are at least this many: as many as two clips
// must share to be compared.
constexpr long MIN_FRAMES_WHEN_LATE = 3;
// Frames decoded past a flat one, looking for one with detail, before the sample moves on.
constexpr int FRAMES_PAST_FLAT = 50;
// A row or column is border while it is this even and this close to the outermost one.
constexpr double BORDER_SPREAD = 6.0;
constexpr double BORDER_SHADE = 12.0;
constexpr double MAX_BORDER_SHARE = 0.45;
// Frames whose gray values spread less than this carry no picture to compare.
constexpr double MIN_DETAIL_SPREAD = 10.0;

// `width` x `height` scaled to fit inside `box_width` x `box_height`, never enlarged.
void fit_inside_rect(int width, int height, int box_width, int box_height, int& fit_width, int& fit_height) {
    const double scale =
        std::min({1.0, static_cast<double>(box_width) / width, static_cast<double>(box_height) / height});
    fit_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    fit_height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The budget is the decoding thread's own time, so a pool with more threads than cores does not run a
// good clip out of it; the clock on the wall only catches a read that blocks.
struct Deadline {
    double cpu_end = thread_seconds() + VIDEO_SAMPLE_SECONDS;
    Clock::time_point wall_end = Clock::now() + std::chrono::seconds(VIDEO_WALL_SECONDS);
    bool passed() const { return thread_seconds() > cpu_end || Clock::now() > wall_end; }
};

// FFmpeg polls this during every blocking read and probe; a stream that never ends stops here.
int interrupt_when_late(void* opaque) {
    return static_cast<const Deadline*>(opaque)->passed() ? 1 : 0;
}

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

// No block FFmpeg allocates for a sample is larger: a 4K frame of 16-bit 4:4:4 is 56 MB, and the index
// of a two-hour clip at 60 frames a second 10 MB. A header that claims a table of millions of entries
// (a 5 KB MP4 asked for 1.8 GB) fails to open instead of taking the memory.
constexpr std::size_t MAX_FFMPEG_BLOCK = 128U << 20U;

void set_up_ffmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(MAX_FFMPEG_BLOCK);
    });
}

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Spread {
    double mean = 0.0;
    double deviation = 0.0;
};

template <typename At>
Spread spread_of(int count, At at) {
    double sum = 0.0;
    double squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double value = at(i);
        sum += value;
        squares += value * value;
    }
    const double mean = sum / count;
    return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

// Scales `frame` through `context` into `pixels`, rows of `width` x `bytes_per_pixel` bytes without
// gaps. libswscale's vector code writes whole blocks past the end of a row, so it writes into rows
// padded to 64 bytes, with 64 more at the end, and the rows are copied out of them.
bool scale_frame(SwsContext* context, const AVFrame& frame, int width, int height, int bytes_per_pixel,
                 std::vector<unsigned char>& pixels) {
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
    const std::size_t stride = (row + 63) / 64 * 64;
    std::vector<unsigned char> padded(stride * static_cast<std::size_t>(height) + 64);
    std::uint8_t* planes[4] = {padded.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides) != height) {
        return false;
    }
    pixels.resize(row * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(y * stride), row,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return true;
}

// The gray copy of one decoded frame, fitted inside the sample box.
class GrayScaler {
public:
    std::optional<GrayImage> scale(const AVFrame& frame) {
        if (frame.width <= 0 || frame.height <= 0 ||
            static_cast<std::int64_t>(frame.width) * frame.height > MAX_VIDEO_PIXELS) {
            return std::nullopt;
        }
        int width = 0;
        int height = 0;
        fit_inside(frame.width, frame.height, SAMPLE_BOX, width, height);
        width = std::max(width, 1);
        height = std::max(height, 1);
        context_.reset(sws_getCachedContext(context_.release(), frame.width, frame.height,
                                            static_cast<AVPixelFormat>(frame.format), width, height,
                                            AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr));
        if (context_ == nullptr) {
            return std::nullopt;
        }
        std::vector<unsigned char> gray;
        if (!scale_frame(context_.get(), frame, width, height, 1, gray)) {
            return std::nullopt;
        }
        GrayImage image;
        image.width = width;
        image.height = height;
        image.pixels.assign(gray.begin(), gray.end());
        return image;
    }

private:
    std::unique_ptr<SwsContext, ScaleFree> context_;
};

// The pictures one decoder holds at once (its reference frames, the frame being made, the frames handed
// out) are counted as they are handed to it, and refused past VIDEO_FRAME_BYTES: a stream that asks for
// many references to large 4:4:4 frames stops there instead of taking the scan's memory.
struct FrameMemory {
    std::size_t held = 0;
    bool refused = false;
};

struct CountedBuffer {
    AVBufferRef* pooled;  // the decoder's own buffer, handed back to its pool when this one goes
    FrameMemory* memory;
    std::size_t bytes;
};

void release_counted(void* opaque, std::uint8_t* /*data*/) {
    auto* counted = static_cast<CountedBuffer*>(opaque);
    counted->memory->held -= counted->bytes;
    av_buffer_unref(&counted->pooled);
    delete counted;
}

int counted_frame_buffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* memory = static_cast<FrameMemory*>(codec->opaque);
    if (const int code = avcodec_default_get_buffer2(codec, frame, flags); code < 0) {
        return code;
    }
    std::size_t bytes = 0;
    for (AVBufferRef* buffer : frame->buf) {
        bytes += buffer != nullptr ? buffer->size : 0;
    }
    if (memory->held + bytes > VIDEO_FRAME_BYTES) {
        memory->refused = true;
        av_frame_unref(frame);
        return AVERROR(ENOMEM);
    }
    // Each buffer is wrapped, so that the count falls when the decoder or a frame lets it go.
    for (AVBufferRef*& buffer : frame->buf) {
        if (buffer == nullptr) {
            continue;
        }
        auto* counted = new CountedBuffer{buffer, memory, buffer->size};
        AVBufferRef* wrapped = av_buffer_create(buffer->data, buffer->size, release_counted, counted, 0);
        if (wrapped == nullptr) {
            delete counted;
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        memory->held += counted->bytes;
        buffer = wrapped;
    }
    return 0;
}

class Sampler {
public:
    Sampler(AVFormatContext& format, int stream, AVCodecContext& codec, const Deadline& deadline)
        : format_(format),
          stream_(stream),
          half_frame_(half_frame_of(*format.streams[stream])),
          approach_(half_frame_ > 0
                        ? half_frame_ * (2 * APPROACH_FRAMES)
                        : static_cast<std::int64_t>(APPROACH_SECONDS / av_q2d(format.streams[stream]->time_base))),
          codec_(codec),
          deadline_(deadline) {}

    // The first frame with detail from `target` (in the stream's time base) on, whole: the frame
    // nearest the target counts as at it, so that timestamps rounded by a container (Matroska's
    // milliseconds) pick the same frame as exact ones. The targets come in order, and the decoder goes
    // on from where it is unless a key frame lies between: a clip with few key frames is then decoded
    // once, not once for each target.
    std::optional<GrayImage> frame_from(std::int64_t target, std::string& error) {
        if (needs_seek(target)) {
            if (av_seek_frame(&format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
                av_seek_frame(&format_, stream_, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
                seek_failed_ = true;
                return std::nullopt;
            }
            avcodec_flush_buffers(&codec_);
            position_ = AV_NOPTS_VALUE;
        }
        int flat_frames = 0;
        bool draining = false;
        for (int packets = 0; packets < PACKETS_PER_SAMPLE && !deadline_.passed(); ++packets) {
            if (!draining) {
                const int read = av_read_frame(&format_, packet_.get());
                if (read < 0) {
                    if (read == AVERROR_EXIT) {
                        error = "the video took too long to decode";
                        return std::nullopt;
                    }
                    draining = true;
                    avcodec_send_packet(&codec_, nullptr);
                } else {
                    const bool ours = packet_->stream_index == stream_;
                    // Frames no other frame refers to are not needed on the way to a target: skipping
                    // them halves the decoding of a clip with few key frames.
                    if (ours) {
                        const bool far = packet_->pts != AV_NOPTS_VALUE && packet_->pts < target - approach_;
                        codec_.skip_frame = far ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                    }
                    if (ours && avcodec_send_packet(&codec_, packet_.get()) < 0) {
                        av_packet_unref(packet_.get());
                        if (static_cast<const FrameMemory*>(codec_.opaque)->refused) {
                            error = "the video needs more memory to decode than the search allows";
                            return std::nullopt;
                        }
                        continue;
                    }
                    av_packet_unref(packet_.get());
                    if (!ours) {
                        continue;
                    }
                }
            }
            while (true) {
                const int received = avcodec_receive_frame(&codec_, frame_.get());
                if (received == AVERROR(EAGAIN)) {
                    break;
                }
                if (received < 0) {
                    if (received == AVERROR_EOF) {
                        ended_at_ = position_;
                    }
                    if (static_cast<const FrameMemory*>(codec_.opaque)->refused) {
                        error = "the video needs more memory to decode than the search allows";
                    }
                    return std::nullopt;  // the end of the stream, or a frame that cannot be decoded
                }
                const std::int64_t at = frame_->best_effort_timestamp;
                position_ = at;
                if (at != AV_NOPTS_VALUE && at < target - half_frame_) {
                    continue;
                }
                std::optional<GrayImage> gray = scaler_.scale(*frame_);
                if (!gray) {
                    error = "a frame of the video is too large or cannot be converted";
                    return std::nullopt;
                }
                if (!too_little_detail(crop_uniform_borders(*gray))) {
                    if (colour_ != nullptr) {
                        *colour_ = colour_picture(*frame_, colour_width_, colour_height_);
                    }
                    return gray;
                }
                if (++flat_frames > FRAMES_PAST_FLAT) {
                    return std::nullopt;
                }
            }
        }
        if (deadline_.passed()) {
            error = "the video took too long to decode";
        }
        return std::nullopt;
    }

    // Where the last frame lay when the stream ran out, in the stream's time base; none while it has
    // not, or when no frame came before the end.
    std::int64_t ended_at() const { return ended_at_; }
    // True once a target could not be sought to: it lies past the end, or the file has no index.
    bool seek_failed() const { return seek_failed_; }

    // Also keeps each frame chosen from now on in colour, fitted inside `width` x `height`, in `picture`.
    void keep_colour(int width, int height, ColourImage& picture) {
        colour_width_ = width;
        colour_height_ = height;
        colour_ = &picture;
    }

private:
    static std::int64_t half_frame_of(const AVStream& stream) {
        const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) {
            return 0;
        }
        return static_cast<std::int64_t>(0.5 / av_q2d(rate) / av_q2d(stream.time_base));
    }

    ColourImage colour_picture(const AVFrame& frame, int box_width, int box_height) const {
        ColourImage picture;
        int width = 0;
        int height = 0;
        fit_inside_rect(frame.width, frame.height, std::max(box_width, 1), std::max(box_height, 1), width, height);
        width = std::max(width, 1);
        height = std::max(height, 1);
        const std::unique_ptr<SwsContext, ScaleFree> scale(
            sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
                           AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
        if (scale == nullptr) {
            return picture;
        }
        std::vector<unsigned char> rgb;
        if (scale_frame(scale.get(), frame, width, height, 3, rgb)) {
            picture.width = width;
            picture.height = height;
            picture.rgb = std::move(rgb);
        }
        return picture;
    }

    bool needs_seek(std::int64_t target) const {
        if (position_ == AV_NOPTS_VALUE || target <= position_) {
            return true;
        }
        AVStream* stream = format_.streams[stream_];
        const int entry = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* key = entry >= 0 ? avformat_index_get_entry(stream, entry) : nullptr;
        return key == nullptr || key->timestamp > position_;
    }

    AVFormatContext& format_;
    int stream_;
    std::int64_t half_frame_;                 // half a frame's duration in the stream's time base; 0 unknown
    std::int64_t approach_;                   // APPROACH_FRAMES there
    std::int64_t position_ = AV_NOPTS_VALUE;  // the last frame decoded, in the stream's time base
    std::int64_t ended_at_ = AV_NOPTS_VALUE;
    bool seek_failed_ = false;
    ColourImage* colour_ = nullptr;
    int colour_width_ = 0;
    int colour_height_ = 0;
    AVCodecContext& codec_;
    const Deadline& deadline_;
    std::unique_ptr<AVPacket, PacketFree> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFree> frame_{av_frame_alloc()};
    GrayScaler scaler_;
};

double duration_of(const AVFormatContext& format, const AVStream& stream) {
    if (stream.duration > 0 && stream.time_base.num > 0 && stream.time_base.den > 0) {
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    }
    return format.duration > 0 ? static_cast<double>(format.duration) / AV_TIME_BASE : 0.0;
}

}  // namespace

Borders uniform_borders(const GrayImage& image) {
    const int width = image.width;
    const int height = image.height;
    if (width < 4 || height < 4) {
        return {};
    }
    const auto pixel = [&image](int x, int y) {
        return static_cast<double>(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
    };
    const auto row = [&](int y) { return spread_of(width, [&](int x) { return pixel(x, y); }); };
    const auto column = [&](int x) { return spread_of(height, [&](int y) { return pixel(x, y); }); };
    // Moves from one edge inward while the line stays as even as the outermost one and of its shade.
    const auto border = [](int lines, auto line_at, int from, int step) {
        const Spread outer = line_at(from);
        if (outer.deviation > BORDER_SPREAD) {
            return 0;
        }
        const int most = static_cast<int>(lines * MAX_BORDER_SHARE);
        int count = 0;
        while (count < most) {
            const Spread line = line_at(from + step * count);
            if (line.deviation > BORDER_SPREAD || std::abs(line.mean - outer.mean) > BORDER_SHADE) {
                break;
            }
            ++count;
        }
        if (count >= most) {
            return 0;  // all border: a flat frame, left whole
        }
        // The line where a bar meets the picture is a blend of both after scaling: it goes with the bar.
        return count > 0 ? count + 1 : 0;
    };
    return {border(height, row, 0, 1), border(height, row, height - 1, -1), border(width, column, 0, 1),
            border(width, column, width - 1, -1)};
}

GrayImage crop_borders(const GrayImage& image, Borders borders) {
    const int width = image.width;
    const int kept_width = width - borders.left - borders.right;
    const int kept_height = image.height - borders.top - borders.bottom;
    if (kept_width < 4 || kept_height < 4 ||
        (borders.top == 0 && borders.bottom == 0 && borders.left == 0 && borders.right == 0)) {
        return image;
    }
    GrayImage cropped;
    cropped.width = kept_width;
    cropped.height = kept_height;
    cropped.pixels.reserve(static_cast<std::size_t>(kept_width) * static_cast<std::size_t>(kept_height));
    for (int y = borders.top; y < borders.top + kept_height; ++y) {
        const auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + borders.left;
        cropped.pixels.insert(cropped.pixels.end(), start, start + kept_width);
    }
    return cropped;
}

GrayImage crop_uniform_borders(const GrayImage& image) {
    return crop_borders(image, uniform_borders(image));
}

Borders shared_borders(const std::vector<GrayImage>& frames) {
    if (frames.empty()) {
        return {};
    }
    Borders shared = uniform_borders(frames.front());
    for (const GrayImage& frame : frames) {
        const Borders own = uniform_borders(frame);
        shared.top = std::min(shared.top, own.top);
        shared.bottom = std::min(shared.bottom, own.bottom);
        shared.left = std::min(shared.left, own.left);
        shared.right = std::min(shared.right, own.right);
    }
    return shared;
}

double video_sample_span(double duration) {
    if (!(duration > 0.0)) {
        return 0.0;
    }
    // Steps of a tenth of a decade (10, 12.6, 15.8, 20 ... seconds), their edges between round numbers so
    // that a clip of 10 s and its copy cut to 9 s share one.
    const double step = std::round(10.0 * std::log10(duration));
    return std::min(duration, std::pow(10.0, (step - 0.5) / 10.0));
}

double video_sample_time(double duration, std::size_t index) {
    const double span = video_sample_span(duration);
    if (index < VIDEO_FROM_END) {
        return VIDEO_ANCHOR_FRACTIONS[index] * span;
    }
    return duration - VIDEO_ANCHOR_FRACTIONS[VIDEO_SAMPLE_COUNT - 1 - index] * span;
}

bool too_little_detail(const GrayImage& image) {
    if (image.pixels.empty()) {
        return true;
    }
    const Spread all = spread_of(static_cast<int>(image.pixels.size()), [&image](int i) {
        return static_cast<double>(image.pixels[static_cast<std::size_t>(i)]);
    });
    return all.deviation < MIN_DETAIL_SPREAD;
}

namespace {

// An opened video, its decoder ready: what both the sample and the thumbnail start from.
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

int read_input(void* opaque, std::uint8_t* buffer, int size) {
    auto* input = static_cast<FileInput*>(opaque);
    const ssize_t got = ::pread(input->fd, buffer, static_cast<std::size_t>(size), input->position);
    if (got < 0) {
        return AVERROR(errno);
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    input->position += got;
    return static_cast<int>(got);
}

std::int64_t seek_input(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<FileInput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        return input->size;
    }
    const std::int64_t from = whence == SEEK_CUR ? input->position : whence == SEEK_END ? input->size : 0;
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -from) {
        return AVERROR(EINVAL);
    }
    input->position = from + offset;
    return input->position;
}

struct InputFree {
    void operator()(AVIOContext* context) const {
        av_freep(&context->buffer);
        avio_context_free(&context);
    }
};

constexpr int INPUT_BUFFER_BYTES = 64 * 1024;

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
    int width = 0;
    int height = 0;
};

std::optional<OpenVideo> open_video(const Path& path, const Deadline& deadline, std::string& error,
                                    bool for_display = false) {
    set_up_ffmpeg();
    OpenVideo video_file;
    video_file.file->fd = detail::open_regular_file(path, error);
    if (video_file.file->fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(video_file.file->fd, &info) != 0) {
        error = std::string("cannot open file: ") + std::strerror(errno);
        return std::nullopt;
    }
    video_file.file->size = info.st_size;
    auto* buffer = static_cast<unsigned char*>(av_malloc(INPUT_BUFFER_BYTES));
    if (buffer != nullptr) {
        video_file.input.reset(avio_alloc_context(buffer, INPUT_BUFFER_BYTES, 0, video_file.file.get(), read_input,
                                                  nullptr, seek_input));
        if (video_file.input == nullptr) {
            av_free(buffer);
        }
    }
    AVFormatContext* opened = video_file.input != nullptr ? avformat_alloc_context() : nullptr;
    if (opened == nullptr) {
        error = "out of memory";
        return std::nullopt;
    }
    opened->pb = video_file.input.get();
    opened->interrupt_callback = {interrupt_when_late, const_cast<Deadline*>(&deadline)};
    // A header may claim anything: probing reads little and stops early.
    opened->probesize = 5'000'000;
    opened->max_analyze_duration = std::int64_t{5} * AV_TIME_BASE;
    if (const int code = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); code < 0) {
        error =
            code == AVERROR_EXIT ? "the video took too long to open" : "not a readable video: " + av_text(code);
        return std::nullopt;
    }
    video_file.format.reset(opened);
    AVFormatContext* format = opened;
    if (const int code = avformat_find_stream_info(format, nullptr); code < 0) {
        error = "no stream information: " + av_text(code);
        return std::nullopt;
    }
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        error = "no video stream that can be decoded";
        return std::nullopt;
    }
    const AVStream& video = *format->streams[stream];
    const AVCodecParameters& parameters = *video.codecpar;
    if (parameters.width <= 0 || parameters.height <= 0) {
        error = "the video has no frame size";
        return std::nullopt;
    }
    if (static_cast<std::int64_t>(parameters.width) * parameters.height > MAX_VIDEO_PIXELS) {
        error = "frames of " + std::to_string(parameters.width) + "x" + std::to_string(parameters.height) +
                " are larger than the search reads";
        return std::nullopt;
    }
    const double duration = duration_of(*format, video);
    // Two days: a header claiming more lies, and the fractions would seek into nothing.
    if (!(duration > 0.0) || duration > 172800.0) {
        error = "the video has no usable duration";
        return std::nullopt;
    }
    video_file.codec.reset(avcodec_alloc_context3(decoder));
    AVCodecContext* codec = video_file.codec.get();
    if (codec == nullptr || avcodec_parameters_to_context(codec, &parameters) < 0) {
        error = "the video's decoder cannot be set up";
        return std::nullopt;
    }
    codec->thread_count = 1;  // the scan's pool already keeps every core busy
    codec->opaque = video_file.memory.get();
    codec->get_buffer2 = counted_frame_buffer;
    // A gray copy of 256 pixels across needs no loop filter (a picture shown to the user does); every
    // frame is decoded, so that two encodes of a clip are sampled at the same moment.
    if (!for_display) {
        codec->skip_loop_filter = AVDISCARD_ALL;
        codec->flags2 |= AV_CODEC_FLAG2_FAST;
    }
    if (const int code = avcodec_open2(codec, decoder, nullptr); code < 0) {
        error = "the video's decoder cannot be opened: " + av_text(code);
        return std::nullopt;
    }
    video_file.stream = stream;
    video_file.duration = duration;
    video_file.width = parameters.width;
    video_file.height = parameters.height;
    return video_file;
}

}  // namespace

namespace {

// `seconds` from the stream's start in its time base, moved onto the nearest frame when the frame rate
// is known: the frame taken is then the one at the target, half a frame clear of its neighbours, however
// a container rounds its timestamps.
std::int64_t stream_time(const AVStream& stream, double seconds) {
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        seconds = std::round(seconds * av_q2d(rate)) / av_q2d(rate);
    }
    const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    return start + std::llround(seconds / av_q2d(stream.time_base));
}

}  // namespace

std::optional<VideoSample> sample_video(const Path& path, std::string& error) {
    const Deadline deadline;
    std::optional<OpenVideo> video = open_video(path, deadline, error);
    if (!video) {
        return std::nullopt;
    }
    const AVStream& stream = *video->format->streams[video->stream];
    VideoSample sample;
    sample.duration = video->duration;
    sample.width = video->width;
    sample.height = video->height;
    Sampler sampler(*video->format, video->stream, *video->codec, deadline);
    for (std::size_t i = 0; i < VIDEO_SAMPLE_COUNT; ++i) {
        sample.frames[i] = sampler.frame_from(stream_time(stream, video_sample_time(video->duration, i)), error);
        if (!error.empty()) {
            break;
        }
    }
    // A clip whose key frames lie far apart can spend its time before the last targets: the frames
    // taken so far still tell it apart when there are enough of them to compare.
    const auto taken = std::count_if(sample.frames.begin(), sample.frames.end(),
                                     [](const std::optional<GrayImage>& frame) { return frame.has_value(); });
    if (!error.empty() && (!deadline.passed() || taken < MIN_FRAMES_WHEN_LATE)) {
        return std::nullopt;
    }
    error.clear();
    // A header may claim hours for a clip of seconds: the frames run out long before the first moment,
    // or the moments cannot be sought to at all. (A cover picture in a music file is one frame by
    // design, not a lie.)
    const std::int64_t first = stream_time(stream, video_sample_time(video->duration, 0));
    const auto slack = static_cast<std::int64_t>(1.0 / av_q2d(stream.time_base));
    const bool ran_out =
        sampler.seek_failed() || (sampler.ended_at() != AV_NOPTS_VALUE && sampler.ended_at() < first - slack);
    if (taken == 0 && ran_out && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
        char text[160];
        std::snprintf(text, sizeof text, "the video has no frames at the times its header's %.0f s give",
                      video->duration);
        error = text;
        return std::nullopt;
    }
    // Every frame is cut to the borders all of them share (the scaler gives every frame one size).
    std::vector<GrayImage> whole;
    for (const std::optional<GrayImage>& frame : sample.frames) {
        if (frame) {
            whole.push_back(*frame);
        }
    }
    const Borders borders = shared_borders(whole);
    for (std::optional<GrayImage>& frame : sample.frames) {
        if (frame) {
            frame = crop_borders(*frame, borders);
        }
    }
    return sample;
}

Thumbnail video_thumbnail(const Path& path, int box) {
    Thumbnail thumbnail;
    const Deadline deadline;
    std::optional<OpenVideo> video = open_video(path, deadline, thumbnail.error, true);
    if (!video) {
        return thumbnail;
    }
    thumbnail.width = video->width;
    thumbnail.height = video->height;
    const AVStream& stream = *video->format->streams[video->stream];
    Sampler sampler(*video->format, video->stream, *video->codec, deadline);
    // The frame shown is the middle one, in colour and whole, bars and all.
    sampler.keep_colour(box, box, thumbnail.image);
    for (const double fraction : {0.5, 0.1}) {
        if (sampler.frame_from(stream_time(stream, fraction * video->duration), thumbnail.error) ||
            !thumbnail.error.empty()) {
            break;
        }
    }
    if (thumbnail.image.rgb.empty() && thumbnail.error.empty()) {
        thumbnail.error = "no frame of the video has a picture to show";
    }
    return thumbnail;
}

Thumbnail video_frame_grid(const Path& path, int box) {
    Thumbnail grid;
    const Deadline deadline;
    std::optional<OpenVideo> video = open_video(path, deadline, grid.error, true);
    if (!video) {
        return grid;
    }
    grid.width = video->width;
    grid.height = video->height;
    const AVStream& stream = *video->format->streams[video->stream];
    Sampler sampler(*video->format, video->stream, *video->codec, deadline);
    constexpr int columns = static_cast<int>(VIDEO_FROM_END);
    constexpr int rows = static_cast<int>(VIDEO_SAMPLE_COUNT / VIDEO_FROM_END);
    int slot_width = 0;
    int slot_height = 0;
    fit_inside_rect(video->width, video->height, std::max(1, box / columns), std::max(1, box / rows), slot_width,
                    slot_height);
    const auto row_bytes = static_cast<std::size_t>(slot_width) * columns * 3;
    // A moment with no frame of detail stays dark grey, so the two clips' frames stay level.
    std::vector<unsigned char> rgb(row_bytes * static_cast<std::size_t>(slot_height) * rows, 48);
    int shown = 0;
    for (std::size_t i = 0; i < VIDEO_SAMPLE_COUNT; ++i) {
        ColourImage frame;
        sampler.keep_colour(slot_width, slot_height, frame);
        std::string error;
        sampler.frame_from(stream_time(stream, video_sample_time(video->duration, i)), error);
        if (frame.width == slot_width && frame.height == slot_height) {
            const auto column = static_cast<std::size_t>(i % VIDEO_FROM_END);
            const auto top = static_cast<std::size_t>(i / VIDEO_FROM_END) * static_cast<std::size_t>(slot_height);
            const auto frame_row = static_cast<std::size_t>(slot_width) * 3;
            for (std::size_t y = 0; y < static_cast<std::size_t>(slot_height); ++y) {
                std::copy_n(frame.rgb.begin() + static_cast<std::ptrdiff_t>(y * frame_row), frame_row,
                            rgb.begin() + static_cast<std::ptrdiff_t>((top + y) * row_bytes + column * frame_row));
            }
            ++shown;
        }
        if (!error.empty()) {
            break;
        }
    }
    if (shown == 0) {
        grid.error = "no frame of the video has a picture to show";
        return grid;
    }
    grid.image.width = slot_width * columns;
    grid.image.height = slot_height * rows;
    grid.image.rgb = std::move(rgb);
    grid.columns = columns;
    grid.rows = rows;
    return grid;
}

}  // namespace pairwick
