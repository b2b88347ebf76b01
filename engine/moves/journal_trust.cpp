#include "moves/journal_trust.h"

#include <cerrno>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "moves/log_files.h"
#include "moves/trash_entry.h"
#include "paths/path_text.h"

namespace pairwick::detail {

namespace {

namespace fs = std::filesystem;

// lstat does not follow a link in the last component, so a link to a folder fails the S_ISDIR
// test.
bool real_folder_of_user(const Path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The path with trailing slashes and "." components dropped, for comparing names.
Path tidy(const Path& path) {
    return fs::path(path).lexically_normal().string();
}

// A log that could not be written into its folder (a full disk) was written into the user's own state
// folder: a real folder of the user's, which nobody else can plant a file in, holding a file of theirs.
bool in_own_state_folder(const struct stat& holding, const Path& log_path) {
    const std::optional<Path> state = state_folder();
    struct stat folder {};
    struct stat log {};
    return state && real_folder_of_user(*state) && ::lstat(state->c_str(), &folder) == 0 &&
           folder.st_dev == holding.st_dev && folder.st_ino == holding.st_ino &&
           ::lstat(log_path.c_str(), &log) == 0 && S_ISREG(log.st_mode) && log.st_uid == ::getuid();
}

}  // namespace

std::optional<std::string> refused_journal_folder(const Path& folder, const Path& log_path) {
    if (folder.empty() || folder.front() != '/') {
        return "the log does not name an absolute folder (\"" + folder + "\"); nothing was put back";
    }
    struct stat named {};
    if (::stat(folder.c_str(), &named) != 0 || !S_ISDIR(named.st_mode)) {
        return "the log's folder " + folder + " cannot be reached: " + std::strerror(errno) +
               "; nothing was put back";
    }
    std::error_code error;
    const fs::path log_folder = fs::absolute(log_path, error).parent_path();
    struct stat holding {};
    if (error || ::stat(log_folder.c_str(), &holding) != 0) {
        return "the log's own folder cannot be reached: " + (error ? error.message() : std::strerror(errno)) +
               "; nothing was put back";
    }
    // An action writes its log into the folder it acted on, or into the user's state folder when that
    // folder could not take it, and nowhere else: a log anywhere else, or
    // naming a folder above its own ("/", "TREE/..", a link that leads up), is none of its.
    if ((named.st_dev != holding.st_dev || named.st_ino != holding.st_ino) &&
        !in_own_state_folder(holding, log_path)) {
        return "the log does not lie in the folder it names (" + folder +
               "), as every log of an action does, so it may not act there; nothing was put back";
    }
    return std::nullopt;
}

bool in_user_trash(const Path& entry) {
    const Path clean = tidy(entry);
    if (clean != entry || entry.empty() || entry.front() != '/') {
        return false;  // a trash entry is recorded as GIO and we name it: absolute, no "." or ".."
    }
    const Path files = folder_of(entry);
    const std::string name(name_of(entry));
    if (name.empty() || name == "." || name == ".." || name_of(files) != "files") {
        return false;
    }
    const Path trash = folder_of(files);
    const std::string uid = std::to_string(::getuid());
    const std::string trash_name(name_of(trash));
    const bool disk_trash =
        trash_name == ".Trash-" + uid || (trash_name == uid && name_of(folder_of(trash)) == ".Trash");
    const bool own_trash = disk_trash || tidy(home_trash_folder()) == trash;
    return own_trash && real_folder_of_user(trash) && real_folder_of_user(files);
}

}  // namespace pairwick::detail
