#include "fingerprints/detail_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pairwick {

namespace {

// Measured on real photographs and rendered pages: a re-save in its own format moves a cell's mean by
// at most a level (0.14 on average); a PNG, TIFF or WebP of a JPEG, read by another decoder, by up to 7
// (1.0 on average). A changed figure on a page moves one cell by 9 to 23 while the mean stays near 0;
// a moved hand, the next frame of a burst or a change of exposure move many cells by more. A resized
// copy's cells are averaged from other pixels, so its edges are let lie further off.
struct Tolerance {
    double luma_mean;
    int luma_worst;
};
constexpr Tolerance SAME_FORMAT_AND_SIZE{1.0, 4};
constexpr Tolerance SAME_SIZE{1.5, 8};
constexpr Tolerance RESIZED{3.0, 20};

const Tolerance& tolerance_for(DetailKinship kinship) {
    return for_kinship(kinship, SAME_FORMAT_AND_SIZE, SAME_SIZE, RESIZED);
}
// Below this spread of brightness, in levels, the hashes of a picture are patterns of noise.
constexpr double FLAT_LUMA_SPREAD = 6.0;

bool within(const DetailDistance& distance, const Tolerance& tolerance) {
    return distance.luma_mean <= tolerance.luma_mean && distance.luma_worst <= tolerance.luma_worst;
}

}  // namespace

DetailDistance detail_distance(const DetailPrint& a, const DetailPrint& b) {
    DetailDistance distance;
    double sum = 0;
    for (std::size_t i = 0; i < a.luma.size(); ++i) {
        const int difference = std::abs(int{a.luma[i]} - int{b.luma[i]});
        sum += difference;
        distance.luma_worst = std::max(distance.luma_worst, difference);
    }
    distance.luma_mean = sum / static_cast<double>(a.luma.size());
    return distance;
}

DetailKinship kinship_of(const FileStats& a, const FileStats& b) {
    if (a.pixels != b.pixels) {
        return DetailKinship::resized;
    }
    return a.format == b.format ? DetailKinship::same_format_and_size : DetailKinship::same_size;
}

CopyVerdict compare_details(const DetailPrint& a, const DetailPrint& b, DetailKinship kinship) {
    const DetailDistance distance = detail_distance(a, b);
    if (within(distance, tolerance_for(kinship))) {
        return CopyVerdict::copy;
    }
    if (distance.luma_mean <= LOOK_ALIKE_LUMA_MEAN) {
        return CopyVerdict::look_alike;
    }
    return CopyVerdict::unrelated;
}

bool is_flat(const DetailPrint& print) {
    double sum = 0;
    for (std::uint8_t cell : print.luma) {
        sum += cell;
    }
    const double mean = sum / static_cast<double>(print.luma.size());
    double squares = 0;
    for (std::uint8_t cell : print.luma) {
        squares += (cell - mean) * (cell - mean);
    }
    return std::sqrt(squares / static_cast<double>(print.luma.size())) <= FLAT_LUMA_SPREAD;
}

}  // namespace pairwick
