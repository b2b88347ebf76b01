// Decoding an image file into the small grayscale copy that the perceptual hashes are computed from.
#pragma once

#include <optional>
#include <string>

#include "decoding/decode_support.h"

namespace pairwick {

// Chooses the decoder by the file's first bytes, not its name: JPEG through libjpeg at a reduced DCT
// scale, the other allowed kinds through libvips. Grayscale is Rec.601 luma of the gamma-encoded values
// on both paths, so a picture hashes alike whatever format it is stored in. Throws DecodeError.
DecodedImage decode_for_hashing(const std::string& path);

// How decode_in_colour reads a JPEG: as thumbnails are made (as every other format is), or straight from
// libjpeg at a reduced DCT scale, which costs a third as much but averages pixels in another way, so
// that only two JPEGs read alike compare cell for cell.
enum class ColourDecode { as_thumbnail, jpeg_scaled };

// The picture at `path` in colour, upright, filling `box` x `box` at least (its own size when smaller),
// for the closest look at a pair. Nothing when it cannot be read.
std::optional<ColourPlanes> decode_in_colour(const std::string& path, int box, ColourDecode how);

}  // namespace pairwick
