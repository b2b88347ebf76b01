// Every allowed kind but plain JPEG, through libvips.
#pragma once

#include <cstdint>
#include <string>

#include "image_decode.h"
#include "image_kind.h"
#include "photo_tool_v16.h"

namespace pairwick {

// A GIF has no reduced decode: its whole canvas is drawn at four bytes a pixel before anything is
// shrunk, and a file of a couple of kilobytes can claim a canvas of hundreds of megapixels. Canvases
// above this (256 MiB drawn) are refused before decoding; real GIFs stay far below it.
inline constexpr std::int64_t MAX_GIF_CANVAS_PIXELS = std::int64_t{1} << 26;

// Decodes `path`, whose content was recognised as `kind`, through the one libvips loader allowed for
// that kind. libvips reads the file open at `fd` (checked to be a regular file), so a name swapped for
// a FIFO or another file since then cannot block or mislead it. Throws DecodeError with this file's own
// message.
DecodedImage decode_with_vips(const std::string& path, ImageKind kind, int fd);

// The picture as a person sees it, for display: fitting inside box x box, never enlarged, turned
// upright by its orientation tag, 8-bit sRGB, transparency flattened on white. Same loaders, limits
// and messages as decode_with_vips.
Thumbnail colour_thumbnail_with_vips(const std::string& path, ImageKind kind, int fd, int box);

}  // namespace pairwick
