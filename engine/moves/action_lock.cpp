/*
 * Keeps two actions from moving files in one folder at once, through an advisory flock held as
 * long as the ActionLock that owns the descriptor. A refusal is told by the text in `refused`,
 * which stays empty when the file system has no locks.
 */
#include "moves/action_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pairwick::detail {

ActionLock::~ActionLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

ActionLock::ActionLock(ActionLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ActionLock& ActionLock::operator=(ActionLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ActionLock ActionLock::take(const Path& folder, std::optional<std::string>& refused) {
    refused.reset();
    // The lock lasts until every duplicate of this descriptor is closed, so O_CLOEXEC keeps a
    // launched program from holding it on.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        refused = "Cannot open " + folder + ": " + std::strerror(errno);
        return {};
    }
    int status = 0;
    do {
        // LOCK_NB fails at once with EWOULDBLOCK when another holds the lock; only an interrupting
        // signal causes a retry.
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        refused = "Another Pairwick action is moving files in " + folder +
                  "; nothing was moved. Try again once it has finished.";
        return {};
    }
    // Any other failure is a file system without locks (some network shares): nothing to guard with.
    return ActionLock(fd);
}

}  // namespace pairwick::detail
