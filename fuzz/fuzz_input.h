// How a fingerprint fuzz input is laid out: its first byte picks the extension the file is named with,
// the rest is the file's content. Shared by the target and the seed-corpus generator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pairwick::fuzz {

// Every image extension the engine decodes, and one video extension for the digest path.
inline constexpr std::array<std::string_view, 10> EXTENSIONS{"png",  "jpg",  "jpeg", "bmp", "heic",
                                                             "heif", "webp", "tiff", "raw", "mp4"};

inline std::string_view extension_for(std::uint8_t selector) {
    return EXTENSIONS[selector % EXTENSIONS.size()];
}

}  // namespace pairwick::fuzz
