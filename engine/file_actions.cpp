#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "photo_tool_v16.h"
#include "safe_move.h"
#include "sys_calls.h"

namespace pairwick {

namespace {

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
    return sys::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::string collision_name(const NameParts& parts, std::int64_t n) {
    return parts.stem + "_" + std::to_string(n) + parts.extension;
}

[[noreturn]] void throw_folder_error(int error, const Path& folder) {
    throw std::system_error(error, std::generic_category(), "Cannot create the folder " + folder);
}

// Creates `folder` and any missing parents; an existing folder is no error, an existing file is.
void make_folders(const Path& folder) {
    if (folder.empty() || sys::mkdir(folder.c_str(), 0777) == 0) {
        return;
    }
    if (errno == ENOENT) {
        const std::size_t slash = folder.find_last_not_of('/', folder.rfind('/'));
        if (folder.rfind('/') != std::string::npos && slash != std::string::npos) {
            make_folders(folder.substr(0, slash + 1));
            if (sys::mkdir(folder.c_str(), 0777) == 0) {
                return;
            }
        }
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && sys::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return;
        }
        throw_folder_error(ENOTDIR, folder);
    }
    throw_folder_error(error, folder);
}

// Returns the file's new path. The category folder is made before the move, so it stays when the move
// fails.
Path move_one(const Path& file, const Path& base_folder, const std::atomic<bool>* keep_going) {
    const NameParts parts = split_name(file);
    if (parts.file_name.empty()) {
        throw std::runtime_error("Cannot move " + file + ": the path names no file");
    }
    const Path folder = join_path(base_folder, category_folder(media_category(parts.file_name)));
    make_folders(folder);
    return detail::move_to_free_name(
        file,
        [&](std::int64_t n) { return join_path(folder, n == 0 ? parts.file_name : collision_name(parts, n)); },
        keep_going);
}

bool stop_requested(const MoveControl& control) {
    return control.keep_going != nullptr && !control.keep_going->load();
}

// A move the log cannot hold is taken back, so that the log lists exactly what moved.
[[noreturn]] void undo_unrecorded_move(const Path& file, const Path& destination, const std::string& why,
                                       std::int64_t moved) {
    try {
        detail::move_back(destination, file);
    } catch (const std::exception& undo) {
        throw MoveError(why + "; " + file + " stays moved to " + destination + " (" + undo.what() + ")",
                        moved + 1);
    }
    throw MoveError(why, moved);
}

// Moves one file and puts it on record; the count in a thrown MoveError includes every file that moved.
Path move_and_record(const Path& file, const Path& base_folder, const MoveControl& control, std::int64_t moved) {
    Path destination;
    try {
        destination = move_one(file, base_folder, control.keep_going);
    } catch (const detail::MoveInterrupted& stop) {
        throw MoveStopped(stop.what(), moved);
    } catch (const std::exception& error) {
        throw MoveError(error.what(), moved);
    }
    if (control.journal != nullptr) {
        try {
            record_move(*control.journal, file, destination);
        } catch (const std::exception& error) {
            undo_unrecorded_move(file, destination, error.what(), moved);
        }
    }
    return destination;
}

template <class Range, class PathOf>
MoveResult move_all(const Range& items, const Path& base_folder, const MoveControl& control, PathOf path_of) {
    std::int64_t total = 0;
    for (const auto& item : items) {
        total += size_or_zero(path_of(item));
    }
    MoveResult result;
    for (const auto& item : items) {
        if (stop_requested(control)) {
            throw MoveStopped("The moves were stopped before " + path_of(item), result.moved_count);
        }
        const Path destination = move_and_record(path_of(item), base_folder, control, result.moved_count);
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

MoveResult move_files(const PathList& files, const Path& base_folder, const MoveControl& control) {
    return move_all(files, base_folder, control, [](const Path& file) -> const Path& { return file; });
}

MoveResult move_review_files(const std::vector<ReviewPair>& pairs, const Path& base_folder,
                             const MoveControl& control) {
    // Made even for an empty list: the caller shows this folder to the user.
    try {
        make_folders(base_folder);
    } catch (const std::exception& error) {
        throw MoveError(error.what(), 0);
    }
    return move_all(pairs, base_folder, control, [](const ReviewPair& pair) -> const Path& { return pair.first; });
}

}  // namespace pairwick
