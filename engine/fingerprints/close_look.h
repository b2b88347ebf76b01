// The closest look the scan takes at two pictures, and only at pairs whose detail prints already agree:
// both decoded again, larger and in colour, and compared cell by cell at a grid fine enough to see one
// changed letter of a page's body text or a recoloured part, which the detail print's grid averages
// away.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decoding/decode_support.h"
#include "decoding/image_decode.h"
#include "fingerprints/detail_print.h"
#include "photo_tool_v16.h"

namespace pairwick {

// The box the pictures are decoded to fill: large enough that a letter of a page's body text spans
// several cells, small enough that the JPEG decoder still reads a camera photograph at a reduced scale.
inline constexpr int CLOSE_BOX = 512;

// A picture upright, filling CLOSE_BOX x CLOSE_BOX (or smaller when the picture is), as Rec.601 luma
// and chroma planes of one size, a byte a sample as JPEG keeps them.
struct CloseView {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> blue;
    std::vector<std::uint8_t> red;
};

// The view of the picture at `path`, or nothing when it cannot be read.
std::optional<CloseView> close_view_of(const Path& path, ColourDecode how = ColourDecode::as_thumbnail);

// The view of a picture's planes.
CloseView close_view_from(const ColourPlanes& planes);

// How far apart two views lie, on the finest grid both pictures fill: cells of two by two pixels of the
// smaller view for brightness (the width of a stroke of body text), four times that for colour.
struct CloseDistance {
    int cells = 0;  // brightness cells a side
    double luma_mean = 0;
    int luma_worst = 0;
    double chroma_mean = 0;
    int chroma_worst = 0;
};
CloseDistance close_distance(const CloseView& a, const CloseView& b);

// Whether two pictures whose detail prints call them copies still are, seen this close.
bool close_copies(const CloseView& a, const CloseView& b, DetailKinship kinship);

}  // namespace pairwick
