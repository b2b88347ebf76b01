/*
 * Tests by permission and file type whether a report could be put in place later, without creating
 * or changing anything.
 */
#include "report_file.h"

#include "photo_tool_v16.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pairwick::scan_tool {

namespace {

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

void check_can_replace(const std::string& file) {
    const std::string folder = split_path(file).folder;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw_errno("cannot write a report into " + folder);
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // The stat call succeeded and so left no error code; throw_errno reads errno, hence it is
        // set by hand.
        errno = EISDIR;
        throw_errno("cannot write report " + file);
    }
}

}  // namespace pairwick::scan_tool
