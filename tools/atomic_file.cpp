#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "log_files.h"

namespace pairwick::scan_tool {

namespace {

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// mkstemp creates the file readable by its owner only; a report should get the usual mode.
void give_default_mode(int fd) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

void check_can_replace(const std::string& file) {
    std::string::size_type slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw_errno("cannot write a report into " + folder);
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        throw_errno("cannot write report " + file);
    }
}

void write_file_atomically(const std::string& file, std::string_view content) {
    // Same folder as the target, so that the rename stays on one file system and is atomic.
    std::string temp_name = file + ".tmp-XXXXXX";
    std::vector<char> temp(temp_name.begin(), temp_name.end());
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw_errno("cannot create " + temp_name);
    }
    temp_name.assign(temp.data());
    try {
        give_default_mode(fd);
        if (const int error = detail::write_fully(fd, content); error != 0) {
            throw std::system_error(error, std::generic_category(), "cannot write " + file);
        }
        if (::fsync(fd) != 0) {
            throw_errno("cannot write " + file);
        }
        // Don't retry close in case of EINTR: the descriptor is gone either way on Linux.
        int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            throw_errno("cannot write " + file);
        }
        if (::rename(temp_name.c_str(), file.c_str()) != 0) {
            throw_errno("cannot replace " + file);
        }
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp_name.c_str());
        throw;
    }
}

}  // namespace pairwick::scan_tool
