#include <algorithm>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// Only ASCII letters are folded: the listed extensions are ASCII, so folding anything else could only
// make a foreign name look like one of ours.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& formats, std::string_view extension) {
    return std::find(formats.begin(), formats.end(), extension) != formats.end();
}

}  // namespace

std::string category_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), ascii_lower);
    return extension;
}

MediaCategory media_category(std::string_view name) {
    std::string extension = category_extension(name);
    if (extension.empty()) {
        return MediaCategory::others;
    }
    if (listed(IMAGE_FORMATS, extension)) {
        return MediaCategory::images;
    }
    if (listed(VIDEO_FORMATS, extension)) {
        return MediaCategory::videos;
    }
    if (listed(AUDIO_FORMATS, extension)) {
        return MediaCategory::audio;
    }
    return MediaCategory::others;
}

}  // namespace pairwick
