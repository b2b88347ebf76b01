/*
 * Turns a path below the root into an open folder descriptor by opening one component at a time,
 * each relative to its parent's descriptor. Opened folders stay in `opened_`, keyed by their
 * relative path, with the device and inode they had, and a cached one is looked up again by name
 * before it is reused. The private `walk` does this for both `parent_of` and `make_folder`.
 * Descriptors handed out belong to the walker, so they are valid only until it closes them, and
 * `trim` may run only when none is in use.
 */
#include "moves/tree_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "moves/sys_calls.h"
#include "paths/path_text.h"

namespace pairwick::detail {

namespace {

// Well under the usual limit of 1024 descriptors a process may hold.
constexpr std::size_t MAX_OPEN_FOLDERS = 128;

// O_NOFOLLOW guards only the last component of a path, so these flags keep links out only when the
// name passed to openat is a single component.
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A link refuses O_NOFOLLOW with ELOOP; some kernels give ENOTDIR for a link when O_DIRECTORY is set too.
std::string why_not_walked(int error, const Path& shown, int dir, const std::string& name) {
    // `error` comes in as a parameter because the fstatat below may overwrite errno. The link test
    // goes before the ENOTDIR one, or a link reported as ENOTDIR would be described as not a
    // folder.
    struct stat info {};
    if (error == ELOOP ||
        (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))) {
        return shown + " is a symbolic link";
    }
    if (error == ENOTDIR) {
        return shown + " is not a folder";
    }
    return shown + ": " + std::strerror(error);
}

}  // namespace

TreeWalker::TreeWalker(const Path& root) : root_(root) {
    root_fd_ = sys::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot open the folder " + root);
    }
    struct stat info {};
    if (sys::fstat(root_fd_, &info) == 0) {
        root_held_ = Held{root_fd_, info.st_dev, info.st_ino};
    }
}

TreeWalker::~TreeWalker() {
    for (const auto& [relative, held] : opened_) {
        sys::close(held.fd);
    }
    sys::close(root_fd_);
}

bool TreeWalker::holds(const Path& path) const {
    // The prefix alone is not enough: with root "/p", "/p2/a" starts the same way but has '2'
    // where the separator must be, so it is refused, and "/p/a" is held. The root itself is not.
    if (path.size() <= root_.size() || path.compare(0, root_.size(), root_) != 0) {
        return false;
    }
    return root_.empty() || root_.back() == '/' || path[root_.size()] == '/';
}

// The path below the root with empty and "." components dropped; a ".." would climb out, so it is refused.
std::string TreeWalker::relative_of(const Path& path) const {
    if (path == root_) {
        return {};
    }
    if (!holds(path)) {
        throw WalkError(path + " is not inside " + root_, EXDEV);
    }
    std::string relative;
    std::size_t at = root_.size();
    // With root "/p", "/p//a/./b" gives empty, empty, "a", "." and "b", so the result is "a/b".
    // One folder thus has one cache key, however its path is spelled.
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view part(path.data() + at, end - at);
        if (part == "..") {
            throw WalkError(path + " leaves " + root_ + " through \"..\"", EXDEV);
        }
        if (!part.empty() && part != ".") {
            if (!relative.empty()) {
                relative += '/';
            }
            relative += part;
        }
        at = end + 1;
    }
    return relative;
}

OpenFolder TreeWalker::walk(const std::string& relative, bool create) {
    // The recursion ends here. The root's descriptor is not in `opened_`, so neither `forget` nor
    // `trim` closes it.
    if (relative.empty()) {
        return {root_fd_, root_};
    }
    if (auto found = opened_.find(relative); found != opened_.end()) {
        // A copy, since checking the parents can erase this entry and leave `found` dangling.
        const Held held = found->second;
        // Checking the parents may have closed this one too, when one of them had moved.
        if (still_in_place(relative, held) && opened_.count(relative) != 0) {
            return {held.fd, join_path(root_, relative)};
        }
        forget(relative);
    }
    // The parent first (from the cache when it was walked before), then this one component.
    const OpenFolder parent = walk(folder_of(relative), create);
    const std::string name(name_of(relative));
    const Path shown = join_path(parent.shown, name);
    // EEXIST is accepted because the folder may be there already; if the name is a link or a plain
    // file instead, the openat below refuses it.
    if (create && sys::mkdirat(parent.fd, name.c_str(), 0777, shown.c_str()) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "Cannot create the folder " + shown);
    }
    const int fd = sys::openat(parent.fd, name.c_str(), FOLDER_FLAGS, 0, shown.c_str());
    if (fd < 0) {
        // Saved first, because working out the message makes calls that can change errno.
        const int error = errno;
        throw WalkError(why_not_walked(error, shown, parent.fd, name), error);
    }
    struct stat info {};
    // Asked of the descriptor, not the name, so the recorded device and inode are those of the
    // folder really opened, even if the name has changed hands since.
    if (sys::fstat(fd, &info) != 0) {
        const int error = errno;
        sys::close(fd);
        throw std::system_error(error, std::generic_category(), "Cannot check the folder " + shown);
    }
    opened_.emplace(relative, Held{fd, info.st_dev, info.st_ino});
    return {fd, shown};
}

