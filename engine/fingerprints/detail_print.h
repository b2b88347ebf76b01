// A finer look at a picture than its two 64-bit hashes: small grids of its brightness and colour, kept
// to tell a copy (the same picture saved again, converted or resized) from a different picture that
// happens to share its fingerprints: the next shot of a burst, the same scene lighter or darker, a page
// of one template with another name on it, or a picture too flat for the hashes to say anything.
#pragma once

#include <cstdint>

#include "decoding/detail_grid.h"
#include "photo_tool_v16.h"

namespace pairwick {

// How far apart two prints lie: the mean and the largest difference of a cell, in levels of 0..255.
struct DetailDistance {
    double luma_mean = 0;
    int luma_worst = 0;
};
DetailDistance detail_distance(const DetailPrint& a, const DetailPrint& b);

enum class CopyVerdict : std::uint8_t {
    copy,        // the same picture, as far as the print can tell
    look_alike,  // not a copy, but close enough that a person may want to look
    unrelated,   // different pictures, whatever their fingerprints say
};

// How two pictures were read, which sets how closely the grids of copies agree.
enum class DetailKinship : std::uint8_t {
    same_format_and_size,  // read alike: a re-save moves a cell by a level or two
    same_size,             // another format, read by another decoder: cells move by up to a few levels
    resized,               // another resolution: averaged from other pixels, edges lie further off
};

// Of three values, the one that goes with `kinship`, in the order of its values.
template <class T>
const T& for_kinship(DetailKinship kinship, const T& same_format_and_size, const T& same_size, const T& resized) {
    switch (kinship) {
        case DetailKinship::same_format_and_size:
            return same_format_and_size;
        case DetailKinship::same_size:
            return same_size;
        case DetailKinship::resized:
            break;
    }
    return resized;
}

// The kinship of two pictures as their stats tell it.
DetailKinship kinship_of(const FileStats& a, const FileStats& b);

// Whether two pictures whose fingerprints match are copies.
CopyVerdict compare_details(const DetailPrint& a, const DetailPrint& b, DetailKinship kinship);

// Two prints whose cells differ by more than this on average are unrelated pictures (not even look-alikes).
inline constexpr double LOOK_ALIKE_LUMA_MEAN = 8.0;

// A picture with so little in it (a flat fill, a sky, a blank page with one mark) that its hashes fall
// on a few fixed patterns and match other such pictures: it matches nothing on its fingerprints alone.
bool is_flat(const DetailPrint& print);

}  // namespace pairwick
