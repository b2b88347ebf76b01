/*
 * Keeps the on-disk record of an action, so that an undo has something to read even if the process
 * dies midway. open_move_journal creates the log and syncs its heading before any file is touched;
 * each file then gets an intent record, followed by its outcome. The journal also keeps the
 * recorded text and the moved pairs in memory, from which complete_move_journal builds the final
 * log. run_journaled runs the steps and chooses between that ending and
 * close_unfinished_move_journal, which leaves the records in place and adds the reason.
 */
#include "moves/move_journal.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "moves/log_files.h"
#include "moves/sys_calls.h"
#include "paths/path_text.h"

namespace pairwick::detail {

namespace {

// Each record is written before its file is touched, so a process that dies, however it dies, leaves
// every move on record. Syncing each record as well would cost a disk flush per file (3.7 ms on our
// test machine, against 10 us for the rename itself); so the records reach the platter at least this
// often, and always at the end.
constexpr std::int64_t SYNC_INTERVAL_MS = 100;

// Room kept for each record beyond its two paths: the labels, the identities, and a destination path
// that is longer than its source by the category folder and a collision number.
constexpr std::int64_t RECORD_MARGIN_BYTES = 320;
// Counted once per journal on top of the records, so that the closing words still have room on a
// disk that has filled up.
constexpr std::int64_t CLOSING_BYTES = 4096;

constexpr std::string_view HEADING = "===== MOVED FILES =====\n\n";
constexpr std::string_view WHERE_HEADING = "===== WHERE EACH FILE WENT =====\n\n";
constexpr std::string_view ARROW = " \u2192 ";

// The steady clock keeps the sync interval right when the system time is changed during a run.
std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void throw_journal_error(int error, const std::string& what) {
    throw JournalError(error, std::generic_category(), what);
}

// "log_x.txt" -> "log_x_2.txt"; the number goes before the extension of the file name.
Path numbered_name(const Path& log_path, std::int64_t n) {
    // A dot counts as the start of an extension only after the first character of the file name.
    // In "/a.b/log" the dot is at 2 and the name starts at 5, so the number goes at the end;
    // ".log" likewise becomes ".log_2".
    const std::size_t name_start = log_path.size() - name_of(log_path).size();
    std::size_t dot = log_path.rfind('.');
    if (dot == std::string::npos || dot <= name_start) {
        dot = log_path.size();
    }
    return log_path.substr(0, dot) + "_" + std::to_string(n) + log_path.substr(dot);
}

// O_EXCL keeps an earlier log from being overwritten. If "log_x.txt" exists, the next try is
// "log_x_1.txt", and journal.path ends up holding the name that was created.
void create_log(MoveJournal& journal, const Path& log_path) {
    for (std::int64_t n = 0;; ++n) {
        journal.path = n == 0 ? log_path : numbered_name(log_path, n);
        journal.fd = sys::open(journal.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (journal.fd >= 0) {
            return;
        }
        if (errno != EEXIST) {
            throw_journal_error(errno, "Cannot create the action log " + journal.path);
        }
    }
}

// Records carry absolute names so that they still mean the same file when read from another
// working folder. A relative name stays as it is when the working folder is unknown.
Path absolute_name(const MoveJournal& journal, const Path& path) {
    return path.empty() || path.front() == '/' || journal.working_folder.empty()
               ? path
               : join_path(journal.working_folder, path);
}

// Disk space set aside now, so that a disk that fills up during the moves cannot cost us the record.
void reserve_room(const MoveJournal& journal, const std::vector<Path>& to_move) {
    std::int64_t bytes = static_cast<std::int64_t>(HEADING.size()) + CLOSING_BYTES;
    for (const Path& path : to_move) {
        const auto named = static_cast<std::int64_t>(absolute_name(journal, path).size());
        // A record can hold a source and a destination, and escaping can double each. A 50-byte
        // path therefore sets aside 4 * 50 + 320 = 520 bytes.
        bytes += 4 * named + RECORD_MARGIN_BYTES;  // escaped, twice
    }
    if (sys::reserve_space(journal.fd, static_cast<off_t>(bytes)) == 0) {
        return;
    }
    // A file system that cannot reserve space, or an interrupted call, does not stop the action.
    // Other errors, such as a full disk, stop it while no file has been touched.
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

// The copy in memory grows only after the whole record was written. If records arrive 30, 60 and
// 110 ms after the last sync, the third one syncs all three.
void append(MoveJournal& journal, const std::string& record, const std::string& what) {
    if (const int error = write_fully(journal.fd, record); error != 0) {
        throw_journal_error(error, what + " in the action log " + journal.path);
    }
    journal.text += record;
    if (steady_ms() - journal.synced_at_ms >= SYNC_INTERVAL_MS) {
        sync_records(journal);
    }
}

void close_journal(MoveJournal& journal) noexcept {
    if (journal.fd >= 0) {
        sys::close(journal.fd);
        // Marking the descriptor as gone makes a second call harmless, so the destructor can run
        // after either ending has closed the journal.
        journal.fd = -1;
    }
}

// The order is fixed: device, inode, size, then modification time in nanoseconds. record_moved
// writes only the first two, for the file at its destination.
std::string identity_text(const FileIdentity& identity) {
    return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           std::to_string(identity.size) + " " + std::to_string(identity.mtime_ns);
}

}  // namespace

// The source gives up its descriptor, or its destructor would close the one this journal now uses.
MoveJournal::MoveJournal(MoveJournal&& other) noexcept
    : path(std::move(other.path)),
      fd(std::exchange(other.fd, -1)),
      text(std::move(other.text)),
      moved(std::move(other.moved)),
      record_open(other.record_open),
      synced_at_ms(other.synced_at_ms),
      working_folder(std::move(other.working_folder)) {}

MoveJournal& MoveJournal::operator=(MoveJournal&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak if it were overwritten. The self-assignment check
        // above keeps this from closing the very descriptor that is to be kept.
        close_journal(*this);
        path = std::move(other.path);
        fd = std::exchange(other.fd, -1);
        text = std::move(other.text);
        moved = std::move(other.moved);
        record_open = other.record_open;
        synced_at_ms = other.synced_at_ms;
        working_folder = std::move(other.working_folder);
    }
    return *this;
}

MoveJournal::~MoveJournal() {
    close_journal(*this);
}

// The stamp goes down to the second, so two logs started within one second ask for the same name;
// create_log then numbers the later one.
Path stamped_log_path(const Path& folder, const std::string& prefix) {
    return join_path(folder, prefix + "_" + local_time_text(std::time(nullptr), "%Y%m%d_%H%M%S") + ".txt");
}

// When this returns, the heading and the log's name have been synced and moves may begin. When it
// throws, no log is left for the caller to close.
MoveJournal open_move_journal(const Path& log_path, const Path& folder, const std::vector<Path>& to_move,
                              const std::vector<Path>& protected_folders) {
    MoveJournal journal;
    create_log(journal, log_path);
    try {
        // The overload with an error code does not throw when the working folder is gone; it gives
        // an empty path, which absolute_name accepts.
        std::error_code no_folder;
        journal.working_folder = std::filesystem::current_path(no_folder).string();
        // The heading has a line for each protected folder, so these paths need room too and are
        // counted like files to move.
        std::vector<Path> reserved = to_move;
        reserved.insert(reserved.end(), protected_folders.begin(), protected_folders.end());
        reserve_room(journal, reserved);
        // Appended, not chained with `+`: GCC 12 warns falsely (-Warray-bounds) on the chain.
        std::string heading(HEADING);
        heading += "Names: escaped\nFolder: ";
        heading += journal_name(absolute_name(journal, folder));
        heading += "\n";
        for (const Path& protected_folder : protected_folders) {
            heading += "Protected: ";
            heading += journal_name(protected_folder);
            heading += "\n";
        }
        heading += "\n";
        if (const int error = write_fully(journal.fd, heading); error != 0) {
            throw_journal_error(error, "Cannot write the action log " + journal.path);
        }
        journal.text = heading;
        sync_records(journal);
        // The sync above covers the content only. Without this one, a power cut could lose the
        // log's name although files had already been moved.
        if (const int error = sync_folder(folder_of(journal.path)); error != 0) {
            throw_journal_error(error, "Cannot write the action log " + journal.path);
        }
    } catch (...) {
        // Nothing was touched yet: a log that cannot hold the record is removed, not left half-made.
        close_journal(journal);
        sys::unlink(journal.path.c_str());
        throw;
    }
    return journal;
}

// A line break inside a name would end its line early and split the record. The backslash is
// escaped as well, so that a name holding a real backslash followed by n becomes two backslashes
// and n, and is not read back as a line break.
std::string journal_name(const Path& path) {
    std::string name;
    name.reserve(path.size());
    for (const char c : path) {
        switch (c) {
            case '\\':
                name += "\\\\";
                break;
            case '\n':
                name += "\\n";
                break;
            case '\r':
                name += "\\r";
                break;
            default:
                name += c;
        }
    }
    return name;
}

// Reverses journal_name. A lone backslash at the end or an unknown escape gives false, and `path`
// then holds only the part decoded so far, so the result must be checked before the path is used.
bool name_from_journal(std::string_view text, Path& path) {
    path.clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            path += text[at];
            continue;
        }
        if (++at == text.size()) {
            return false;
        }
        switch (text[at]) {
            case '\\':
                path += '\\';
                break;
            case 'n':
                path += '\n';
                break;
            case 'r':
                path += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Must be called before the file is touched. Trashing passes no `to`, because the entry's place is
// known only afterwards, from record_trashed.
void record_intent(MoveJournal& journal, const std::string& verb, const Path& from, const Path* to,
                   const FileIdentity& identity) {
    std::string record = verb + ": " + journal_name(absolute_name(journal, from)) + "\n";
    if (to != nullptr) {
        record += "To: " + journal_name(absolute_name(journal, *to)) + "\n";
    }
    record += "Identity: " + identity_text(identity) + "\n";
    append(journal, record, "Cannot record the move of " + from);
    // Set only after the append succeeded, so record_not_moved adds nothing after an intent whose
    // append threw.
    journal.record_open = true;
}

void record_moved(MoveJournal& journal, const Path& from, const Path& to, const FileIdentity& at_destination) {
    // The file has already moved, so the state changes before the write that may throw. If it does
    // throw, the closing count still includes this file, and run_journaled does not add "Not
    // moved" to its intent.
    journal.record_open = false;
    journal.moved.push_back({from, to});
    append(journal,
           "Moved: " + std::to_string(at_destination.device) + " " + std::to_string(at_destination.inode) + "\n\n",
           "Cannot record the move of " + from);
}

void record_trashed(MoveJournal& journal, const Path& from, const Path& entry) {
    journal.record_open = false;
    journal.moved.push_back({from, entry});
    // The entry is escaped but not made absolute, since trash_one may pass a phrase in place of a
    // path when the entry was not found.
    append(journal, "Trashed: " + journal_name(entry) + "\n\n", "Cannot record the trashing of " + from);
}

void record_not_moved(MoveJournal& journal, const std::string& why) noexcept {
    // Without an open intent there is nothing to answer, so run_journaled can call this after any
    // failure, even when the last file already has its outcome.
    if (!journal.record_open || journal.fd < 0) {
        return;
    }
    journal.record_open = false;
    try {
        std::string line = why;
        // Line breaks in the reason become spaces, because a blank line marks the end of a record.
        for (char& c : line) {
            c = c == '\n' ? ' ' : c;
        }
        append(journal, line + "\n\n", "Cannot record");
    } catch (...) {
        // The intent alone stays: an undo looks for the file in both places.
    }
}

void complete_move_journal(MoveJournal& journal, const std::string& report) {
    // The records go to the disk first: if the full log cannot replace them, they are the log.
    sync_records(journal);
    std::string text = report;
    text += "\n";
    text += WHERE_HEADING;
    // These lines show the names unescaped and as the caller gave them; the escaped records follow
    // in journal.text.
    for (const MovedFile& move : journal.moved) {
        text += move.from;
        text += ARROW;
        text += move.to;
        text += '\n';
    }
    text += "\n";
    text += journal.text;
    // If this throws, the log with its synced records is still in place. After it succeeds, the
    // open descriptor belongs to the replaced file, so nothing more may be appended through it.
    replace_file_atomically(journal.path, text);
    close_journal(journal);
}

void close_unfinished_move_journal(MoveJournal& journal, const std::string& reason) noexcept {
    if (journal.fd < 0) {
        return;
    }
    try {
        // An open intent has no blank line after it yet, so one is added to set the closing
        // section apart.
        const std::string closing = std::string(journal.record_open ? "\n" : "") + "===== NOT FINISHED =====\n\n" +
                                    std::to_string(journal.moved.size()) + " files moved, then: " + reason + "\n";
        write_fully(journal.fd, closing);
    } catch (...) {
        // Out of memory for the closing words: the records above them still stand.
    }
    // Records written since the last interval sync reach the disk here, even if the closing words
    // could not be built.
    sys::fdatasync(journal.fd);
    close_journal(journal);
}

// `ending` must be `done` on entry: success leaves it unchanged, and any other value takes the
// unfinished path.
void run_journaled(MoveJournal& journal, ActionEnding& ending, std::string& message,
                   const std::function<void()>& steps, const std::function<std::string()>& report) {
    try {
        steps();
    } catch (const ActionStopped& stop) {
        ending = ActionEnding::stopped;
        message = stop.what();
    } catch (const std::exception& error) {
        ending = ActionEnding::failed;
        message = error.what();
    }
    if (ending != ActionEnding::done) {
        record_not_moved(journal, "Not moved: " + message);
        close_unfinished_move_journal(journal, message);
        return;
    }
    try {
        // The report is built only after the steps have ended, so it sees the final list of moves.
        // A failure here undoes no move; it only changes the ending to log_incomplete.
        complete_move_journal(journal, report());
    } catch (const std::exception& error) {
        ending = ActionEnding::log_incomplete;
        message = error.what();
    }
}

}  // namespace pairwick::detail
