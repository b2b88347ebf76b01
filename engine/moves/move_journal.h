// The log of an action, written ahead of every move while the files move: internal to the file actions.
//
// Layout of the journal (paths as raw bytes, one per line):
//   ===== MOVED FILES =====
//   <blank>
//   Names: escaped              (paths below as journal_name writes them)
//   Folder: {scanned folder}   (every name absolute, relative ones taken from the current folder)
//   <blank>
//   then one record a file:
//   Moving: {from}              or  Trashing: {from}
//   To: {to}                        (none for the trash)
//   Identity: {device} {inode} {size} {mtime_ns}
//   Moved: {device} {inode}     or  Trashed: {entry in the trash}   or  Not moved: {why}
//   <blank>
// The first three lines of a record are written before the file is touched, the fourth after, so a run
// that dies at any moment leaves every moved file named. A finished run's log is the groups' report,
// then "from → to" for each move, then the journal.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

struct MoveJournal {
    Path path;
    int fd = -1;
    std::string text;               // everything written, for the finished log
    std::vector<MovedFile> moved;   // completed moves, in order
    bool record_open = false;       // an intent without its outcome yet
    std::int64_t synced_at_ms = 0;  // steady clock, when the records last reached the disk
    // The current folder when the journal was opened: a scan of a relative folder is recorded by
    // absolute names, since undo trusts no folder a log does not name in full.
    Path working_folder;

    MoveJournal() = default;
    MoveJournal(MoveJournal&& other) noexcept;
    MoveJournal& operator=(MoveJournal&& other) noexcept;
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;
    ~MoveJournal();
};

// "log_{stamp}.txt" ("%Y%m%d_%H%M%S", local time) in `folder`, or `prefix` in place of "log".
Path stamped_log_path(const Path& folder, const std::string& prefix = "log");

// Creates the journal at `log_path`, or at "{stem}_1{ext}", "{stem}_2{ext}"... when that is taken, with
// its heading; reserves disk space for a record of every path in `to_move`, and syncs it. Throws
// std::system_error, before anything is touched, when it cannot; then no file is left behind.
// `protected_folders` (absolute) are named in the heading, one "Protected: " line each, so that an
// undo of the log, finished or not, never takes a file out of them.
MoveJournal open_move_journal(const Path& log_path, const Path& folder, const std::vector<Path>& to_move,
                              const std::vector<Path>& protected_folders = {});

// The first lines of a record, before the file is touched. Throws std::system_error when they cannot
// be written; then the file must not be touched.
void record_intent(MoveJournal& journal, const std::string& verb, const Path& from, const Path* to,
                   const FileIdentity& identity);

// The outcome: the identity at the destination ("Moved: {device} {inode}") or the trash entry
// ("Trashed: {entry}"). Throws std::system_error when it cannot be written; the intent still names the file.
void record_moved(MoveJournal& journal, const Path& from, const Path& to, const FileIdentity& at_destination);
void record_trashed(MoveJournal& journal, const Path& from, const Path& entry);

// The record's file was not touched after all. Never throws: an intent without its outcome only makes
// the undo look in both places.
void record_not_moved(MoveJournal& journal, const std::string& why) noexcept;

// After success: the log becomes `report` (the groups), then "{from} → {to}" for every move, then the
// journal, in one atomic replace. When that fails the journal stays, and the failure is thrown.
void complete_move_journal(MoveJournal& journal, const std::string& report);

// After a failure or a stop: ends the journal with the reason. Never throws.
void close_unfinished_move_journal(MoveJournal& journal, const std::string& reason) noexcept;

// A run was asked to stop before the file in hand was touched, or gave up the copy in hand.
// The log itself could not be written: the run cannot go on without its record.
struct JournalError : std::system_error {
    using std::system_error::system_error;
};

struct ActionStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs `steps` on an open journal and ends it: as the complete log, `report()` first, when they finish;
// with the reason when they throw (ActionStopped: stopped; anything else: failed). `ending` and
// `message` say how it went, log_incomplete when the complete log could not replace the journal.
void run_journaled(MoveJournal& journal, ActionEnding& ending, std::string& message,
                   const std::function<void()>& steps, const std::function<std::string()>& report);

// One record read back from a log.
struct JournalRecord {
    bool trash = false;
    Path from;
    Path to;  // the destination, or the trash entry
    FileIdentity identity;
    bool done = false;  // "Moved:" or "Trashed:" was written
    std::uint64_t done_device = 0;
    std::uint64_t done_inode = 0;
    bool not_moved = false;  // "Not moved:" was written
};

struct ReadJournal {
    Path folder;
    std::vector<Path> protected_folders;  // as the heading names them
    std::vector<JournalRecord> records;
    std::int64_t unreadable = 0;  // records that did not parse (a path holding a line break)
};

// A path as the journal writes it: a backslash, line feed or carriage return becomes "\\", "\n" or
// "\r", so that no file name can end a record or forge a heading. Journals that say "Names: escaped"
// are written so; older ones hold raw names.
std::string journal_name(const Path& path);
// The path a journal name stands for; false for an escape the writer never makes.
bool name_from_journal(std::string_view text, Path& path);

// Reads the journal part of a log (a finished one or one a run left unfinished). Throws
// std::system_error when the file cannot be read or holds no journal.
ReadJournal read_move_journal(const Path& log_path);

}  // namespace pairwick::detail
