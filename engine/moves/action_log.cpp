#include <fcntl.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "moves/log_files.h"
#include "moves/sys_calls.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

[[noreturn]] void throw_log_error(int error, const Path& log_path) {
    throw std::system_error(error, std::generic_category(), "Cannot write the log " + log_path);
}

}  // namespace

void write_logs(const OrderedMap<DuplicateGroup>& dup_groups, const OrderedMap<ReviewGroup>& review_groups,
                const std::vector<std::string>& errors, const Path& log_path) {
    const std::string text = detail::action_log_text(dup_groups, review_groups, errors);

    // O_TRUNC: an earlier log of the same name is replaced from its start, not overlaid.
    const int fd = sys::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw_log_error(errno, log_path);
    }
    // What reached the file before a failure stays in it.
    if (const int error = detail::write_fully(fd, text); error != 0) {
        sys::close(fd);
        throw_log_error(error, log_path);
    }
    // A delayed write error can surface only here. Don't retry close in case of EINTR.
    if (sys::close(fd) != 0) {
        throw_log_error(errno, log_path);
    }
}

}  // namespace pairwick
