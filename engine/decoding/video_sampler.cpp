#include "decoding/video_sampler.h"

#include <algorithm>
#include <vector>

#include "decoding/video_borders.h"

namespace pairwick {

namespace {

// Each frame is shrunk to fit this box before its borders are found and it is hashed.
constexpr int SAMPLE_BOX = 256;
// Packets read from a seek point before the sample gives up on it: a few seconds of any real clip.
constexpr int PACKETS_PER_SAMPLE = 900;
// Frames no other frame refers to are skipped until this many frames before a target: they would be
// passed over anyway, and the margin covers a packet's timestamp that differs from its frame's. Without
// a known frame rate, a second.
constexpr std::int64_t APPROACH_FRAMES = 2;
constexpr double APPROACH_SECONDS = 1.0;
// Frames decoded past a flat one, looking for one with detail, before the sample moves on.
constexpr int FRAMES_PAST_FLAT = 50;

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

}  // namespace

std::optional<GrayImage> GrayScaler::scale(const AVFrame& frame) {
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
                                        static_cast<AVPixelFormat>(frame.format), width, height, AV_PIX_FMT_GRAY8,
                                        SWS_AREA, nullptr, nullptr, nullptr));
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

Sampler::Sampler(AVFormatContext& format, int stream, AVCodecContext& codec, const Deadline& deadline)
    : format_(format),
      stream_(stream),
      half_frame_(half_frame_of(*format.streams[stream])),
      approach_(half_frame_ > 0
                    ? half_frame_ * (2 * APPROACH_FRAMES)
                    : static_cast<std::int64_t>(APPROACH_SECONDS / av_q2d(format.streams[stream]->time_base))),
      codec_(codec),
      deadline_(deadline) {}

std::optional<GrayImage> Sampler::frame_from(std::int64_t target, std::string& error) {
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
                    if (memory_refused(error)) {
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
                memory_refused(error);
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

std::int64_t Sampler::half_frame_of(const AVStream& stream) {
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(0.5 / av_q2d(rate) / av_q2d(stream.time_base));
}

ColourImage Sampler::colour_picture(const AVFrame& frame, int box_width, int box_height) const {
    ColourImage picture;
    int width = 0;
    int height = 0;
    fit_inside_rect(frame.width, frame.height, std::max(box_width, 1), std::max(box_height, 1), width, height);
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

bool Sampler::memory_refused(std::string& error) const {
    if (!static_cast<const FrameMemory*>(codec_.opaque)->refused) {
        return false;
    }
    error = "the video needs more memory to decode than the search allows";
    return true;
}

bool Sampler::needs_seek(std::int64_t target) const {
    if (position_ == AV_NOPTS_VALUE || target <= position_) {
        return true;
    }
    AVStream* stream = format_.streams[stream_];
    const int entry = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* key = entry >= 0 ? avformat_index_get_entry(stream, entry) : nullptr;
    return key == nullptr || key->timestamp > position_;
}

}  // namespace pairwick
