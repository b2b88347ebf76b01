#include <cstdio>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

constexpr std::int64_t KIB = 1024;
constexpr std::int64_t MIB = KIB * 1024;
constexpr std::int64_t GIB = MIB * 1024;

// One decimal, rounded the way printf rounds the binary value, so 1.25 KiB reads "1.2 KB".
std::string scaled(std::int64_t bytes, std::int64_t unit, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / static_cast<double>(unit), suffix);
    return text;
}

}  // namespace

// The unit is chosen before rounding, so 1048575 bytes, one short of a MiB, reads "1024.0 KB".
// Negative values fall through to plain bytes.
std::string format_size(std::int64_t bytes) {
    if (bytes >= GIB) {
        return scaled(bytes, GIB, "GB");
    }
    if (bytes >= MIB) {
        return scaled(bytes, MIB, "MB");
    }
    if (bytes >= KIB) {
        return scaled(bytes, KIB, "KB");
    }
    return std::to_string(bytes) + " Bytes";
}

}  // namespace pairwick
