/*
 * Builds a clip's print from its sampled frames: each frame present is hashed and marked in valid,
 * then neighbouring frames are compared for motion. Only a failed sampling yields no print; a
 * missing frame leaves a zero hash, so valid must be checked before a hash is used.
 */
#include "fingerprints/video_print.h"

#include <bit>
#include <cmath>

#include "fingerprints/perceptual_hash.h"

namespace pairwick {

int VideoPrint::valid_count() const {
    return std::popcount(valid);
}

std::optional<VideoPrint> video_print(const Path& path, std::string& error) {
    const std::optional<VideoSample> sample = sample_video(path, error);
    if (!sample) {
        return std::nullopt;
    }
    VideoPrint print;
    print.duration = sample->duration;
    print.camera = sample->camera;
    // The picture inside its bars: of an original and its copy upscaled into a padded frame, the
    // original shows more of the clip.
    print.pixels = std::llround(static_cast<double>(sample->width) * sample->height * sample->picture_share);
    for (std::size_t i = 0; i < sample->frames.size(); ++i) {
        if (const std::optional<GrayImage>& frame = sample->frames[i]) {
            print.frames[i] = phash(*frame);
            print.valid = static_cast<std::uint8_t>(print.valid | (1U << i));
            // The first frame present sets the aspect; later ones leave it alone.
            if (print.aspect == 0.0) {
                print.aspect = static_cast<double>(frame->width) / frame->height;
            }
        }
    }
    // A missing frame 2 leaves motion[1] and motion[2] at energy 0, the same mark as frames that
    // cannot be compared.
    for (std::size_t i = 0; i + 1 < sample->frames.size(); ++i) {
        if (sample->frames[i] && sample->frames[i + 1]) {
            print.motion[i] = motion_between(*sample->frames[i], *sample->frames[i + 1]).value_or(MotionPrint{});
        }
    }
    return print;
}

}  // namespace pairwick
