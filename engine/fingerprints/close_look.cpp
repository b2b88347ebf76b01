#include "fingerprints/close_look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pairwick {

namespace {

constexpr int MAX_LUMA_CELLS = 256;
constexpr int MIN_LUMA_CELLS = 8;
constexpr int PIXELS_PER_CELL = 2;
constexpr int LUMA_CELLS_PER_CHROMA_CELL = 4;

// Measured on real photographs and rendered pages, at cells of two pixels: a re-save in its own format
// moves a cell by at most 5 levels, a PNG, TIFF or WebP of a photograph by up to 11 (a WebP of a page of
// text by up to 24, which is left to review), a resized copy by up to 4. Pages that differ by one
// letter or digit differ by 28 to 167 in the cells it covers, the rest of the page by nothing.
struct CloseTolerance {
    int luma_worst;
    double luma_mean;
    int chroma_worst;
};
constexpr CloseTolerance SAME_FORMAT_AND_SIZE{12, 1.5, 6};
constexpr CloseTolerance SAME_SIZE{16, 2.0, 8};
constexpr CloseTolerance RESIZED{16, 2.5, 10};

const CloseTolerance& tolerance_for(DetailKinship kinship) {
    switch (kinship) {
        case DetailKinship::same_format_and_size:
            return SAME_FORMAT_AND_SIZE;
        case DetailKinship::same_size:
            return SAME_SIZE;
        case DetailKinship::resized:
            break;
    }
    return RESIZED;
}

GrayImage cells_of(const std::vector<std::uint8_t>& plane, const CloseView& view, int cells) {
    return area_resize(plane.data(), view.width, view.height, cells, cells);
}

void add_difference(const GrayImage& a, const GrayImage& b, double& sum, int& worst) {
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int difference = static_cast<int>(std::lround(std::abs(a.pixels[i] - b.pixels[i])));
        sum += difference;
        worst = std::max(worst, difference);
    }
}

std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

CloseView close_view_from(const ColourImage& image) {
    CloseView view;
    view.width = image.width;
    view.height = image.height;
    const std::size_t samples = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    view.luma.resize(samples);
    view.blue.resize(samples);
    view.red.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const float r = image.rgb[3 * i];
        const float g = image.rgb[3 * i + 1];
        const float b = image.rgb[3 * i + 2];
        view.luma[i] = to_byte(0.299F * r + 0.587F * g + 0.114F * b);
        view.blue[i] = to_byte(128.0F - 0.168736F * r - 0.331264F * g + 0.5F * b);
        view.red[i] = to_byte(128.0F + 0.5F * r - 0.418688F * g - 0.081312F * b);
    }
    return view;
}

std::optional<CloseView> close_view_of(const Path& path) {
    const Thumbnail thumbnail = make_thumbnail(path, CLOSE_BOX);
    if (!thumbnail.error.empty() || thumbnail.image.width <= 0 || thumbnail.image.height <= 0 ||
        thumbnail.image.rgb.size() != 3 * static_cast<std::size_t>(thumbnail.image.width) *
                                          static_cast<std::size_t>(thumbnail.image.height)) {
        return std::nullopt;
    }
    return close_view_from(thumbnail.image);
}

CloseDistance close_distance(const CloseView& a, const CloseView& b) {
    const int smallest = std::min({a.width, a.height, b.width, b.height});
    CloseDistance distance;
    distance.cells = std::clamp(smallest / PIXELS_PER_CELL, MIN_LUMA_CELLS, MAX_LUMA_CELLS);
    const int chroma_cells = std::max(1, distance.cells / LUMA_CELLS_PER_CHROMA_CELL);
    double luma_sum = 0;
    add_difference(cells_of(a.luma, a, distance.cells), cells_of(b.luma, b, distance.cells), luma_sum,
                   distance.luma_worst);
    distance.luma_mean = luma_sum / (static_cast<double>(distance.cells) * distance.cells);
    double chroma_sum = 0;
    add_difference(cells_of(a.blue, a, chroma_cells), cells_of(b.blue, b, chroma_cells), chroma_sum,
                   distance.chroma_worst);
    add_difference(cells_of(a.red, a, chroma_cells), cells_of(b.red, b, chroma_cells), chroma_sum,
                   distance.chroma_worst);
    distance.chroma_mean = chroma_sum / (2.0 * chroma_cells * chroma_cells);
    return distance;
}

bool close_copies(const CloseView& a, const CloseView& b, DetailKinship kinship) {
    const CloseDistance distance = close_distance(a, b);
    const CloseTolerance& tolerance = tolerance_for(kinship);
    return distance.luma_worst <= tolerance.luma_worst && distance.luma_mean <= tolerance.luma_mean &&
           distance.chroma_worst <= tolerance.chroma_worst;
}

}  // namespace pairwick
