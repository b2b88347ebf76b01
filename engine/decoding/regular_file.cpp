/*
 * Opens a path for reading after checking its kind twice, by stat on the path and by fstat on the
 * descriptor. Both checks go through is_regular, and a failure leaves its reason in the caller's
 * string.
 */
#include "decoding/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pairwick::detail {

namespace {

bool is_regular(mode_t mode, std::string& problem) {
    if (S_ISREG(mode)) {
        return true;
    }
    problem = std::string("not a regular file: ") + file_kind_name(mode);
    return false;
}

}  // namespace

const char* file_kind_name(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    // A mode from a successful stat or fstat on a path opened here does not land on this case,
    // since links are followed; one from lstat can.
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    return "not a file";
}

int open_regular_file(const Path& path, std::string& problem) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        problem = std::string("cannot open file: ") + std::strerror(errno);
        return -1;
    }
    if (!is_regular(info.st_mode, problem)) {
        return -1;
    }
    // O_NONBLOCK only matters for what is not a regular file, and O_NOCTTY keeps a terminal from
    // becoming ours; reads from a regular file are unaffected by either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = std::string("cannot open file: ") + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !is_regular(info.st_mode, problem)) {
        // is_regular fills problem when the kind is wrong, so an empty one means fstat failed.
        // That holds only if the caller passed problem in empty. The text is built before close,
        // which may change errno.
        if (problem.empty()) {
            problem = std::string("cannot open file: ") + std::strerror(errno);
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace pairwick::detail
