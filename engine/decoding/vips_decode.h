// Every allowed kind but plain JPEG, through libvips.
#pragma once

#include <cstdint>
#include <string>

#include "decoding/decode_support.h"
#include "decoding/image_kind.h"
#include "photo_tool_v16.h"

namespace pairwick {

// An animation (GIF, animated WebP) has no reduced decode: its whole canvas is drawn at four bytes a
// pixel before anything is shrunk, and a file of a hundred bytes can claim a canvas of hundreds of
// megapixels. Canvases above this (256 MiB drawn) are refused before decoding; real animations stay
// far below it.
inline constexpr std::int64_t MAX_ANIMATION_CANVAS_PIXELS = std::int64_t{1} << 26;

// libheif decodes a HEIF picture whole: its tiles, the composed picture and its RGB copy, about this
// many bytes a pixel in all, so 89 megapixels at most fit in MAX_DECODE_BYTES. A picture whose stored
// preview is used costs far less, but that is known only once the decode has begun.
inline constexpr std::uint64_t HEIF_DECODE_BYTES_PER_PIXEL = 12;

// A HEIF grid may show one stored tile in several cells, and libheif decodes it once for each: a file
// of a few kilobytes then costs seconds of work (an 85-megapixel grid of one detailed tile, 7 s of CPU).
// No camera or phone stores a tile twice; what a grid shows again beyond this many pixels is refused.
inline constexpr std::uint64_t MAX_REPEATED_GRID_PIXELS = std::uint64_t{16} << 20;

// libvips reads every page's directory of a TIFF before the first page, a second per 20,000 pages or
// so. Photos and scans have a few pages; a file of more than this many is refused before that.
inline constexpr std::uint32_t MAX_TIFF_PAGES = 1000;

// Decodes `path`, whose content was recognised as `kind`, through the one libvips loader allowed for
// that kind, within the decoders' shared memory budget. Refused before decoding: more samples to decode
// than MAX_DECODE_BYTES (a 16-bit RGBA PNG of 134 megapixels), a HEIF picture, a GIF or animated WebP
// canvas or a TIFF strip or tile whose decode needs more than that, and a TIFF of more than
// MAX_TIFF_PAGES pages. libvips reads the file open at `fd` (checked to be a regular file), so a name swapped for
// a FIFO or another file since then cannot block or mislead it. Throws DecodeError with this file's own
// message.
DecodedImage decode_with_vips(const std::string& path, ImageKind kind, int fd);

// The picture as a person sees it, for display: fitting inside box x box, never enlarged, turned
// upright by its orientation tag, 8-bit sRGB, transparency flattened on white. Same loaders, limits
// and messages as decode_with_vips.
Thumbnail colour_thumbnail_with_vips(const std::string& path, ImageKind kind, int fd, int box);

}  // namespace pairwick
