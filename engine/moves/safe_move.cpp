#include "moves/safe_move.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "moves/sys_calls.h"

namespace pairwick::detail {

namespace {

// For file systems whose rename cannot refuse to replace: a hard link fails with EEXIST instead.
int link_then_unlink(const Place& from, const OpenFolder& to, const std::string& name, const Path& shown) {
    if (sys::linkat(from.dir, from.name.c_str(), to.fd, name.c_str(), shown.c_str()) != 0) {
        return errno;
    }
    // For a moment the file has both names, so an interruption here leaves it reachable under
    // either.
    if (sys::unlinkat(from.dir, from.name.c_str(), from.shown.c_str()) != 0) {
        // Saved first, because the clean-up call may overwrite errno.
        const int error = errno;
        sys::unlinkat(to.fd, name.c_str(), shown.c_str());  // keep one name, the original one
        return error;
    }
    return 0;
}

}  // namespace

int rename_without_replacing(const Place& from, const OpenFolder& to, const std::string& name, const Path& shown) {
    if (sys::renameat_noreplace(from.dir, from.name.c_str(), to.fd, name.c_str(), shown.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return error;
    }
    const int link_error = link_then_unlink(from, to, name, shown);
    // A file system with neither (exFAT or FAT through FUSE, as camera cards are mounted) takes the way
    // a move to another disk takes: a copy to a new name, checked, before the original goes.
    return link_error == EPERM || link_error == EOPNOTSUPP ? EXDEV : link_error;
}

[[noreturn]] void throw_move_error(int error, const Path& source, const Path& destination) {
    throw std::system_error(error, std::generic_category(), "Cannot move " + source + " to " + destination);
}

bool entry_exists(int dir, const std::string& name, const Path& shown) {
    struct stat info {};
    if (sys::fstatat(dir, name.c_str(), &info, shown.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    throw std::system_error(errno, std::generic_category(), "Cannot check " + shown);
}

// If names 0 and 1 are taken, neither is announced and 2 is intended. Should another program take
// 2 before the rename, 2 is withdrawn and 3 is tried. `copied` is written only when a copy starts,
// so the caller must initialise it.
Path move_to_free_name(const Place& from, const OpenFolder& to, const NameForAttempt& name_for,
                       const MoveRecorder& recorder, const std::atomic<bool>* keep_going, bool* copied) {
    for (std::int64_t n = 0;; ++n) {
        const std::string name = name_for(n);
        Path shown = join_path(to.shown, name);
        if (entry_exists(to.fd, name, shown)) {
            continue;
        }
        recorder.intend(shown);
        const int error = rename_without_replacing(from, to, name, shown);
        if (error == 0) {
            return shown;
        }
        if (error == EXDEV) {
            if (copied != nullptr) {
                *copied = true;
            }
            // The copy resumes at the same n, whose intent is already recorded.
            return copy_to_free_name(from, to, name_for, n, shown, recorder, keep_going);
        }
        recorder.withdraw(std::string("Not moved: ") + std::strerror(error));
        if (error != EEXIST) {  // EEXIST: taken between our test and the rename
            throw_move_error(error, from.shown, shown);
        }
    }
}

}  // namespace pairwick::detail
