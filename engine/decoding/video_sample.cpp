#include "decoding/video_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "decoding/video_borders.h"
#include "decoding/video_sampler.h"

namespace pairwick {

namespace {

// A clip out of time keeps the frames it has when there are at least this many: as many as two clips
// must share to be compared.
constexpr long MIN_FRAMES_WHEN_LATE = 3;

// `frame` turned clockwise by `quarter_turns` quarter turns, as the clip is shown.
GrayImage turned(const GrayImage& frame, int quarter_turns) {
    if (quarter_turns == 0) {
        return frame;
    }
    const bool sideways = quarter_turns % 2 == 1;
    GrayImage shown;
    shown.width = sideways ? frame.height : frame.width;
    shown.height = sideways ? frame.width : frame.height;
    shown.pixels = turned_pixels(frame.pixels, frame.width, frame.height, 1, quarter_turns);
    return shown;
}

}  // namespace

double video_sample_span(double duration) {
    if (!(duration > 0.0)) {
        return 0.0;
    }
    // Steps of a tenth of a decade (... 8.9, 11.2, 14.1, 17.8 ... seconds), each the span of the
    // durations from it to the next, so that a clip of 10 s and its copy cut to 9 s share one.
    const double step = std::round(10.0 * std::log10(duration));
    return std::min(duration, std::pow(10.0, (step - 0.5) / 10.0));
}

bool is_edge_sample(double duration, std::size_t index) {
    const std::size_t from_edge = index < VIDEO_FROM_END ? index : VIDEO_SAMPLE_COUNT - 1 - index;
    return duration >= VIDEO_EDGE_MIN_DURATION && from_edge < VIDEO_EDGE_SECONDS.size();
}

double video_sample_time(double duration, std::size_t index) {
    const std::size_t from_edge = index < VIDEO_FROM_END ? index : VIDEO_SAMPLE_COUNT - 1 - index;
    const double offset = is_edge_sample(duration, index)
                              ? VIDEO_EDGE_SECONDS[from_edge]
                              : VIDEO_ANCHOR_FRACTIONS[from_edge] * video_sample_span(duration);
    return index < VIDEO_FROM_END ? offset : duration - offset;
}

std::optional<VideoSample> sample_video(const Path& path, std::string& error) {
    const Deadline deadline;
    std::optional<OpenVideo> video = open_video(path, deadline, error);
    if (!video) {
        return std::nullopt;
    }
    const AVStream& stream = *video->format->streams[video->stream];
    VideoSample sample;
    sample.duration = video->duration;
    sample.camera = video->camera;
    // The clip as it is shown: a portrait clip stored sideways is sampled upright, as its copy with the
    // turn applied is.
    const bool sideways = video->quarter_turns % 2 == 1;
    sample.width = sideways ? video->height : video->width;
    sample.height = sideways ? video->width : video->height;
    Sampler sampler(*video->format, video->stream, *video->codec, deadline);
    for (std::size_t i = 0; i < VIDEO_SAMPLE_COUNT; ++i) {
        sample.frames[i] = sampler.frame_from(stream_time(stream, video_sample_time(video->duration, i)), error);
        if (!error.empty()) {
            break;
        }
        if (sample.frames[i]) {
            sample.frames[i] = turned(*sample.frames[i], video->quarter_turns);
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
    // The frames a few seconds from the start say nothing of the header's length: the moments inside
    // the clip's span do.
    const std::size_t inner = is_edge_sample(video->duration, 0) ? VIDEO_EDGE_SECONDS.size() : 0;
    const std::int64_t first = stream_time(stream, video_sample_time(video->duration, inner));
    const auto slack = static_cast<std::int64_t>(1.0 / av_q2d(stream.time_base));
    const bool ran_out =
        sampler.seek_failed() || (sampler.ended_at() != AV_NOPTS_VALUE && sampler.ended_at() < first - slack);
    const auto inner_taken =
        std::count_if(sample.frames.begin() + static_cast<std::ptrdiff_t>(inner),
                      sample.frames.end() - static_cast<std::ptrdiff_t>(inner),
                      [](const std::optional<GrayImage>& frame) { return frame.has_value(); });
    if (inner_taken == 0 && ran_out && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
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
            const double area = static_cast<double>(frame->width) * frame->height;
            frame = crop_borders(*frame, borders);
            if (area > 0) {
                sample.picture_share = static_cast<double>(frame->width) * frame->height / area;
            }
        }
    }
    return sample;
}

}  // namespace pairwick
