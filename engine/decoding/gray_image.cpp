#include "decoding/gray_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pairwick {

namespace {

// Weights of one axis: for each target index, the source range it covers and each source pixel's share.
struct AxisWeights {
    std::vector<int> first;                   // first source index per target index
    std::vector<std::vector<float>> weights;  // share of each covered source pixel, summing to 1
    int most_taps = 0;                        // the most source pixels any target index covers
    std::vector<float> padded;                // the weights, most_taps per target index, zeros after
};

AxisWeights axis_weights(int source_size, int target_size) {
    AxisWeights axis;
    const double scale = static_cast<double>(source_size) / target_size;
    for (int t = 0; t < target_size; ++t) {
        const double begin = t * scale;
        const double end = begin + scale;
        const int first = static_cast<int>(std::floor(begin));
        const int last = std::min(source_size, static_cast<int>(std::ceil(end)));
        std::vector<float> weights;
        for (int s = first; s < last; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
            weights.push_back(static_cast<float>(covered / scale));
        }
        axis.first.push_back(first);
        axis.most_taps = std::max(axis.most_taps, static_cast<int>(weights.size()));
        axis.weights.push_back(std::move(weights));
    }
    axis.padded.assign(static_cast<std::size_t>(target_size) * axis.most_taps, 0.0F);
    for (int t = 0; t < target_size; ++t) {
        std::copy(axis.weights[t].begin(), axis.weights[t].end(),
                  axis.padded.begin() + static_cast<std::ptrdiff_t>(t) * axis.most_taps);
    }
    return axis;
}

// Rows that the horizontal pass filters side by side, one per vector lane. Every target pixel's sum is
// still taken tap by tap in the same order, so the result is the same to the last bit as filtering one
// row at a time; the compiler turns the lanes into vector instructions.
constexpr int LANES = 8;

// The horizontal pass over rows [y, y + LANES): each source column of those rows is laid out as one
// group of LANES floats (rows past the end are zeros, and so are the columns past the right edge that
// a short target's padded taps read), then each target pixel sums its taps group by group.
template <class Pixel>
void filter_rows(const Pixel* pixels, int source_width, int source_height, int y, const AxisWeights& columns,
                 int taps, std::vector<float>& lanes, std::vector<float>& horizontal, int width) {
    const int rows = std::min(LANES, source_height - y);
    if (rows < LANES) {
        std::fill(lanes.begin(), lanes.end(), 0.0F);
    }
    std::array<const Pixel*, LANES> row{};
    for (int lane = 0; lane < rows; ++lane) {
        row[static_cast<std::size_t>(lane)] = pixels + static_cast<std::size_t>(y + lane) * source_width;
    }
    for (int x = 0; x < source_width; ++x) {
        float* group = &lanes[static_cast<std::size_t>(x) * LANES];
        for (int lane = 0; lane < rows; ++lane) {
            group[lane] = static_cast<float>(row[static_cast<std::size_t>(lane)][x]);
        }
    }
    for (int x = 0; x < width; ++x) {
        std::array<float, LANES> sum{};
        const float* group = &lanes[static_cast<std::size_t>(columns.first[x]) * LANES];
        const float* weights = &columns.padded[static_cast<std::size_t>(x) * taps];
        for (int k = 0; k < taps; ++k, group += LANES) {
            for (int lane = 0; lane < LANES; ++lane) {
                sum[static_cast<std::size_t>(lane)] += group[lane] * weights[k];
            }
        }
        for (int lane = 0; lane < rows; ++lane) {
            horizontal[static_cast<std::size_t>(y + lane) * width + x] = sum[static_cast<std::size_t>(lane)];
        }
    }
}

// The weights of both axes for one resize. Every file takes a few resizes of the same few sizes on
// every pool thread; the process has one malloc arena, so a scan of many small files queued at the
// allocator for a vector per target pixel. Each thread keeps the weights of its last sizes, and its
// working rows.
struct ResizeWeights {
    int source_width = -1;
    int source_height = -1;
    int width = -1;
    int height = -1;
    AxisWeights columns;
    AxisWeights rows;
};

// The working rows a thread keeps between resizes: 256 KiB, a 256-pixel gray copy's many times over.
constexpr std::size_t KEPT_BUFFER_FLOATS = std::size_t{64} << 10U;

const ResizeWeights& weights_for(int source_width, int source_height, int width, int height) {
    thread_local std::array<ResizeWeights, 4> cache;
    thread_local std::size_t next = 0;
    for (const ResizeWeights& cached : cache) {
        if (cached.source_width == source_width && cached.source_height == source_height &&
            cached.width == width && cached.height == height) {
            return cached;
        }
    }
    ResizeWeights& slot = cache[next];
    next = (next + 1) % cache.size();
    slot = {source_width,
            source_height,
            width,
            height,
            axis_weights(source_width, width),
            axis_weights(source_height, height)};
    return slot;
}

// Separable box filter: horizontal pass first, then vertical.
template <class Pixel>
GrayImage area_resize_pixels(const Pixel* pixels, int source_width, int source_height, int width, int height) {
    const ResizeWeights& weights = weights_for(source_width, source_height, width, height);
    const AxisWeights& columns = weights.columns;
    const AxisWeights& rows = weights.rows;

    // A padded tap adds 0 * 0, which leaves a sum of non-negative terms exactly as it was: the lanes
    // start as zeros every time. Rows of a large source get buffers of their own, freed after, so that
    // no thread holds megabytes between pictures.
    const int taps = columns.most_taps;
    const std::size_t lane_count =
        (static_cast<std::size_t>(source_width) + static_cast<std::size_t>(taps)) * LANES;
    const std::size_t horizontal_count = static_cast<std::size_t>(width) * source_height;
    const bool small = lane_count + horizontal_count <= KEPT_BUFFER_FLOATS;
    thread_local std::vector<float> kept_lanes;
    thread_local std::vector<float> kept_horizontal;
    std::vector<float> own_lanes;
    std::vector<float> own_horizontal;
    std::vector<float>& lanes = small ? kept_lanes : own_lanes;
    std::vector<float>& horizontal = small ? kept_horizontal : own_horizontal;
    lanes.assign(lane_count, 0.0F);
    horizontal.assign(horizontal_count, 0.0F);
    for (int y = 0; y < source_height; y += LANES) {
        filter_rows(pixels, source_width, source_height, y, columns, taps, lanes, horizontal, width);
    }
    GrayImage target{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0F)};
    for (int y = 0; y < height; ++y) {
        float* out = &target.pixels[static_cast<std::size_t>(y) * width];
        const auto& taps_of_row = rows.weights[y];
        for (std::size_t k = 0; k < taps_of_row.size(); ++k) {
            const float* in = &horizontal[static_cast<std::size_t>(rows.first[y] + static_cast<int>(k)) * width];
            for (int x = 0; x < width; ++x) {
                out[x] += in[x] * taps_of_row[k];
            }
        }
    }
    return target;
}

}  // namespace

GrayImage area_resize(const GrayImage& source, int width, int height) {
    if (source.width == width && source.height == height) {
        return source;
    }
    return area_resize_pixels(source.pixels.data(), source.width, source.height, width, height);
}

GrayImage area_resize(const std::uint8_t* pixels, int source_width, int source_height, int width, int height) {
    return area_resize_pixels(pixels, source_width, source_height, width, height);
}

void fit_inside(int width, int height, int box, int& fit_width, int& fit_height) {
    if (width <= box && height <= box) {
        fit_width = width;
        fit_height = height;
        return;
    }
    if (width >= height) {
        fit_width = box;
        fit_height = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * box / width)));
    } else {
        fit_height = box;
        fit_width = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * box / height)));
    }
}

}  // namespace pairwick
