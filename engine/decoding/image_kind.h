// Recognising an image file by its first bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pairwick {

enum class ImageKind { jpeg, png, webp, tiff, heif, gif, bmp, unknown };

// Number of leading bytes `sniff_image_kind` looks at.
inline constexpr std::size_t SNIFF_BYTES = 32;

ImageKind sniff_image_kind(std::string_view head);

// The libvips loaders a scanned file may reach, each for content of one kind only, so that content of
// one kind can never reach another loader and the ImageMagick loader is reached only by content that
// starts with a BMP signature. Every other loader is blocked at start-up. The names are string
// literals, so each view is also a terminated C string.
struct AllowedLoader {
    ImageKind kind;
    std::string_view loader;  // libvips's type name
};
inline constexpr std::array<AllowedLoader, 8> ALLOWED_LOADERS{{
    {ImageKind::jpeg, "VipsForeignLoadJpegFile"},
    {ImageKind::png, "VipsForeignLoadPngFile"},
    {ImageKind::png, "VipsForeignLoadPng"},
    {ImageKind::webp, "VipsForeignLoadWebpFile"},
    {ImageKind::tiff, "VipsForeignLoadTiffFile"},
    {ImageKind::heif, "VipsForeignLoadHeifFile"},
    {ImageKind::gif, "VipsForeignLoadNsgifFile"},
    {ImageKind::bmp, "VipsForeignLoadMagickFile"},
}};

// True when libvips's loader `loader` (its type name) is the one we allow for content of `kind`.
bool loader_allowed_for(ImageKind kind, std::string_view loader);

}  // namespace pairwick
