#include "decoding/video_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "decoding/video_sampler.h"

namespace pairwick {

namespace {

// `path` opened for a picture to show, with the loop filter; the video's size as it is shown, or why
// there is no picture, in `shown`.
std::optional<OpenVideo> open_for_display(const Path& path, const Deadline& deadline, Thumbnail& shown) {
    std::optional<OpenVideo> video = open_video(path, deadline, shown.error, true);
    if (video) {
        const bool sideways = video->quarter_turns % 2 == 1;
        shown.width = sideways ? video->height : video->width;
        shown.height = sideways ? video->width : video->height;
    }
    return video;
}

// `image` turned clockwise by `quarter_turns` quarter turns, as the clip is shown.
ColourImage turned(const ColourImage& image, int quarter_turns) {
    if (quarter_turns == 0 || image.rgb.empty()) {
        return image;
    }
    const bool sideways = quarter_turns % 2 == 1;
    ColourImage shown;
    shown.width = sideways ? image.height : image.width;
    shown.height = sideways ? image.width : image.height;
    shown.rgb = turned_pixels(image.rgb, image.width, image.height, 3, quarter_turns);
    return shown;
}

}  // namespace

Thumbnail video_thumbnail(const Path& path, int box) {
    Thumbnail thumbnail;
    const Deadline deadline;
    std::optional<OpenVideo> video = open_for_display(path, deadline, thumbnail);
    if (!video) {
        return thumbnail;
    }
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
    thumbnail.image = turned(thumbnail.image, video->quarter_turns);
    return thumbnail;
}

Thumbnail video_frame_grid(const Path& path, int box) {
    Thumbnail grid;
    const Deadline deadline;
    std::optional<OpenVideo> video = open_for_display(path, deadline, grid);
    if (!video) {
        return grid;
    }
    const AVStream& stream = *video->format->streams[video->stream];
    Sampler sampler(*video->format, video->stream, *video->codec, deadline);
    constexpr int columns = static_cast<int>(VIDEO_FROM_END);
    constexpr int rows = static_cast<int>(VIDEO_SAMPLE_COUNT / VIDEO_FROM_END);
    int slot_width = 0;
    int slot_height = 0;
    fit_inside_rect(grid.width, grid.height, std::max(1, box / columns), std::max(1, box / rows), slot_width,
                    slot_height);
    // A frame stored sideways is taken at the slot's size turned, then turned to stand in it.
    const bool sideways = video->quarter_turns % 2 == 1;
    const auto row_bytes = static_cast<std::size_t>(slot_width) * columns * 3;
    // A moment with no frame of detail stays dark grey, so the two clips' frames stay level.
    std::vector<unsigned char> rgb(row_bytes * static_cast<std::size_t>(slot_height) * rows, 48);
    int shown = 0;
    for (std::size_t i = 0; i < VIDEO_SAMPLE_COUNT; ++i) {
        ColourImage stored;
        sampler.keep_colour(sideways ? slot_height : slot_width, sideways ? slot_width : slot_height, stored);
        std::string error;
        sampler.frame_from(stream_time(stream, video_sample_time(video->duration, i)), error);
        const ColourImage frame = turned(stored, video->quarter_turns);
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
