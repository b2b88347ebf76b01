#include "safe_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "sys_calls.h"

namespace pairwick::detail {

namespace {

// For file systems whose rename cannot refuse to replace: a hard link fails with EEXIST instead.
int link_then_unlink(const Path& source, const Path& destination) {
    if (sys::link(source.c_str(), destination.c_str()) != 0) {
        return errno;
    }
    if (sys::unlink(source.c_str()) != 0) {
        const int error = errno;
        sys::unlink(destination.c_str());  // keep one name, the original one
        return error;
    }
    return 0;
}

// 0, or the errno of a rename that refuses to replace an existing entry.
int rename_without_replacing(const Path& source, const Path& destination) {
    if (sys::rename_noreplace(source.c_str(), destination.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        return link_then_unlink(source, destination);
    }
    return error;
}

bool is_symbolic_link(const Path& path) {
    struct stat info {};
    if (sys::lstat(path.c_str(), &info) != 0) {
        throw_move_error(errno, path, path);
    }
    return S_ISLNK(info.st_mode);
}

// A symbolic link travels as a link: copying its target's data would change what the user has. False
// when the name is taken.
bool relink_across(const Path& source, const Path& destination) {
    std::vector<char> target(4096);
    const ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
        throw_move_error(length < 0 ? errno : ENAMETOOLONG, source, destination);
    }
    const Path text(target.data(), static_cast<std::size_t>(length));
    if (::symlink(text.c_str(), destination.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw_move_error(errno, source, destination);
    }
    if (sys::unlink(source.c_str()) != 0) {
        const int error = errno;
        sys::unlink(destination.c_str());
        throw_move_error(error, source, destination);
    }
    return true;
}

}  // namespace

[[noreturn]] void throw_move_error(int error, const Path& source, const Path& destination) {
    throw std::system_error(error, std::generic_category(), "Cannot move " + source + " to " + destination);
}

bool entry_exists(const Path& path) {
    struct stat info {};
    if (sys::lstat(path.c_str(), &info) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throw std::system_error(errno, std::generic_category(), "Cannot check " + path);
}

Path move_to_free_name(const Path& source, const NameForAttempt& name_for, const std::atomic<bool>* keep_going) {
    for (std::int64_t n = 0;; ++n) {
        Path candidate = name_for(n);
        if (entry_exists(candidate)) {
            continue;
        }
        const int error = rename_without_replacing(source, candidate);
        if (error == 0) {
            return candidate;
        }
        if (error == EEXIST) {
            continue;  // taken between our test and the rename
        }
        if (error != EXDEV) {
            throw_move_error(error, source, candidate);
        }
        if (!is_symbolic_link(source)) {
            return copy_to_free_name(source, name_for, n, keep_going);
        }
        if (relink_across(source, candidate)) {
            return candidate;
        }
    }
}

void move_back(const Path& moved, const Path& original) {
    // Only the original name will do: a numbered one would be a move the user never asked for.
    const NameForAttempt only_original = [&](std::int64_t n) -> Path {
        if (n > 0) {
            throw std::system_error(EEXIST, std::generic_category(),
                                    "Cannot move " + moved + " back to " + original);
        }
        return original;
    };
    move_to_free_name(moved, only_original, nullptr);
}

}  // namespace pairwick::detail
