// Decoding an image file into the small grayscale copy that the perceptual hashes are computed from.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "perceptual_hash.h"

namespace pairwick {

// The side of the box the copy must fit in.
inline constexpr int HASH_BOX = 256;

// A failure to read one image; what() is the message for its error line.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DecodedImage {
    std::int64_t pixels = 0;  // width x height of the stored image, before any shrinking
    GrayImage gray;           // fits inside HASH_BOX x HASH_BOX, never enlarged
};

// Chooses the decoder by the file's first bytes, not its name: JPEG through libjpeg at a reduced DCT
// scale, the other allowed kinds through libvips. Grayscale is Rec.601 luma of the gamma-encoded values
// on both paths, so a picture hashes alike whatever format it is stored in. Throws DecodeError.
DecodedImage decode_for_hashing(const std::string& path);

}  // namespace pairwick
