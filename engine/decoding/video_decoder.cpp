#include "decoding/video_decoder.h"

extern "C" {
#include <libavutil/display.h>
}

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include "decoding/regular_file.h"

namespace pairwick {

namespace {

// FFmpeg polls this during every blocking read and probe; a stream that never ends stops here.
int interrupt_when_late(void* opaque) {
    return static_cast<const Deadline*>(opaque)->passed() ? 1 : 0;
}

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

constexpr int INPUT_BUFFER_BYTES = 64 * 1024;

double duration_of(const AVFormatContext& format, const AVStream& stream) {
    if (stream.duration > 0 && stream.time_base.num > 0 && stream.time_base.den > 0) {
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    }
    return format.duration > 0 ? static_cast<double>(format.duration) / AV_TIME_BASE : 0.0;
}

}  // namespace

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

namespace {

// The display matrix gives the turn counter-clockwise; players turn the frame back clockwise by it.
int quarter_turns_of(const AVStream& stream) {
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (matrix == nullptr) {
        return 0;
    }
    const double counter_clockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(counter_clockwise)) {
        return 0;
    }
    const long turns = std::lround(-counter_clockwise / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

// Whether the container names the camera that recorded the clip: phones and cameras write their make
// or model (QuickTime's com.apple.quicktime.*, Android's com.android.*, or plain make and model);
// most editors and messengers that convert a clip drop them.
bool names_its_camera(const AVFormatContext& format, const AVStream& stream) {
    constexpr const char* KEYS[] = {"com.apple.quicktime.make",
                                    "com.apple.quicktime.model",
                                    "com.android.manufacturer",
                                    "com.android.model",
                                    "make",
                                    "model"};
    for (const AVDictionary* tags :
         {static_cast<const AVDictionary*>(format.metadata), static_cast<const AVDictionary*>(stream.metadata)}) {
        for (const char* key : KEYS) {
            const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
            if (entry != nullptr && entry->value != nullptr && entry->value[0] != '\0') {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::optional<OpenVideo> open_video(const Path& path, const Deadline& deadline, std::string& error,
                                    bool for_display) {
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
    video_file.quarter_turns = quarter_turns_of(video);
    video_file.camera = names_its_camera(*video_file.format, video);
    return video_file;
}

std::int64_t stream_time(const AVStream& stream, double seconds) {
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        seconds = std::round(seconds * av_q2d(rate)) / av_q2d(rate);
    }
    const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    return start + std::llround(seconds / av_q2d(stream.time_base));
}

void fit_inside_rect(int width, int height, int box_width, int box_height, int& fit_width, int& fit_height) {
    const double scale =
        std::min({1.0, static_cast<double>(box_width) / width, static_cast<double>(box_height) / height});
    fit_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    fit_height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

}  // namespace pairwick
