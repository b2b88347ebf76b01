#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "photo_tool_v16.h"

namespace pairwick {

namespace {

// Paths are appended as the file system gave them: bytes, unquoted, not re-encoded.
void append_line(std::string& text, std::string_view line = {}) {
    text.append(line);
    text.push_back('\n');
}

void append_duplicate_groups(std::string& text, const OrderedMap<DuplicateGroup>& groups) {
    append_line(text, "===== DUPLICATE GROUPS =====");
    append_line(text);
    int number = 0;
    for (const auto& [key, group] : groups) {
        append_line(text, "--- GROUP " + std::to_string(++number) + " ---");
        append_line(text, "Kept:");
        append_line(text, group.master);
        append_line(text, "Moved:");
        for (const Path& path : group.moved) {
            append_line(text, "- " + path);
        }
        append_line(text);
    }
}

void append_review_groups(std::string& text, const OrderedMap<ReviewGroup>& groups) {
    append_line(text);
    append_line(text, "===== REVIEW GROUPS =====");
    append_line(text);
    int number = 0;
    for (const auto& [key, group] : groups) {
        append_line(text, "--- GROUP " + std::to_string(++number) + " ---");
        append_line(text, "Reference:");
        append_line(text, group.reference);
        append_line(text, "Candidates:");
        for (const Path& path : group.candidates) {
            append_line(text, "- " + path);
        }
        append_line(text);
    }
}

void append_errors(std::string& text, const std::vector<std::string>& errors) {
    if (errors.empty()) {
        return;
    }
    append_line(text);
    append_line(text, "===== ERRORS =====");
    append_line(text);
    for (const std::string& line : errors) {
        append_line(text, line);
    }
}

[[noreturn]] void throw_log_error(int error, const Path& log_path) {
    throw std::system_error(error, std::generic_category(), "Cannot write the log " + log_path);
}

// Writes everything or throws; what reached the file before a failure stays in it.
void write_all(int fd, const std::string& text, const Path& log_path) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            ::close(fd);
            throw_log_error(error, log_path);
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

void write_logs(const OrderedMap<DuplicateGroup>& dup_groups, const OrderedMap<ReviewGroup>& review_groups,
                const std::vector<std::string>& errors, const Path& log_path) {
    std::string text;
    append_duplicate_groups(text, dup_groups);
    append_review_groups(text, review_groups);
    append_errors(text, errors);

    // O_TRUNC: an earlier log of the same name is replaced from its start, not overlaid.
    int fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw_log_error(errno, log_path);
    }
    write_all(fd, text, log_path);
    // A delayed write error can surface only here. Don't retry close in case of EINTR.
    if (::close(fd) != 0) {
        throw_log_error(errno, log_path);
    }
}

}  // namespace pairwick
