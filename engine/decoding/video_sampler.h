// The frames of an opened video at given moments, decoded in order: each as a small gray picture for
// hashing, and in colour for showing when asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decoding/gray_image.h"
#include "decoding/video_decoder.h"

namespace pairwick {

// The gray copy of one decoded frame, fitted inside the sample box.
class GrayScaler {
public:
    std::optional<GrayImage> scale(const AVFrame& frame);

private:
    std::unique_ptr<SwsContext, ScaleFree> context_;
};

class Sampler {
public:
    Sampler(AVFormatContext& format, int stream, AVCodecContext& codec, const Deadline& deadline);

    // The first frame with detail from `target` (in the stream's time base) on, whole: the frame
    // nearest the target counts as at it, so that timestamps rounded by a container (Matroska's
    // milliseconds) pick the same frame as exact ones. The targets come in order, and the decoder goes
    // on from where it is unless a key frame lies between: a clip with few key frames is then decoded
    // once, not once for each target. Nothing, with `error` set, when the video cannot be decoded in
    // its bounds; nothing with no error when no frame with detail follows the target.
    std::optional<GrayImage> frame_from(std::int64_t target, std::string& error);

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
    static std::int64_t half_frame_of(const AVStream& stream);
    ColourImage colour_picture(const AVFrame& frame, int box_width, int box_height) const;
    bool needs_seek(std::int64_t target) const;
    // True, with `error` saying so, once the decoder was refused frame memory past VIDEO_FRAME_BYTES.
    bool memory_refused(std::string& error) const;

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

}  // namespace pairwick
