// How a HEIF picture made of a grid of tiles is stored, read from the file's boxes before libheif
// decodes it: internal to the decoding bounds. A grid may show one stored tile in many cells, so a file
// of a few kilobytes can make libheif decode a tile hundreds of times; libheif does not tell.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pairwick::detail {

struct HeifGridCells {
    std::uint32_t cells = 0;           // cells of the primary picture's grid
    std::uint32_t distinct_tiles = 0;  // stored tiles they show
};

// Bytes of the file's start read for its boxes: the metadata box comes first in every HEIF camera and
// phone write, and a grid of the most cells a grid can have is listed in 256 KiB.
inline constexpr std::size_t HEIF_BOXES_READ_BYTES = std::size_t{1} << 20;

// The cells of the primary picture's grid, from `file_start` (the file's first bytes); nothing when the
// primary picture is not a grid or the boxes cannot be read, which libheif will then say.
std::optional<HeifGridCells> heif_grid_cells(std::string_view file_start);

}  // namespace pairwick::detail
