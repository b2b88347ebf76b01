// Plain JPEG through libjpeg's own API, straight to grayscale at a reduced DCT scale, with bounds on
// the memory and the work one file may cost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "decoding/decode_support.h"

namespace pairwick {

// A progressive (or otherwise multi-scan) JPEG holds every DCT coefficient of the picture in memory
// until its last scan: 128 bytes per 8x8 block, so a small file whose header claims 17,000 x 17,000
// pixels needs 1.7 GB. That memory comes from the decoders' shared budget, MAX_DECODE_BYTES.

// Progressive files from cameras and encoders carry about 10 scans, rarely over 30. Every scan is a
// pass over the coefficients it covers, so a file of thousands of empty scans costs minutes of CPU.
inline constexpr int MAX_JPEG_SCANS = 200;
// The same bound in work: all scans together may cover the picture's blocks this many times over. The
// usual progressive script covers them about 5 times; at 16 a file of empty scans costs about what a
// real picture of its size does, so the memory bound above bounds the time too.
inline constexpr int MAX_JPEG_SCAN_PASSES = 16;

// Decodes the JPEG read from `file`, from its current position, at the smallest DCT scale that keeps at
// least twice the hash box, then shrinks by area averaging. Nothing for a CMYK or YCCK file that
// carries a colour profile, which libvips converts through it; an untagged one is taken the plain way. Throws
// DecodeError for a damaged file: one that ends early or whose data ends before its end marker, a bad Huffman
// code, too many scans, or too much memory. Harmless warnings (stray bytes before a marker) pass.
std::optional<DecodedImage> decode_jpeg(std::FILE* file);

// The JPEG read from `file` in colour, at the smallest DCT scale that still fills `box` x `box` (the
// picture's own size when it is smaller), turned upright by its orientation tag. Nothing for a CMYK or
// YCCK file, which libvips reads. Throws DecodeError as decode_jpeg does, under the same bounds.
std::optional<ColourPlanes> decode_jpeg_in_colour(std::FILE* file, int box);

}  // namespace pairwick
