// Small PNGs and WebPs straight through their own libraries, without libvips's per-file set-up.
#pragma once

#include <optional>

#include "decoding/decode_support.h"
#include "decoding/image_kind.h"

namespace pairwick {

// Pictures on disk no larger than this go through the direct path; it reads them whole.
inline constexpr long MAX_SMALL_PICTURE_BYTES = long{1} << 20;

// The gray copy of a PNG or WebP that already fits the hash box, read from the open descriptor `fd`,
// pixel for pixel what the libvips path gives: Rec.601 luma of its 8-bit values, flattened on white
// where it has alpha. Nothing when the picture is larger than the box or its file than
// MAX_SMALL_PICTURE_BYTES, when it is of a form this path leaves to libvips (more than 8 bits a
// sample, a colour profile, an animation), or when its library cannot read it: libvips then decodes
// it and words any error.
std::optional<DecodedImage> decode_small_picture(int fd, ImageKind kind);

}  // namespace pairwick
