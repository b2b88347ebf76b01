/*
 * Reduces two frames to a coarse map of the cells that brightened more than the median, and
 * compares such maps. motion_between shrinks both frames to one grid and measures each cell's
 * change against the median change. motion_agreement counts matching bits and ignores energy, so
 * weighing that is left to the caller.
 */
#include "fingerprints/video_motion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace pairwick {

std::optional<MotionPrint> motion_between(const GrayImage& earlier, const GrayImage& later) {
    if (earlier.width != later.width || earlier.height != later.height || earlier.width < MOTION_GRID ||
        earlier.height < MOTION_GRID) {
        return std::nullopt;
    }
    const GrayImage from = area_resize(earlier, MOTION_GRID, MOTION_GRID);
    const GrayImage to = area_resize(later, MOTION_GRID, MOTION_GRID);
    std::vector<float> change(from.pixels.size());
    for (std::size_t k = 0; k < change.size(); ++k) {
        change[k] = to.pixels[k] - from.pixels[k];
    }
    // The median change is the light's or the exposure's, shared by every cell: what moved is the rest.
    std::vector<float> sorted = change;
    // nth_element reorders its input, hence the copy; of 256 values it finds the upper middle one,
    // index 128.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    const float median = sorted[sorted.size() / 2];
    MotionPrint print;
    double spread = 0.0;
    for (std::size_t k = 0; k < change.size(); ++k) {
        // Strictly above, so identical frames set no bit.
        if (change[k] > median) {
            print.bits[k / 64] |= std::uint64_t{1} << (k % 64);
        }
        spread += std::abs(change[k] - median);
    }
    // The mean deviation in tenths: 0.42 gives 4. The floor of 1 keeps 0 for frames that could not
    // be compared.
    const double tenths = std::round(10.0 * spread / static_cast<double>(change.size()));
    print.energy = static_cast<std::uint8_t>(std::clamp(tenths, 1.0, 255.0));
    return print;
}

double motion_agreement(const MotionPrint& a, const MotionPrint& b) {
    int differing = 0;
    for (std::size_t i = 0; i < a.bits.size(); ++i) {
        differing += std::popcount(a.bits[i] ^ b.bits[i]);
    }
    constexpr int cells = MOTION_GRID * MOTION_GRID;
    return static_cast<double>(cells - differing) / cells;
}

}  // namespace pairwick
