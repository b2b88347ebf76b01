// Moving a regular file to another file system: copy, check, name, and only then delete the source.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "fingerprints/fingerprint_store.h"
#include "moves/log_files.h"
#include "moves/safe_move.h"
#include "moves/sys_calls.h"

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
    if (const int error = write_fully(fd, std::string_view(data, size)); error != 0) {
        throw_move_error(error, source, destination);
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
        // The source grew or shrank while it was read: it is not the file that was checked.
        throw SourceChanged(source + " changed while it was being copied; it was not moved");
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

// The source's name goes only while it still names the file that was copied, unchanged: a file put in
// its place meanwhile is not ours to delete, and a write to it during the copy would be lost with it.
void remove_source(const Place& from, const struct stat& copied, const Path& destination) {
    struct stat now {};
    if (sys::fstatat(from.dir, from.name.c_str(), &now, from.shown.c_str()) != 0) {
        throw_move_error(errno, from.shown, destination);
    }
    if (now.st_dev != copied.st_dev || now.st_ino != copied.st_ino) {
        throw SourceChanged(from.shown + " was replaced while it was being copied; it was not moved");
    }
    if (now.st_size != copied.st_size || now.st_mtim.tv_sec != copied.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != copied.st_mtim.tv_nsec || now.st_ctim.tv_sec != copied.st_ctim.tv_sec ||
        now.st_ctim.tv_nsec != copied.st_ctim.tv_nsec) {
        throw SourceChanged(from.shown + " changed while it was being copied; it was not moved");
    }
    if (sys::unlinkat(from.dir, from.name.c_str(), from.shown.c_str()) != 0) {
        throw_move_error(errno, from.shown, destination);
    }
}

bool unnamed_files_can_be_linked() {
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable;
}

// Keeps exactly one intent on record: the name this attempt is about to take.
struct Intent {
    const MoveRecorder& recorder;
    Path announced;
    void about_to_take(const Path& shown) {
        if (shown != announced) {
            recorder.withdraw("Not moved: the name was taken");
            recorder.intend(shown);
            announced = shown;
        }
    }
};

// Links the finished unnamed copy under the first free name from `n` on; returns the name.
std::string link_to_free_name(int fd, const Place& from, const OpenFolder& to, const NameForAttempt& name_for,
                              std::int64_t n, Intent& intent) {
    for (;; ++n) {
        std::string name = name_for(n);
        const Path shown = join_path(to.shown, name);
        if (entry_exists(to.fd, name, shown)) {
            continue;
        }
        intent.about_to_take(shown);
        if (sys::link_open_file_at(fd, to.fd, name.c_str(), shown.c_str()) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            throw_move_error(errno, from.shown, shown);
        }
    }
}

// Finishes the move once the copy has its name: on any failure the name goes again, so the source is
// the one copy left.
Path keep_copy_drop_source(const Place& from, const struct stat& copied, const OpenFolder& to,
                           const std::string& name) {
    Path destination = join_path(to.shown, name);
    try {
        // The new name must be on the disk before the old one goes, or a power cut could lose both.
        if (sys::fsync(to.fd) != 0 && errno != EINVAL) {
            throw_move_error(errno, from.shown, destination);
        }
        remove_source(from, copied, destination);
    } catch (...) {
        sys::unlinkat(to.fd, name.c_str(), destination.c_str());
        throw;
    }
    return destination;
}

// O_TMPFILE: the copy has no name until it is complete, so a process killed at any moment leaves
// nothing behind. Nothing when the file system cannot make unnamed files.
std::optional<Path> copy_unnamed(int in, const struct stat& info, const Place& from, const OpenFolder& to,
                                 const NameForAttempt& name_for, std::int64_t n, Intent& intent,
                                 const std::atomic<bool>* keep_going) {
    const Path first = intent.announced;
    FileHandle out(sys::openat(to.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600, first.c_str()));
    if (out.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return std::nullopt;
        }
        throw_move_error(errno, from.shown, first);
    }
    copy_data(in, out.fd, keep_going, from.shown, first);
    finish_contents(out.fd, info, from.shown, first);
    const std::string name = link_to_free_name(out.fd, from, to, name_for, n, intent);
    out.close_quietly();  // synced above, so close has nothing left to report
    return keep_copy_drop_source(from, info, to, name);
}

