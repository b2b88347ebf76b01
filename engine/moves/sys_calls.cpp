/*
 * Passes each file operation to the kernel after giving an installed fault hook the chance to act,
 * shorten the transfer or fail it. All wrappers go through injected_failure, which reads one
 * process-wide hook pointer; ScopedFaultHook sets that pointer and clears it again. An injected
 * failure looks like a real one to callers: -1 with errno set.
 */
#include "moves/sys_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

namespace pairwick::sys {

namespace {

// Null outside tests, so the cost of the layer is one relaxed load per call.
std::atomic<const FaultHook*> active_hook{nullptr};

// True when the hook failed the call; errno is set then. `size` comes back lowered when the hook says so.
bool injected_failure(Call call, const char* path, std::size_t& size) {
    // Acquire pairs with the release store in ScopedFaultHook, so a thread that sees the pointer
    // also sees the finished hook behind it.
    const FaultHook* hook = active_hook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        return false;
    }
    CallInfo info{call, path, size};
    const int error = (*hook)(info);
    if (error != 0) {
        errno = error;
        return true;
    }
    // If a hook lowers a 4096-byte write to 100, the kernel is asked for 100 and the caller sees a
    // short write, so callers must loop on the returned count.
    size = info.size;
    return false;
}

// For calls without a byte count: the hook sees size 0, and a change to it is dropped.
bool injected_failure(Call call, const char* path = nullptr) {
    std::size_t unused = 0;
    return injected_failure(call, path, unused);
}

}  // namespace

ScopedFaultHook::ScopedFaultHook(FaultHook hook) : hook_(std::move(hook)) {
    // The pointer aims into this object, which is why the class cannot be copied.
    active_hook.store(&hook_, std::memory_order_release);
}

ScopedFaultHook::~ScopedFaultHook() {
    // Cleared before hook_ is destroyed, as members outlive the destructor body. Nothing here
    // waits for a hook still running on another thread, so such calls must be over first.
    active_hook.store(nullptr, std::memory_order_release);
}

int open(const char* path, int flags, mode_t mode) {
    if (injected_failure(Call::open, path)) {
        return -1;
    }
    return ::open(path, flags, mode);
}

ssize_t read(int fd, void* buffer, std::size_t size) {
    if (injected_failure(Call::read, nullptr, size)) {
        return -1;
    }
    return ::read(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, std::size_t size) {
    if (injected_failure(Call::write, nullptr, size)) {
        return -1;
    }
    return ::write(fd, buffer, size);
}

ssize_t copy_file_range(int in, int out, std::size_t size) {
    if (injected_failure(Call::copy_range, nullptr, size)) {
        return -1;
    }
    // Null offsets make both descriptors use and advance their own positions, so repeated calls
    // carry on where the last one stopped. A result of 0 means the end of the input.
    return ::copy_file_range(in, nullptr, out, nullptr, size, 0);
}

int fsync(int fd) {
    if (injected_failure(Call::fsync)) {
        return -1;
    }
    return ::fsync(fd);
}

// Reported to the hook as Call::fsync, so a test that fails one fails both.
int fdatasync(int fd) {
    if (injected_failure(Call::fsync)) {
        return -1;
    }
    return ::fdatasync(fd);
}

// After -1 the descriptor is gone all the same: closing it again could hit an unrelated file that
// has since been given the same number.
int close(int fd) {
    if (injected_failure(Call::close)) {
        // A failed close still releases the descriptor on Linux; so must an injected one.
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}

int fstat(int fd, struct stat* info) {
    if (injected_failure(Call::stat)) {
        return -1;
    }
    return ::fstat(fd, info);
}

int lstat(const char* path, struct stat* info) {
    if (injected_failure(Call::stat, path)) {
        return -1;
    }
    return ::lstat(path, info);
}

int stat(const char* path, struct stat* info) {
    if (injected_failure(Call::stat, path)) {
        return -1;
    }
    return ::stat(path, info);
}

int mkdir(const char* path, mode_t mode) {
    if (injected_failure(Call::mkdir, path)) {
        return -1;
    }
    return ::mkdir(path, mode);
}

int rename_noreplace(const char* from, const char* to) {
    if (injected_failure(Call::rename, to)) {
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Unlike rename_noreplace, this atomically replaces an existing `to`, yet a hook sees Call::rename
// for both.
int rename(const char* from, const char* to) {
    if (injected_failure(Call::rename, to)) {
        return -1;
    }
    return ::rename(from, to);
}

int link(const char* from, const char* to) {
    if (injected_failure(Call::link, to)) {
        return -1;
    }
    return ::link(from, to);
}

int link_open_file(int fd, const char* to) {
    if (injected_failure(Call::link, to)) {
        return -1;
    }
    // Through /proc, because linking by descriptor (AT_EMPTY_PATH) needs a capability we may lack.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link; without AT_SYMLINK_FOLLOW the call would try to
    // link that entry instead of the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int unlink(const char* path) {
    if (injected_failure(Call::unlink, path)) {
        return -1;
    }
    return ::unlink(path);
}

int fchmod(int fd, mode_t mode) {
    if (injected_failure(Call::set_attributes)) {
        return -1;
    }
    return ::fchmod(fd, mode);
}

int futimens(int fd, const struct timespec times[2]) {
    if (injected_failure(Call::set_attributes)) {
        return -1;
    }
    return ::futimens(fd, times);
}

int reserve_space(int fd, off_t size) {
    if (injected_failure(Call::allocate)) {
        return -1;
    }
    // `size` must be above zero, since fallocate rejects 0 with EINVAL.
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
}

int openat(int dir, const char* name, int flags, mode_t mode, const char* shown) {
    if (injected_failure(Call::open, shown)) {
        return -1;
    }
    return ::openat(dir, name, flags, mode);
}

int fstatat(int dir, const char* name, struct stat* info, const char* shown) {
    if (injected_failure(Call::stat, shown)) {
        return -1;
    }
    // With AT_SYMLINK_NOFOLLOW a dangling link still succeeds, which entry_exists relies on to
    // count it as a taken name.
    return ::fstatat(dir, name, info, AT_SYMLINK_NOFOLLOW);
}

int mkdirat(int dir, const char* name, mode_t mode, const char* shown) {
    if (injected_failure(Call::mkdir, shown)) {
        return -1;
    }
    return ::mkdirat(dir, name, mode);
}

int renameat_noreplace(int from_dir, const char* from, int to_dir, const char* to, const char* shown) {
    if (injected_failure(Call::rename, shown)) {
        return -1;
    }
    // Fails with EXDEV when the folders lie on different file systems, which move_to_free_name
    // takes as its cue to copy.
    return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, const char* shown) {
    if (injected_failure(Call::link, shown)) {
        return -1;
    }
    // With flags 0 a symbolic link at `from` is linked itself, not its target.
    return ::linkat(from_dir, from, to_dir, to, 0);
}

int link_open_file_at(int fd, int dir, const char* to, const char* shown) {
    if (injected_failure(Call::link, shown)) {
        return -1;
    }
    // Through /proc, because linking by descriptor (AT_EMPTY_PATH) needs a capability we may lack.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, to, AT_SYMLINK_FOLLOW);
}

int unlinkat(int dir, const char* name, const char* shown) {
    if (injected_failure(Call::unlink, shown)) {
        return -1;
    }
    // Flags 0 removes files and links but refuses folders.
    return ::unlinkat(dir, name, 0);
}

}  // namespace pairwick::sys
