#include <string>
#include <string_view>
#include <unordered_map>

#include "decoding/media_category.h"
#include "moves/file_actions.h"
#include "moves/move_names.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace detail {

namespace {

struct NameParts {
    std::string stem;
    std::string extension;  // with its dot, in its own case; empty when the name has none
};

// A dot counts as the extension's only when something other than dots stands before it, so hidden
// names such as ".hidden" and "..jpg" keep their whole text as the stem.
NameParts split_name(const std::string& file_name) {
    const std::size_t dot = file_name.rfind('.');
    const bool has_extension = dot != std::string::npos && file_name.find_first_not_of('.') < dot;
    if (!has_extension) {
        return {file_name, {}};
    }
    return {file_name.substr(0, dot), file_name.substr(dot)};
}

// Cuts `text` to at most `bytes`, stepping back over UTF-8 continuation bytes so no character is split.
std::string cut_to(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::string attempt_name(const std::string& file_name, std::int64_t n) {
    if (n == 0) {
        return file_name;
    }
    NameParts parts = split_name(file_name);
    // Built by appending: GCC 12 at -O3 warns, wrongly, of overlapping copies in "_" + std::string.
    std::string number = "_";
    number += std::to_string(n);
    const std::string suffix = number + parts.extension;
    if (suffix.size() >= NAME_BYTES_MAX) {
        // An extension alone too long to keep: the number goes at the end of the shortened name.
        return cut_to(file_name, NAME_BYTES_MAX - number.size()) + number;
    }
    return cut_to(parts.stem, NAME_BYTES_MAX - suffix.size()) + suffix;
}

std::string file_name_of(const Path& path) {
    return split_path(path).name;
}

Path category_destination(const Path& base_folder, const Path& file) {
    return join_path(base_folder, category_folder(media_category(file_name_of(file))));
}

}  // namespace detail

std::string_view category_folder(MediaCategory category) {
    switch (category) {
        case MediaCategory::images:
            return "Images";
        case MediaCategory::videos:
            return "Videos";
        case MediaCategory::audio:
            return "Audio";
        case MediaCategory::others:
            break;
    }
    return "Others";
}

namespace {

// A file inside a folder the user protected, as the scan marked it.
bool in_protected_folder(const ScanResult& result, const Path& path) {
    const auto scanned = result.scanned.find(path);
    return scanned != nullptr && scanned->stats.in_protected_folder;
}

}  // namespace

ActionSelection default_selection(const ScanResult& result, bool duplicates, bool review) {
    ActionSelection selection;
    selection.with_review = review;
    if (duplicates) {
        // A duplicate's keeper is the master of the group that lists it; the Part's list keeps its order.
        std::unordered_map<std::string_view, const Path*> keeper_of;
        for (const auto& entry : result.dup_groups) {
            for (const Path& moved : entry.second.moved) {
                keeper_of.emplace(moved, &entry.second.master);
            }
        }
        for (const Path& path : result.duplicates) {
            if (in_protected_folder(result, path)) {
                continue;
            }
            const auto keeper = keeper_of.find(path);
            selection.duplicates.push_back({path, keeper != keeper_of.end() ? *keeper->second : Path()});
        }
    }
    if (review) {
        for (const ReviewPair& pair : result.review) {
            if (in_protected_folder(result, pair.first)) {
                continue;
            }
            selection.review.push_back({pair.first, pair.second});
        }
    }
    return selection;
}

}  // namespace pairwick
