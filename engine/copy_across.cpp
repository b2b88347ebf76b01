// Moving a regular file to another file system: copy, check, name, and only then delete the source.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "log_files.h"
#include "safe_move.h"
#include "sys_calls.h"

namespace pairwick::detail {

namespace {

// Large enough to keep a copy at disk speed, small enough that a stop request is seen within a fraction
// of a second even on a slow USB stick.
constexpr std::size_t COPY_CHUNK_BYTES = std::size_t{8} << 20;
constexpr std::size_t READ_CHUNK_BYTES = std::size_t{1} << 20;

// Closes on every path out of the copy, so that a thrown error never leaks a descriptor.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(int descriptor) : fd(descriptor) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close_quietly(); }
    void close_quietly() {
        if (fd >= 0) {
            sys::close(fd);
            fd = -1;
        }
    }
    // A delayed write error (NFS, full disk) can surface only here. Don't retry close in case of EINTR:
    // the descriptor is gone either way on Linux.
    int close_checked() {
        const int result = sys::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }
};

void check_stop(const std::atomic<bool>* keep_going, const Path& source) {
    if (keep_going != nullptr && !keep_going->load()) {
        throw MoveInterrupted("The move of " + source + " was stopped before its copy was complete");
    }
}

void write_all(int fd, const char* data, std::size_t size, const Path& source, const Path& destination) {
    while (size > 0) {
        const ssize_t written = sys::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_move_error(errno, source, destination);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Plain read/write for kernels or file-system pairs that refuse copy_file_range; continues from the
// current offsets of both descriptors.
void copy_by_reading(int in, int out, const std::atomic<bool>* keep_going, const Path& source,
                     const Path& destination) {
    std::vector<char> buffer(READ_CHUNK_BYTES);
    for (;;) {
        check_stop(keep_going, source);
        const ssize_t got = sys::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_move_error(errno, source, destination);
        }
        if (got == 0) {
            return;
        }
        write_all(out, buffer.data(), static_cast<std::size_t>(got), source, destination);
    }
}

void copy_data(int in, int out, const std::atomic<bool>* keep_going, const Path& source, const Path& destination) {
    for (;;) {
        check_stop(keep_going, source);
        const ssize_t copied = sys::copy_file_range(in, out, COPY_CHUNK_BYTES);
        if (copied == 0) {
            return;
        }
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                copy_by_reading(in, out, keep_going, source, destination);
                return;
            }
            throw_move_error(errno, source, destination);
        }
    }
}

// Permission bits and timestamps, flushed to the disk and checked against the source's size, before
// the copy may take a name.
void finish_contents(int out, const struct stat& info, const Path& source, const Path& destination) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (sys::fchmod(out, info.st_mode & 07777) != 0 || sys::futimens(out, times) != 0 || sys::fsync(out) != 0) {
        throw_move_error(errno, source, destination);
    }
    struct stat copied {};
    if (sys::fstat(out, &copied) != 0) {
        throw_move_error(errno, source, destination);
    }
    if (copied.st_size != info.st_size) {
        throw std::runtime_error("Cannot move " + source + " to " + destination +
                                 ": the copy's size differs from the source's");
    }
}

// Opened without following links and without blocking, so a source swapped for a FIFO cannot hang us,
// and the checked file is the one that gets copied.
void check_regular_source(const FileHandle& in, struct stat& info, const Path& source) {
    if (in.fd < 0 || sys::fstat(in.fd, &info) != 0) {
        throw_move_error(errno, source, source);
    }
    if (!S_ISREG(info.st_mode)) {
        throw_move_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, source, source);
    }
}

void remove_source(const Path& source, const Path& destination) {
    if (sys::unlink(source.c_str()) != 0) {
        throw_move_error(errno, source, destination);
    }
}

bool unnamed_files_can_be_linked() {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// Links the finished unnamed copy under the first free name from `n` on.
Path link_to_free_name(int fd, const Path& source, const NameForAttempt& name_for, std::int64_t n) {
    for (;; ++n) {
        Path candidate = name_for(n);
        if (entry_exists(candidate)) {
            continue;
        }
        if (sys::link_open_file(fd, candidate.c_str()) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            throw_move_error(errno, source, candidate);
        }
    }
}

// Finishes the move once the copy has its name: on any failure the name goes again, so the source is
// the one copy left.
Path keep_copy_drop_source(const Path& source, const Path& destination) {
    try {
        // The new name must be on the disk before the old one goes, or a power cut could lose both.
        if (const int error = sync_folder(folder_of(destination)); error != 0) {
            throw_move_error(error, source, destination);
        }
        remove_source(source, destination);
    } catch (...) {
        sys::unlink(destination.c_str());
        throw;
    }
    return destination;
}

// O_TMPFILE: the copy has no name until it is complete, so a process killed at any moment leaves
// nothing behind. Nothing when the file system cannot make unnamed files.
std::optional<Path> copy_unnamed(int in, const struct stat& info, const Path& source,
                                 const NameForAttempt& name_for, std::int64_t n,
                                 const std::atomic<bool>* keep_going) {
    const Path first = name_for(n);
    FileHandle out(sys::open(folder_of(first).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return std::nullopt;
        }
        throw_move_error(errno, source, first);
    }
    copy_data(in, out.fd, keep_going, source, first);
    finish_contents(out.fd, info, source, first);
    const Path destination = link_to_free_name(out.fd, source, name_for, n);
    out.close_quietly();  // synced above, so close has nothing left to report
    return keep_copy_drop_source(source, destination);
}

// Where unnamed files are not possible: O_EXCL makes the creation itself the test for a free name, and
// any failure removes the copy again.
Path copy_named(int in, const struct stat& info, const Path& source, const NameForAttempt& name_for,
                std::int64_t n, const std::atomic<bool>* keep_going) {
    for (;; ++n) {
        const Path candidate = name_for(n);
        if (entry_exists(candidate)) {
            continue;
        }
        FileHandle out(sys::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw_move_error(errno, source, candidate);
        }
        try {
            copy_data(in, out.fd, keep_going, source, candidate);
            finish_contents(out.fd, info, source, candidate);
            if (const int error = out.close_checked(); error != 0) {
                throw_move_error(error, source, candidate);
            }
        } catch (...) {
            out.close_quietly();
            sys::unlink(candidate.c_str());
            throw;
        }
        return keep_copy_drop_source(source, candidate);
    }
}

}  // namespace

Path copy_to_free_name(const Path& source, const NameForAttempt& name_for, std::int64_t first_attempt,
                       const std::atomic<bool>* keep_going) {
    struct stat info {};
    const FileHandle in(sys::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    check_regular_source(in, info, source);
    if (unnamed_files_can_be_linked()) {
        if (std::optional<Path> moved = copy_unnamed(in.fd, info, source, name_for, first_attempt, keep_going)) {
            return *moved;
        }
    }
    return copy_named(in.fd, info, source, name_for, first_attempt, keep_going);
}

}  // namespace pairwick::detail
