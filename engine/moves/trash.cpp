#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "moves/trash_entry.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace detail {

namespace {

bool same_file(const Path& path, const FileIdentity& identity) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == identity.device &&
           static_cast<std::uint64_t>(info.st_ino) == identity.inode;
}

// The trashes a file of `path`'s disk can go to: the home trash, and the two a mount's top folder may
// hold ($topdir/.Trash/$uid and $topdir/.Trash-$uid).
std::vector<Path> trash_folders_for(const Path& path) {
    std::vector<Path> folders{home_trash_folder()};
    // The file's folder, not the file: it is looked for after it went to the trash.
    std::filesystem::path top = std::filesystem::absolute(path).parent_path();
    struct stat info {};
    if (::stat(top.c_str(), &info) != 0) {
        return folders;
    }
    for (std::filesystem::path up = top.parent_path(); up != top; up = top.parent_path()) {
        struct stat above {};
        if (::stat(up.c_str(), &above) != 0 || above.st_dev != info.st_dev) {
            break;
        }
        top = up;
    }
    const std::string uid = std::to_string(::getuid());
    folders.push_back((top / ".Trash" / uid).string());
    folders.push_back((top / (".Trash-" + uid)).string());
    return folders;
}

}  // namespace

std::string trash_entry_name(const std::string& name, int n) {
    if (n == 1) {
        return name;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0) {
        return name + "." + std::to_string(n);
    }
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

Path home_trash_folder() {
    return join_path(g_get_user_data_dir(), "Trash");
}

std::optional<std::string> trash_unavailable() {
    // GIO keeps the home trash under the user data folder and makes it on demand; if that folder cannot
    // exist there is no trash to send anything to, and we say so before touching a file.
    const char* data_dir = g_get_user_data_dir();
    if (data_dir == nullptr || g_mkdir_with_parents(data_dir, 0700) != 0) {
        return std::string("The recycle bin is not available: the user data folder ") +
               (data_dir != nullptr ? data_dir : "(unknown)") + " cannot be created";
    }
    return std::nullopt;
}

std::optional<std::string> trash_file(const Path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    std::optional<std::string> message;
    if (g_file_trash(file, nullptr, &error) == FALSE) {
        message = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    g_object_unref(file);
    return message;
}

std::optional<Path> find_trash_entry(const Path& path, const FileIdentity& identity) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::vector<Path> trashes = trash_folders_for(path);
    for (const Path& trash : trashes) {
        for (int n = 1;; ++n) {
            const Path candidate = trash + "/files/" + trash_entry_name(name, n);
            struct stat info {};
            if (::lstat(candidate.c_str(), &info) != 0) {
                break;
            }
            if (same_file(candidate, identity)) {
                return candidate;
            }
        }
    }
    // GIO's names are not ours to foresee in every case (a name that starts with a dot, say): read the
    // trash folders whole, once the likely names have missed.
    for (const Path& trash : trashes) {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(trash + "/files", error), end; !error && entry != end;
             entry.increment(error)) {
            if (same_file(entry->path().string(), identity)) {
                return entry->path().string();
            }
        }
    }
    return std::nullopt;
}

Path trash_info_of(const Path& entry) {
    const std::filesystem::path files = std::filesystem::path(entry).parent_path();
    return (files.parent_path() / "info" / (std::filesystem::path(entry).filename().string() + ".trashinfo"))
        .string();
}

}  // namespace detail

std::vector<TrashFailure> stage_for_deletion(const PathList& files) {
    if (std::optional<std::string> missing = detail::trash_unavailable()) {
        throw std::runtime_error(*missing);
    }
    std::vector<TrashFailure> failures;
    for (const Path& file : files) {
        // Lexical only: "missing/../a.jpg" means "a.jpg" even though "missing" does not exist.
        Path normalised = std::filesystem::path(file).lexically_normal().string();
        if (std::optional<std::string> message = detail::trash_file(normalised)) {
            failures.push_back({file, *message});
        }
    }
    return failures;
}

}  // namespace pairwick
