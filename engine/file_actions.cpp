#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "photo_tool_v16.h"
#include "safe_move.h"

namespace pairwick {

namespace {

namespace fs = std::filesystem;

struct NameParts {
    std::string file_name;
    std::string stem;
    std::string extension;  // with its dot, in its own case; empty when the name has none
};

// A dot counts as the extension's only when something other than dots stands before it, so hidden
// names such as ".hidden" and "..jpg" keep their whole text as the stem.
NameParts split_name(const Path& path) {
    NameParts parts;
    parts.file_name = path.substr(path.find_last_of('/') + 1);
    std::size_t dot = parts.file_name.rfind('.');
    bool has_extension = dot != std::string::npos && parts.file_name.find_first_not_of('.') < dot;
    parts.stem = has_extension ? parts.file_name.substr(0, dot) : parts.file_name;
    parts.extension = has_extension ? parts.file_name.substr(dot) : std::string();
    return parts;
}

// Bytes, or 0 when the size cannot be read: sizes only feed the totals, never the outcome.
std::int64_t size_or_zero(const Path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// lstat, so that a dangling symbolic link also counts as taken.
bool entry_exists(const Path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throw std::system_error(errno, std::generic_category(), "Cannot check " + path);
}

std::string collision_name(const NameParts& parts, std::int64_t n) {
    return parts.stem + "_" + std::to_string(n) + parts.extension;
}

// Tries the file's own name, then "{stem}_{n}{extension}" from 1 up; a name that gets taken between the
// test and the move is skipped like any other taken name.
Path move_to_free_name(const Path& file, const fs::path& folder, const NameParts& parts) {
    for (std::int64_t n = 0;; ++n) {
        Path candidate = (folder / (n == 0 ? parts.file_name : collision_name(parts, n))).string();
        if (!entry_exists(candidate) && detail::move_without_replacing(file, candidate)) {
            return candidate;
        }
    }
}

// Returns the file's new path. The category folder is made before the move, so it stays when the move
// fails.
Path move_one(const Path& file, const Path& base_folder) {
    NameParts parts = split_name(file);
    if (parts.file_name.empty()) {
        throw std::runtime_error("Cannot move " + file + ": the path names no file");
    }
    fs::path folder = fs::path(base_folder) / category_folder(media_category(parts.file_name));
    fs::create_directories(folder);
    return move_to_free_name(file, folder, parts);
}

template <class Range, class PathOf>
MoveResult move_all(const Range& items, const Path& base_folder, PathOf path_of) {
    std::int64_t total = 0;
    for (const auto& item : items) {
        total += size_or_zero(path_of(item));
    }
    MoveResult result;
    for (const auto& item : items) {
        Path destination;
        try {
            destination = move_one(path_of(item), base_folder);
        } catch (const std::exception& error) {
            throw MoveError(error.what(), result.moved_count);
        }
        ++result.moved_count;
        result.recovered_bytes += size_or_zero(destination);
    }
    result.remaining_bytes = std::max<std::int64_t>(0, total - result.recovered_bytes);
    result.recovered_size = format_size(result.recovered_bytes);
    result.remaining_recoverable_size = format_size(result.remaining_bytes);
    return result;
}

}  // namespace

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

MoveResult move_files(const PathList& files, const Path& base_folder) {
    return move_all(files, base_folder, [](const Path& file) -> const Path& { return file; });
}

MoveResult move_review_files(const std::vector<ReviewPair>& pairs, const Path& base_folder) {
    // Made even for an empty list: the caller shows this folder to the user.
    try {
        fs::create_directories(base_folder);
    } catch (const std::exception& error) {
        throw MoveError(error.what(), 0);
    }
    return move_all(pairs, base_folder, [](const ReviewPair& pair) -> const Path& { return pair.first; });
}

}  // namespace pairwick
