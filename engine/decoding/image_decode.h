// Decoding an image file into the small grayscale copy that the perceptual hashes are computed from.
#pragma once

#include <string>

#include "decoding/decode_support.h"

namespace pairwick {

// Chooses the decoder by the file's first bytes, not its name: JPEG through libjpeg at a reduced DCT
// scale, the other allowed kinds through libvips. Grayscale is Rec.601 luma of the gamma-encoded values
// on both paths, so a picture hashes alike whatever format it is stored in. Throws DecodeError.
DecodedImage decode_for_hashing(const std::string& path);

}  // namespace pairwick
