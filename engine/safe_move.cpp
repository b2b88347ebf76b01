#include "safe_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pairwick::detail {

namespace {

[[noreturn]] void throw_move_error(int error, const Path& source, const Path& destination) {
    throw std::system_error(error, std::generic_category(), "Cannot move " + source + " to " + destination);
}

// Closes on every path out of the copy, so that a thrown error never leaks a descriptor.
struct FileHandle {
    int fd = -1;
    explicit FileHandle(int descriptor) : fd(descriptor) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close_quietly(); }
    void close_quietly() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // A delayed write error (NFS, full disk) can surface only here. Don't retry close in case of EINTR:
    // the descriptor is gone either way on Linux.
    int close_checked() {
        int result = ::close(fd);
        fd = -1;
        return result == 0 ? 0 : errno;
    }
};

// For file systems whose rename cannot refuse to replace: a hard link fails with EEXIST instead.
int link_then_unlink(const Path& source, const Path& destination) {
    if (::link(source.c_str(), destination.c_str()) != 0) {
        return errno;
    }
    if (::unlink(source.c_str()) != 0) {
        int error = errno;
        ::unlink(destination.c_str());  // keep one name, the original one
        return error;
    }
    return 0;
}

void write_all(int fd, const char* data, std::size_t size, const Path& source, const Path& destination) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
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
void copy_by_reading(int in, int out, const Path& source, const Path& destination) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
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

void copy_data(int in, int out, const Path& source, const Path& destination) {
    for (;;) {
        ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0) {
            return;
        }
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                copy_by_reading(in, out, source, destination);
                return;
            }
            throw_move_error(errno, source, destination);
        }
    }
}

// Data, permission bits and timestamps, flushed to the disk and checked against the source's size,
// before anyone may delete the source.
void copy_contents(int in, int out, const struct stat& info, const Path& source, const Path& destination) {
    copy_data(in, out, source, destination);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0) {
        throw_move_error(errno, source, destination);
    }
    struct stat copied {};
    if (::fstat(out, &copied) != 0) {
        throw_move_error(errno, source, destination);
    }
    if (copied.st_size != info.st_size) {
        throw std::runtime_error("Cannot move " + source + " to " + destination +
                                 ": the copy's size differs from the source's");
    }
}

// A symbolic link travels as a link: copying its target's data would change what the user has.
bool relink_across(const Path& source, const Path& destination) {
    std::vector<char> target(4096);
    ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
        throw_move_error(length < 0 ? errno : ENAMETOOLONG, source, destination);
    }
    Path text(target.data(), static_cast<std::size_t>(length));
    if (::symlink(text.c_str(), destination.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw_move_error(errno, source, destination);
    }
    if (::unlink(source.c_str()) != 0) {
        int error = errno;
        ::unlink(destination.c_str());
        throw_move_error(error, source, destination);
    }
    return true;
}

// Opened without following links, so the checked file is the one that gets copied.
void check_regular_source(int fd, struct stat& info, const Path& source, const Path& destination) {
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        throw_move_error(errno, source, destination);
    }
    if (!S_ISREG(info.st_mode)) {
        throw_move_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, source, destination);
    }
}

// Across file systems: O_EXCL makes the creation itself the test for a free name. On any failure the
// copy is removed again and the source stays as it was.
bool copy_across(const Path& source, const Path& destination) {
    struct stat link_info {};
    if (::lstat(source.c_str(), &link_info) != 0) {
        throw_move_error(errno, source, destination);
    }
    if (S_ISLNK(link_info.st_mode)) {
        return relink_across(source, destination);
    }
    struct stat info {};
    FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    check_regular_source(in.fd, info, source, destination);
    FileHandle out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw_move_error(errno, source, destination);
    }
    try {
        copy_contents(in.fd, out.fd, info, source, destination);
        if (int error = out.close_checked(); error != 0) {
            throw_move_error(error, source, destination);
        }
        if (::unlink(source.c_str()) != 0) {
            throw_move_error(errno, source, destination);
        }
    } catch (...) {
        out.close_quietly();
        ::unlink(destination.c_str());
        throw;
    }
    return true;
}

}  // namespace

bool move_without_replacing(const Path& source, const Path& destination) {
    int error = 0;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        if (error == EINVAL || error == ENOSYS) {
            error = link_then_unlink(source, destination);
        }
    }
    switch (error) {
        case 0:
            return true;
        case EEXIST:
            return false;
        case EXDEV:
            return copy_across(source, destination);
        default:
            throw_move_error(error, source, destination);
    }
}

}  // namespace pairwick::detail
