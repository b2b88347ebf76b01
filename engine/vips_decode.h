// Every allowed kind but plain JPEG, through libvips.
#pragma once

#include <string>

#include "image_decode.h"
#include "image_kind.h"

namespace pairwick {

// Decodes `path`, whose content was recognised as `kind`, through the one libvips loader allowed for
// that kind. Throws DecodeError with this file's own message.
DecodedImage decode_with_vips(const std::string& path, ImageKind kind);

}  // namespace pairwick
