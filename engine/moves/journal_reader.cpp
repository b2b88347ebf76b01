// Reading a journal back for an undo.
#include <fcntl.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "moves/move_journal.h"
#include "moves/sys_calls.h"

namespace pairwick::detail {

namespace {

constexpr std::string_view HEADING = "===== MOVED FILES =====";

std::string read_whole(const Path& path) {
    const int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Cannot read the log " + path);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = sys::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept before the close, which may overwrite errno.
            const int error = errno;
            sys::close(fd);
            throw std::system_error(error, std::generic_category(), "Cannot read the log " + path);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    sys::close(fd);
    return text;
}

// Strips `label` off the front of `line`. `rest` is written only on a match, and it is a view into
// the same text, so it must not outlive it.
bool take(std::string_view line, std::string_view label, std::string_view& rest) {
    if (line.substr(0, label.size()) != label) {
        return false;
    }
    rest = line.substr(label.size());
    return true;
}

// Four numbers in a fixed order with only white space after them: "66 1201 4096 1700000000" parses
// as device 66, inode 1201, size 4096 and that time, while a fifth word makes it fail.
bool parse_identity(std::string_view text, FileIdentity& identity) {
    std::istringstream in{std::string(text)};
    in >> identity.device >> identity.inode >> identity.size >> identity.mtime_ns;
    // Every file a run records has an inode; a record without one was not written by a run, and an
    // identity that matches anything of its size and time would let it take any such file.
    return !in.fail() && (in >> std::ws).eof() && identity.inode != 0 && identity.size >= 0;
}

// Views into `text` without their newlines. A newline at the very end adds no empty line:
// "a\n\nb\n" gives "a", "" and "b". The empty ones matter, since they separate records.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// One record from `lines[at]` on; false when it does not parse. `at` ends past the record's lines.
bool parse_record(const std::vector<std::string_view>& lines, std::size_t& at, JournalRecord& record,
                  bool escaped) {
    // Only an escaped name can fail to decode; in a journal without escaping the text is the path
    // as it stands.
    const auto name = [escaped](std::string_view text, Path& path) {
        if (escaped) {
            return name_from_journal(text, path);
        }
        path = text;
        return true;
    };
    std::string_view rest;
    const std::string_view first = lines[at++];
    if (take(first, "Moving: ", rest)) {
        if (!name(rest, record.from) || at >= lines.size() || !take(lines[at++], "To: ", rest) ||
            !name(rest, record.to)) {
            return false;
        }
    } else if (take(first, "Trashing: ", rest)) {
        record.trash = true;
        if (!name(rest, record.from)) {
            return false;
        }
    } else {
        return false;
    }
    if (at >= lines.size() || !take(lines[at++], "Identity: ", rest) || !parse_identity(rest, record.identity)) {
        return false;
    }
    // The record still counts as read, with neither `done` nor `not_moved` set here, and `at`
    // stays on the blank or heading line for the caller to handle.
    if (at >= lines.size() || lines[at].empty() || lines[at].rfind("=====", 0) == 0) {
        return true;  // the run ended before the outcome was written
    }
    const std::string_view outcome = lines[at++];
    // The outcome carries the device and inode of the moved file. Unless both numbers parse, the
    // whole record is rejected.
    if (!record.trash && take(outcome, "Moved: ", rest)) {
        std::istringstream in{std::string(rest)};
        in >> record.done_device >> record.done_inode;
        record.done = !in.fail();
        return record.done;
    }
    // For a trashed file the outcome line is the only source of `to`; the opening lines give just
    // `from`.
    if (record.trash && take(outcome, "Trashed: ", rest)) {
        record.done = true;
        return name(rest, record.to);
    }
    if (take(outcome, "Not ", rest)) {
        record.not_moved = true;
        return true;
    }
    return false;
}

}  // namespace

// Works in three steps: find the heading, read the header lines, then read records up to the end
// or the closing notice. An unusable header throws, while a record that does not parse only adds
// to `unreadable`.
ReadJournal read_move_journal(const Path& log_path) {
    const std::string text = read_whole(log_path);
    // The journal is the last part of a finished log, and the whole of an unfinished one.
    std::size_t start = text.rfind("\n" + std::string(HEADING) + "\n");
    // The search needs a newline before the heading, so a heading that opens the text is tested
    // separately and gives 0. Otherwise the match is on that newline and 1 steps over it.
    start = start == std::string::npos ? (text.rfind(HEADING, 0) == 0 ? 0 : std::string::npos) : start + 1;
    if (start == std::string::npos) {
        throw std::system_error(EINVAL, std::generic_category(), log_path + " holds no record of moved files");
    }
    // These views point into `text`, so it has to stay alive and unchanged until the records are
    // built.
    const std::vector<std::string_view> lines = lines_of(std::string_view(text).substr(start));
    ReadJournal journal;
    std::size_t at = 1;
    std::string_view rest;
    bool escaped = false;
    // Starts after the heading, and the escaping mark counts only when it stands before the folder
    // line.
    for (; at < lines.size() && !take(lines[at], "Folder: ", rest); ++at) {
        escaped = escaped || lines[at] == "Names: escaped";
    }
    if (at == lines.size() || (escaped && !name_from_journal(rest, journal.folder))) {
        throw std::system_error(EINVAL, std::generic_category(), log_path + " does not name its folder");
    }
    if (!escaped) {
        journal.folder = rest;
    }
    // Logs of earlier versions name the folder as it was typed, a trailing slash included.
    journal.folder = without_trailing_slashes(journal.folder);
    ++at;
    // Protected folders must follow the folder line directly; the first other line ends the list.
    for (; at < lines.size() && take(lines[at], "Protected: ", rest); ++at) {
        Path folder;
        if (!escaped) {
            folder = rest;
        } else if (!name_from_journal(rest, folder)) {
            throw std::system_error(EINVAL, std::generic_category(),
                                    log_path + " names a protected folder it cannot");
        }
        journal.protected_folders.push_back(std::move(folder));
    }
    while (at < lines.size()) {
        if (lines[at].empty()) {
            ++at;
            continue;
        }
        if (lines[at].rfind("===== NOT FINISHED", 0) == 0) {
            break;
        }
        JournalRecord record;
        if (parse_record(lines, at, record, escaped)) {
            journal.records.push_back(std::move(record));
            continue;
        }
        // Counts the damaged record once and skips to a blank line, so its leftover lines are not
        // taken for further records.
        ++journal.unreadable;
        while (at < lines.size() && !lines[at].empty()) {
            ++at;
        }
    }
    return journal;
}

}  // namespace pairwick::detail
