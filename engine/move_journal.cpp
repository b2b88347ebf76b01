#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "log_files.h"
#include "photo_tool_v16.h"
#include "sys_calls.h"

namespace pairwick {

namespace {

// Each record is written before the next file moves, so a process that dies, however it dies, leaves
// every move on record. Syncing each record as well would cost a disk flush per file (3.7 ms on our
// test machine, against 10 us for the rename itself); so the records reach the platter at least this
// often, and always at the end.
constexpr std::int64_t SYNC_INTERVAL_MS = 100;

// Room kept for each record beyond its two paths: the labels, and a destination path that is longer
// than its source by the category folder and a collision number.
constexpr std::int64_t RECORD_MARGIN_BYTES = 256;
constexpr std::int64_t CLOSING_BYTES = 4096;

constexpr std::string_view HEADING = "===== MOVED FILES =====\n\n";

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void throw_journal_error(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// "log_x.txt" -> "log_x_2.txt"; the number goes before the extension of the file name.
Path numbered_name(const Path& log_path, std::int64_t n) {
    const std::size_t slash = log_path.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = log_path.rfind('.');
    if (dot == std::string::npos || dot <= name_start) {
        dot = log_path.size();
    }
    return log_path.substr(0, dot) + "_" + std::to_string(n) + log_path.substr(dot);
}

void create_log(MoveJournal& journal, const Path& log_path, LogNaming naming) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (naming == LogNaming::next_free ? O_EXCL : O_TRUNC);
    for (std::int64_t n = 0;; ++n) {
        journal.path = n == 0 ? log_path : numbered_name(log_path, n);
        journal.fd = sys::open(journal.path.c_str(), flags, 0666);
        if (journal.fd >= 0) {
            return;
        }
        if (errno != EEXIST || naming != LogNaming::next_free) {
            throw_journal_error(errno, "Cannot create the action log " + journal.path);
        }
    }
}

std::int64_t reserve_estimate(const PathList& to_move) {
    std::int64_t bytes = static_cast<std::int64_t>(HEADING.size()) + CLOSING_BYTES;
    for (const Path& path : to_move) {
        bytes += 2 * static_cast<std::int64_t>(path.size()) + RECORD_MARGIN_BYTES;
    }
    return bytes;
}

// Disk space set aside now, so that a disk that fills up during the moves cannot cost us the record.
void reserve_room(const MoveJournal& journal, const PathList& to_move) {
    if (sys::reserve_space(journal.fd, static_cast<off_t>(reserve_estimate(to_move))) == 0) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR) {
        throw_journal_error(errno, "No room for the action log " + journal.path);
    }
}

void sync_records(MoveJournal& journal) {
    if (sys::fdatasync(journal.fd) != 0) {
        throw_journal_error(errno, "Cannot write the action log " + journal.path);
    }
    journal.synced_at_ms = steady_ms();
}

void close_journal(MoveJournal& journal) noexcept {
    if (journal.fd >= 0) {
        sys::close(journal.fd);
        journal.fd = -1;
    }
}

}  // namespace

MoveJournal::MoveJournal(MoveJournal&& other) noexcept
    : path(std::move(other.path)),
      fd(std::exchange(other.fd, -1)),
      recorded(other.recorded),
      synced_at_ms(other.synced_at_ms) {}

MoveJournal& MoveJournal::operator=(MoveJournal&& other) noexcept {
    if (this != &other) {
        close_journal(*this);
        path = std::move(other.path);
        fd = std::exchange(other.fd, -1);
        recorded = other.recorded;
        synced_at_ms = other.synced_at_ms;
    }
    return *this;
}

MoveJournal::~MoveJournal() {
    close_journal(*this);
}

MoveJournal open_move_journal(const Path& log_path, LogNaming naming, const PathList& to_move) {
    MoveJournal journal;
    create_log(journal, log_path, naming);
    try {
        reserve_room(journal, to_move);
        if (const int error = detail::write_fully(journal.fd, HEADING); error != 0) {
            throw_journal_error(error, "Cannot write the action log " + journal.path);
        }
        sync_records(journal);
        if (const int error = detail::sync_folder(detail::folder_of(journal.path)); error != 0) {
            throw_journal_error(error, "Cannot write the action log " + journal.path);
        }
    } catch (...) {
        // Nothing has moved yet: a log that cannot hold the record is removed, not left half-made.
        close_journal(journal);
        sys::unlink(journal.path.c_str());
        throw;
    }
    return journal;
}

void record_move(MoveJournal& journal, const Path& from, const Path& to) {
    const std::string record = "Moved: " + from + "\nTo: " + to + "\n\n";
    if (const int error = detail::write_fully(journal.fd, record); error != 0) {
        throw_journal_error(error, "Cannot record the move of " + from + " in the action log " + journal.path);
    }
    ++journal.recorded;
    if (steady_ms() - journal.synced_at_ms >= SYNC_INTERVAL_MS) {
        sync_records(journal);
    }
}

void complete_move_journal(MoveJournal& journal, const OrderedMap<DuplicateGroup>& dup_groups,
                           const OrderedMap<ReviewGroup>& review_groups, const std::vector<std::string>& errors) {
    // The records go to the disk first: if the full log cannot replace them, they are the log.
    sync_records(journal);
    detail::replace_file_atomically(journal.path, detail::action_log_text(dup_groups, review_groups, errors));
    close_journal(journal);
}

void close_unfinished_move_journal(MoveJournal& journal, const std::string& reason) noexcept {
    if (journal.fd < 0) {
        return;
    }
    try {
        const std::string closing = "===== NOT FINISHED =====\n\n" + std::to_string(journal.recorded) +
                                    " files moved, then: " + reason + "\n";
        detail::write_fully(journal.fd, closing);
    } catch (...) {
        // Out of memory for the closing words: the records above them still stand.
    }
    sys::fdatasync(journal.fd);
    close_journal(journal);
}

}  // namespace pairwick
