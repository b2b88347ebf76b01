#include "decoding/video_borders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace pairwick {

namespace {

// A row or column is border while it is this even and this close to the outermost one.
constexpr double BORDER_SPREAD = 6.0;
constexpr double BORDER_SHADE = 12.0;
// Bars are black, or nearly (video's black is 16 of 255, and an encoder lifts it a little): an even
// edge of any lighter shade is picture, a foggy sky or a white wall, however flat.
constexpr double DARKEST_BAR_SHADE = 40.0;
constexpr double MAX_BORDER_SHARE = 0.45;
// Frames whose gray values spread less than this carry no picture to compare.
constexpr double MIN_DETAIL_SPREAD = 10.0;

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
        if (outer.deviation > BORDER_SPREAD || outer.mean > DARKEST_BAR_SHADE) {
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

bool too_little_detail(const GrayImage& image) {
    if (image.pixels.empty()) {
        return true;
    }
    const Spread all = spread_of(static_cast<int>(image.pixels.size()), [&image](int i) {
        return static_cast<double>(image.pixels[static_cast<std::size_t>(i)]);
    });
    return all.deviation < MIN_DETAIL_SPREAD;
}

}  // namespace pairwick