// Where unnamed files are not possible: O_EXCL makes the creation itself the test for a free name, and
// any failure removes the copy again.
Path copy_named(int in, const struct stat& info, const Place& from, const OpenFolder& to,
                const NameForAttempt& name_for, std::int64_t n, Intent& intent,
                const std::atomic<bool>* keep_going) {
    for (;; ++n) {
        const std::string name = name_for(n);
        const Path candidate = join_path(to.shown, name);
        if (entry_exists(to.fd, name, candidate)) {
            continue;
        }
        intent.about_to_take(candidate);
        FileHandle out(sys::openat(to.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600,
                                   candidate.c_str()));
        if (out.fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw_move_error(errno, from.shown, candidate);
        }
        try {
            copy_data(in, out.fd, keep_going, from.shown, candidate);
            finish_contents(out.fd, info, from.shown, candidate);
            if (const int error = out.close_checked(); error != 0) {
                throw_move_error(error, from.shown, candidate);
            }
        } catch (...) {
            out.close_quietly();
            sys::unlinkat(to.fd, name.c_str(), candidate.c_str());
            throw;
        }
        return keep_copy_drop_source(from, info, to, name);
    }
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t read_up_to(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = sys::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

bool is_start_of(int part_dir, const std::string& part_name, int whole_dir, const std::string& whole_name) {
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const FileHandle part(sys::openat(part_dir, part_name.c_str(), flags, 0, part_name.c_str()));
    const FileHandle whole(sys::openat(whole_dir, whole_name.c_str(), flags, 0, whole_name.c_str()));
    struct stat part_info {};
    struct stat whole_info {};
    if (part.fd < 0 || whole.fd < 0 || sys::fstat(part.fd, &part_info) != 0 ||
        sys::fstat(whole.fd, &whole_info) != 0 || !S_ISREG(part_info.st_mode) || !S_ISREG(whole_info.st_mode) ||
        part_info.st_size > whole_info.st_size ||
        (part_info.st_dev == whole_info.st_dev && part_info.st_ino == whole_info.st_ino)) {
        return false;
    }
    std::vector<char> part_bytes(READ_CHUNK_BYTES);
    std::vector<char> whole_bytes(READ_CHUNK_BYTES);
    for (;;) {
        const ssize_t got = read_up_to(part.fd, part_bytes.data(), part_bytes.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        const auto size = static_cast<std::size_t>(got);
        if (read_up_to(whole.fd, whole_bytes.data(), size) != got ||
            std::memcmp(part_bytes.data(), whole_bytes.data(), size) != 0) {
            return false;
        }
    }
}

Path copy_to_free_name(const Place& from, const OpenFolder& to, const NameForAttempt& name_for,
                       std::int64_t first_attempt, const Path& announced, const MoveRecorder& recorder,
                       const std::atomic<bool>* keep_going) {
    Intent intent{recorder, announced};
    try {
        struct stat info {};
        const FileHandle in(sys::openat(from.dir, from.name.c_str(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0, from.shown.c_str()));
        check_regular_source(in, info, from.shown);
        if (from.checked && !identity_of(info).unchanged_since(*from.checked)) {
            throw SourceChanged(from.shown + " was replaced or changed since it was checked; it was not moved");
        }
        if (unnamed_files_can_be_linked()) {
            if (std::optional<Path> moved =
                    copy_unnamed(in.fd, info, from, to, name_for, first_attempt, intent, keep_going)) {
                return *moved;
            }
        }
        return copy_named(in.fd, info, from, to, name_for, first_attempt, intent, keep_going);
    } catch (const std::exception& error) {
        recorder.withdraw(std::string("Not moved: ") + error.what());
        throw;
    }
}

}  // namespace pairwick::detail
