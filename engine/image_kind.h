// Recognising an image file by its first bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace pairwick {

enum class ImageKind { jpeg, png, webp, tiff, heif, gif, bmp, unknown };

// Number of leading bytes `sniff_image_kind` looks at.
inline constexpr std::size_t SNIFF_BYTES = 32;

ImageKind sniff_image_kind(std::string_view head);

// True when libvips's loader `loader` (its type name) is the one we allow for content of `kind`.
bool loader_allowed_for(ImageKind kind, std::string_view loader);

}  // namespace pairwick
