// What every decoder gives the fingerprints: a small grayscale picture, and the area-averaging resize
// the hashes, the detail grid and the JPEG decoder share.
#pragma once

#include <cstdint>
#include <vector>

namespace pairwick {

// Row-major grayscale pixels, 0..255 as floats.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;
};

// Resizes by averaging the source area each target pixel covers (a box filter with fractional
// coverage), which neither aliases when shrinking a lot nor invents detail.
GrayImage area_resize(const GrayImage& source, int width, int height);
// The same from 8-bit pixels, so that a decoder's output needs no conversion first.
GrayImage area_resize(const std::uint8_t* pixels, int source_width, int source_height, int width, int height);

// The largest size inside `box` x `box` with the source's aspect ratio, never larger than the source.
void fit_inside(int width, int height, int box, int& fit_width, int& fit_height);

}  // namespace pairwick
