// What decoding a picture through libvips will cost, worked out before decoding, and the bounds on it:
// no file, however small, may take a decoder into gigabytes of memory or seconds of work.
#pragma once

#include <vips/vips8>

#include <cstdint>
#include <string>

#include "decoding/image_kind.h"

namespace pairwick {

// What is known of a file before libvips reads its header.
struct FileLayout {
    std::uint64_t buffer_bytes = 0;  // what the loader reads in one piece: a TIFF's first strip or tile
    bool animated = false;           // a WebP animation, drawn on its whole canvas
    // A HEIF picture made of a grid: its cells, and the stored tiles they show (0 for no grid).
    std::uint32_t grid_cells = 0;
    std::uint32_t grid_tiles = 0;
};

// Checks made before libvips reads the header, which for some files is itself the slow part: a TIFF of
// more than MAX_TIFF_PAGES pages is refused; a HEIF grid's cells are counted. `path` names the file to open.
// Throws DecodeError.
FileLayout check_before_header(const std::string& path, ImageKind kind);

// The memory the decode of the picture with this header will hold, from the decoders' shared budget.
// Throws DecodeError, before any decoding, for a picture whose decode costs too much: more than
// MAX_DECODE_BYTES of samples or of memory, an animation canvas over MAX_ANIMATION_CANVAS_PIXELS, or a
// HEIF grid that shows its stored tiles again in more than MAX_REPEATED_GRID_PIXELS.
std::uint64_t decode_memory_of(const vips::VImage& header, ImageKind kind, const FileLayout& layout);

}  // namespace pairwick