// One look per folder on the way, each from its (itself checked) parent.
bool TreeWalker::still_in_place(const std::string& relative, const Held& held) {
    const OpenFolder parent = walk(folder_of(relative), false);
    const std::string name(name_of(relative));
    struct stat info {};
    return sys::fstatat(parent.fd, name.c_str(), &info, join_path(parent.shown, name).c_str()) == 0 &&
           S_ISDIR(info.st_mode) && info.st_dev == held.device && info.st_ino == held.inode;
}

// Only compares: unlike `walk`, it neither reopens a moved folder nor changes the cache.
bool TreeWalker::still_stands(const OpenFolder& folder) {
    try {
        const std::string relative = relative_of(folder.shown);
        // Each folder from the root down, looked up by name in the one above it, must still be the
        // folder that was opened there.
        int parent = root_fd_;
        std::size_t at = 0;
        // For "a/b" the first round looks up "a" in the root and the second "b" in the descriptor
        // held for "a".
        while (at < relative.size()) {
            std::size_t end = relative.find('/', at);
            end = end == std::string::npos ? relative.size() : end;
            const auto held = opened_.find(relative.substr(0, end));
            if (held == opened_.end()) {
                return false;  // not walked to: nothing to compare with
            }
            const std::string name = relative.substr(at, end - at);
            struct stat info {};
            if (sys::fstatat(parent, name.c_str(), &info, folder.shown.c_str()) != 0 || !S_ISDIR(info.st_mode) ||
                info.st_dev != held->second.device || info.st_ino != held->second.inode) {
                return false;
            }
            parent = held->second.fd;
            at = end + 1;
        }
        // The cache may have been refilled since `folder` was handed out, so its descriptor must
        // also be the one held now. The root needs no look-up.
        return relative.empty() || parent == folder.fd;
    } catch (const WalkError&) {
        return false;
    }
}

// Closes `relative` and every folder below it, which were reached through it.
void TreeWalker::forget(const std::string& relative) {
    for (auto held = opened_.begin(); held != opened_.end();) {
        const std::string& key = held->first;
        if (key == relative || (!relative.empty() && is_under(key, relative))) {
            sys::close(held->second.fd);
            held = opened_.erase(held);
        } else {
            ++held;
        }
    }
}

// Does nothing below the limit; at it, closes every folder but the root, and later walks open them
// again.
void TreeWalker::trim() {
    if (opened_.size() < MAX_OPEN_FOLDERS) {
        return;
    }
    for (const auto& [relative, held] : opened_) {
        sys::close(held.fd);
    }
    opened_.clear();
}

OpenFolder TreeWalker::parent_of(const Path& path, std::string& name) {
    const std::string relative = relative_of(path);
    name = name_of(relative);
    // Empty when `path` comes down to the root itself, which has no parent to be reached from
    // here.
    if (name.empty()) {
        throw WalkError(path + " names no file", EINVAL);
    }
    return walk(folder_of(relative), false);
}

bool TreeWalker::passes_through(const Path& path, const std::vector<ProtectedFolder>& folders) const {
    const auto is_protected = [&folders](const Held& held) {
        return std::any_of(folders.begin(), folders.end(), [&held](const ProtectedFolder& folder) {
            return folder.device == static_cast<std::uint64_t>(held.device) &&
                   folder.inode == static_cast<std::uint64_t>(held.inode);
        });
    };
    if (folders.empty()) {
        return false;
    }
    if (is_protected(root_held_)) {
        return true;
    }
    const std::string relative = relative_of(path);
    // For "a/b/c.jpg" this tests "a" and then "a/b", never the file's own name. It reads the cache
    // without looking at the disk, so a folder not walked to is passed over.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        const auto held = opened_.find(relative.substr(0, slash));
        if (held != opened_.end() && is_protected(held->second)) {
            return true;
        }
    }
    return false;
}

OpenFolder TreeWalker::make_folder(const Path& folder) {
    return walk(relative_of(folder), true);
}

}  // namespace pairwick::detail
