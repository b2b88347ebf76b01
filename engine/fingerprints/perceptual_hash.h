// The published perceptual hashes of a small grayscale picture.
#pragma once

#include <cstdint>

#include "decoding/gray_image.h"
#include "photo_tool_v16.h"

namespace pairwick {

// pHash: resize to 32x32, 2-D DCT-II, the top-left 8x8 coefficients (DC included), bit set where a
// coefficient is above the median of the 64.
std::uint64_t phash(const GrayImage& image);

// dHash: resize to 9x8, bit set where the right neighbour is brighter than the left.
std::uint64_t dhash(const GrayImage& image);

// Number of differing bits, 0 to 64.
int hamming_distance(PerceptualHash a, PerceptualHash b);

}  // namespace pairwick
