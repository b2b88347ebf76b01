// The grid of brightness a decoder takes of every picture beside its gray copy: what the finer look
// compares (fingerprints/detail_print.h) when two pictures' fingerprints match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decoding/gray_image.h"

namespace pairwick {

// Cells a side: brightness in 32 x 32 cells (a hand that moved, a frame later, a brighter exposure).
// Colour, and what is finer than a cell (a letter on a page), the close look sees, for the few pairs
// whose prints agree.
inline constexpr int DETAIL_LUMA_SIDE = 32;

// Mean Rec.601 luma of each cell of the upright picture, rounded.
struct DetailPrint {
    std::array<std::uint8_t, std::size_t{DETAIL_LUMA_SIDE} * DETAIL_LUMA_SIDE> luma{};
    bool operator==(const DetailPrint&) const = default;
};
inline constexpr std::size_t DETAIL_PRINT_BYTES = sizeof(DetailPrint);
static_assert(DETAIL_PRINT_BYTES == 1024);

// The grid of a picture from its gray copy (of any size).
DetailPrint make_detail_print(const GrayImage& gray);

}  // namespace pairwick
