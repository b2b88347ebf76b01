/*
 * Shrinks a gray picture to a 32 x 32 grid of rounded mean brightness, or all 128 for a picture
 * without area.
 */
#include "decoding/detail_grid.h"

#include <algorithm>
#include <cmath>

namespace pairwick {

DetailPrint make_detail_print(const GrayImage& gray) {
    constexpr std::uint8_t GREY = 128;
    DetailPrint print;
    if (gray.width <= 0 || gray.height <= 0) {
        print.luma.fill(GREY);
        return print;
    }
    const GrayImage small = area_resize(gray, DETAIL_LUMA_SIDE, DETAIL_LUMA_SIDE);
    for (std::size_t i = 0; i < print.luma.size(); ++i) {
        // Clamped first: a value past 255 would wrap in the cast.
        print.luma[i] = static_cast<std::uint8_t>(std::clamp(std::lround(small.pixels[i]), 0L, 255L));
    }
    return print;
}

}  // namespace pairwick
