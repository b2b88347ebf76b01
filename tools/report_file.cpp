/*
 * Puts a report at a path by one of two routes, chosen by what stands there. A device or pipe is
 * written in place; anything else, a missing path included, is replaced as a whole. The early
 * check and the write share that test, and each repeats it when called.
 */
#include "report_file.h"

#include "photo_tool_v16.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tool_texts.h"

namespace pairwick::scan_tool {

namespace {

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Something that stands at `file`, seen through links, that is neither a regular file nor a folder: a
// device or a pipe, which a rename over it would replace (as root, /dev/null itself).
bool is_special(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

void check_can_replace(const std::string& file) {
    if (is_special(file)) {
        if (::access(file.c_str(), W_OK) != 0) {
            throw_errno(fill(tr("cannot write report %1"), {file}));
        }
        return;
    }
    const std::string folder = split_path(file).folder;
    // Replacing a file changes its folder's entries, so the folder's permissions count here, not
    // the file's own.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw_errno(fill(tr("cannot write a report into %1"), {folder}));
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // The successful stat left no error to report, so one is set for throw_errno to read.
        errno = EISDIR;
        throw_errno(fill(tr("cannot write report %1"), {file}));
    }
}

void write_report(const std::string& file, std::string_view text) {
    if (!is_special(file)) {
        replace_file_atomically(file, text);
        return;
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw_errno(fill(tr("Cannot write %1"), {file}));
    }
    // A pipe may take only part: of 10 bytes with 4 written, the last 6 go round again.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // Saved first because close may change errno; a zero return sets none, hence EIO.
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            errno = error;
            throw_errno(fill(tr("Cannot write %1"), {file}));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

}  // namespace pairwick::scan_tool
