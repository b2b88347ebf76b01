// Every allowed kind but plain JPEG, through libvips.
#pragma once

#include <string>

#include "image_decode.h"
#include "image_kind.h"

namespace pairwick {

// Decodes `path`, whose content was recognised as `kind`, through the one libvips loader allowed for
// that kind. libvips reads the file open at `fd` (checked to be a regular file), so a name swapped for
// a FIFO or another file since then cannot block or mislead it. Throws DecodeError with this file's own
// message.
DecodedImage decode_with_vips(const std::string& path, ImageKind kind, int fd);

}  // namespace pairwick
