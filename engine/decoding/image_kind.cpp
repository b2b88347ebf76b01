#include "decoding/image_kind.h"

#include <algorithm>

namespace pairwick {

namespace {

bool starts_with(std::string_view head, std::string_view signature) {
    return head.substr(0, signature.size()) == signature;
}

// True when `head` holds `signature` at `offset`; a head too short for it never does (substr would throw).
bool holds_at(std::string_view head, std::size_t offset, std::string_view signature) {
    return head.size() >= offset && starts_with(head.substr(offset), signature);
}

}  // namespace

ImageKind sniff_image_kind(std::string_view head) {
    using namespace std::string_view_literals;
    if (starts_with(head, "\xFF\xD8\xFF"sv)) {
        return ImageKind::jpeg;
    }
    if (starts_with(head, "\x89PNG\r\n\x1A\n"sv)) {
        return ImageKind::png;
    }
    if (starts_with(head, "RIFF"sv) && holds_at(head, 8, "WEBP"sv)) {
        return ImageKind::webp;
    }
    if (starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv) || starts_with(head, "II+\0"sv) ||
        starts_with(head, "MM\0+"sv)) {
        return ImageKind::tiff;
    }
    if (holds_at(head, 4, "ftyp"sv)) {
        return ImageKind::heif;  // the brand is left to libheif, which knows which ones it reads
    }
    if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) {
        return ImageKind::gif;
    }
    if (starts_with(head, "BM"sv) && head.size() >= 18) {
        return ImageKind::bmp;
    }
    return ImageKind::unknown;
}

bool loader_allowed_for(ImageKind kind, std::string_view loader) {
    return std::any_of(ALLOWED_LOADERS.begin(), ALLOWED_LOADERS.end(),
                       [&](const AllowedLoader& entry) { return entry.kind == kind && entry.loader == loader; });
}

}  // namespace pairwick
