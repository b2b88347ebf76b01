#include "fingerprints/close_look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "decoding/image_decode.h"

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
constexpr CloseTolerance RESIZED{20, 2.5, 10};

const CloseTolerance& tolerance_for(DetailKinship kinship) {
    return for_kinship(kinship, SAME_FORMAT_AND_SIZE, SAME_SIZE, RESIZED);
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

CloseView close_view_from(const ColourPlanes& planes) {
    CloseView view;
    view.width = planes.luma.width;
    view.height = planes.luma.height;
    const auto bytes = [](const GrayImage& plane) {
        std::vector<std::uint8_t> samples(plane.pixels.size());
        std::transform(plane.pixels.begin(), plane.pixels.end(), samples.begin(), to_byte);
        return samples;
    };
    view.luma = bytes(planes.luma);
    view.blue = bytes(planes.blue);
    view.red = bytes(planes.red);
    return view;
}

std::optional<CloseView> close_view_of(const Path& path, ColourDecode how) {
    const std::optional<ColourPlanes> planes = decode_in_colour(path, CLOSE_BOX, how);
    if (!planes || planes->luma.width <= 0 || planes->luma.height <= 0) {
        return std::nullopt;
    }
    return close_view_from(*planes);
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
