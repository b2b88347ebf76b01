/*
 * Reduces a grey picture to two 64-bit fingerprints and counts the bits in which two fingerprints
 * differ. Both hashes first shrink the picture to a small fixed grid, so pictures of different
 * sizes give comparable bits. One then sets its low-frequency cosine coefficients against their
 * median, the other sets each pixel against its right neighbour. Bit positions mean different
 * things in the two, so a distance is meaningful only between results of the same hash.
 */
#include "fingerprints/perceptual_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

constexpr int DCT_SIZE = 32;
constexpr int LOW_FREQUENCIES = 8;

// Cosine table of the DCT-II for the low frequencies only: cos(pi * (2x + 1) * u / 2N).
const std::array<std::array<double, DCT_SIZE>, LOW_FREQUENCIES>& dct_table() {
    // Built on the first call; C++ guarantees that concurrent first calls initialise it only once.
    static const auto table = [] {
        std::array<std::array<double, DCT_SIZE>, LOW_FREQUENCIES> t{};
        for (int u = 0; u < LOW_FREQUENCIES; ++u) {
            for (int x = 0; x < DCT_SIZE; ++x) {
                t[u][x] = std::cos(std::numbers::pi * (2 * x + 1) * u / (2.0 * DCT_SIZE));
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

std::uint64_t phash(const GrayImage& image) {
    const GrayImage small = area_resize(image, DCT_SIZE, DCT_SIZE);
    const auto& cosines = dct_table();

    // Separable DCT-II restricted to the 8 lowest frequencies of each axis: rows, then columns.
    std::array<std::array<double, LOW_FREQUENCIES>, DCT_SIZE> row_coefficients{};
    for (int y = 0; y < DCT_SIZE; ++y) {
        for (int u = 0; u < LOW_FREQUENCIES; ++u) {
            double sum = 0.0;
            for (int x = 0; x < DCT_SIZE; ++x) {
                sum += small.pixels[static_cast<std::size_t>(y) * DCT_SIZE + x] * cosines[u][x];
            }
            // No DCT scale factor is applied; adding one for frequency 0 alone could move the
            // median and change hashes.
            row_coefficients[y][u] = sum;
        }
    }
    std::array<double, std::size_t{LOW_FREQUENCIES} * LOW_FREQUENCIES> coefficients{};
    for (int v = 0; v < LOW_FREQUENCIES; ++v) {
        for (int u = 0; u < LOW_FREQUENCIES; ++u) {
            double sum = 0.0;
            for (int y = 0; y < DCT_SIZE; ++y) {
                sum += row_coefficients[y][u] * cosines[v][y];
            }
            coefficients[v * LOW_FREQUENCIES + u] = sum;
        }
    }

    // A copy is sorted because the position in `coefficients` decides the bit: v = 2, u = 3 is bit
    // 19.
    auto sorted = coefficients;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[31] + sorted[32]) / 2.0;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        // Strictly greater, so at most 32 of the 64 bits are set.
        if (coefficients[i] > median) {
            bits |= std::uint64_t{1} << i;
        }
    }
    return bits;
}

std::uint64_t dhash(const GrayImage& image) {
    // Nine columns give eight neighbour pairs a row, 64 bits in all.
    const GrayImage small = area_resize(image, 9, 8);
    std::uint64_t bits = 0;
    int bit = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x, ++bit) {
            const float left = small.pixels[static_cast<std::size_t>(y) * 9 + x];
            const float right = small.pixels[static_cast<std::size_t>(y) * 9 + x + 1];
            if (right > left) {
                bits |= std::uint64_t{1} << bit;
            }
        }
    }
    return bits;
}

int hamming_distance(PerceptualHash a, PerceptualHash b) {
    return std::popcount(a.bits ^ b.bits);
}

}  // namespace pairwick
