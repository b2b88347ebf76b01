// Small files that claim pictures far costlier to decode than their size suggests: what a decoder must
// refuse before it spends gigabytes or seconds on them. Each is a valid file of its format; the same
// makers with small arguments give ordinary pictures that decode. Each writes `file` and throws
// std::runtime_error when it cannot. Used by the tests'
// hostile cases and by make_hostile_images, which writes the measured set into a folder.
#pragma once

#include <string>

namespace pairwick::hostile {

// A HEIC whose primary picture is a grid of `columns` x `rows` cells that all show one `tile` x `tile`
// HEVC picture: 31 x 31 cells of 512 give 15,872 x 15,872 pixels from about 8 KB.
void write_heif_grid_of_one_tile(const std::string& file, int columns, int rows, int tile);

// An animated WebP of one 1 x 1 frame on a `canvas` x `canvas` canvas (at most 16,383).
void write_animated_webp(const std::string& file, int canvas);

// A TIFF of `pages` one-pixel gray pages, about 110 bytes each.
void write_tiff_of_pages(const std::string& file, int pages);

// A PNG of `width` x `height` zero pixels, `channels` (1 to 4) of 8 or 16 bits each. Its data is
// compressed as one block repeated, so even 20,000 x 15,000 at 16-bit RGBA takes a moment to make and
// about 2.3 MB.
void write_png_of_zeros(const std::string& file, int width, int height, int channels, int bit_depth);

}  // namespace pairwick::hostile
