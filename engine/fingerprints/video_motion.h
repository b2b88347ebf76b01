// How a clip changes from one sampled moment to the next: what tells two recordings of one still
// scene apart. A copy is made from its original's frames, so it changes as they do, down to the
// sensor's noise and a tripod's sway; another take of the scene changes its own way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "decoding/gray_image.h"

namespace pairwick {

// The frame is averaged over this grid, and the change between two moments is taken cell by cell.
inline constexpr int MOTION_GRID = 16;

struct MotionPrint {
    // Bit k set where cell k grew brighter than the median cell did.
    std::array<std::uint64_t, MOTION_GRID * MOTION_GRID / 64> bits{};
    // How much the cells changed about that median, in tenths of a gray level (at most 255); 0 when
    // the two frames could not be compared.
    std::uint8_t energy = 0;
    bool operator==(const MotionPrint&) const = default;
};

// The change from `earlier` to `later`, two frames of one clip cut alike; nothing when their sizes
// differ or are empty.
std::optional<MotionPrint> motion_between(const GrayImage& earlier, const GrayImage& later);

// Below this energy the cells changed by less than a re-encode moves them: the print says nothing.
inline constexpr std::uint8_t MOTION_MIN_ENERGY = 3;

// The share of cells whose change agrees in two prints, from 0 to 1.
double motion_agreement(const MotionPrint& a, const MotionPrint& b);

}  // namespace pairwick
