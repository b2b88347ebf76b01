// Putting back what a logged action moved or sent to the trash.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "moves/action_checks.h"
#include "moves/action_lock.h"
#include "moves/identity_keeping.h"
#include "moves/journal_trust.h"
#include "moves/log_files.h"
#include "moves/move_journal.h"
#include "moves/move_names.h"
#include "moves/safe_move.h"
#include "moves/sys_calls.h"
#include "moves/trash_entry.h"
#include "paths/path_text.h"
#include "paths/protected_folders.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

using detail::JournalRecord;

// The origin's name is taken: a numbered name would be a move the user never asked for.
struct OriginTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class UndoRun {
public:
    UndoRun(const Path& folder, const std::vector<ProtectedFolder>& protected_folders,
            detail::MoveJournal& journal, UndoReport& report, const std::atomic<bool>* keep_going)
        : walker_(folder),
          protection_(folder, protected_folders),
          journal_(journal),
          report_(report),
          keep_going_(keep_going) {}

    void put_back(const JournalRecord& record) {
        if (keep_going_ != nullptr && !keep_going_->load()) {
            throw detail::ActionStopped("The undo was stopped before " + record.from);
        }
        if (record.not_moved) {
            return;
        }
        if (!walker_.holds(record.from) || (!record.trash && !walker_.holds(record.to))) {
            left(record, "outside the scanned folder " + walker_.root());
            return;
        }
        // An action moves files into "Duplicates" and "For Review", and its undo moves them out: a
        // record of any other move is none of theirs.
        if (!record.trash && !in_action_folder(record.to) && !in_action_folder(record.from)) {
            left(record, "neither moved into the Duplicates or For Review folder nor out of it");
            return;
        }
        if (record.trash && !detail::in_user_trash(record.to)) {
            left(record, "its trash entry is not in a trash folder of yours");
            return;
        }
        if (!record.trash && protection_.holds(record.to)) {
            left(record, "it lies in a protected folder");
            return;
        }
        try {
            if (record.trash && !record.done) {
                resolve_unfinished_trashing(record);
            } else if (record.trash) {
                restore_from_trash(record);
            } else {
                move_back(record);
            }
        } catch (const OriginTaken& taken) {
            left(record, taken.what());
        } catch (const detail::WalkError& error) {
            left(record, error.what());
        } catch (const detail::SourceChanged& error) {
            left(record, error.what());
        } catch (const detail::JournalError&) {
            throw;  // without its record, nothing more may move
        } catch (const std::system_error& error) {
            // A folder that cannot be written, a disk that is full: this file stays, and the rest go on.
            left(record, error.what());
        }
        walker_.trim();
    }

private:
    bool in_action_folder(const Path& path) const {
        for (const char* folder : {"/Duplicates/", "/For Review/"}) {
            const Path prefix = walker_.root() + folder;
            if (path.compare(0, prefix.size(), prefix) == 0) {
                return true;
            }
        }
        return false;
    }

    void left(const JournalRecord& record, const std::string& why) {
        report_.not_put_back.push_back({record.to.empty() ? record.from : record.to, LeftReason::changed, why});
    }

    // The moved file where the run left it: a move's record names its device and inode at the
    // destination; a record the run could not finish is looked for as a rename would have left it.
    static bool is_the_moved_file(const FileIdentity& now, const JournalRecord& record,
                                  const detail::IdentityKeeping& keeping) {
        FileIdentity moved = record.identity;
        if (record.done) {
            moved.device = record.done_device;
            moved.inode = record.done_inode;
        }
        return keeping.same_file(now, moved);
    }

    detail::OpenFolder origin_folder(const Path& from) {
        try {
            return walker_.make_folder(folder_of(from));
        } catch (const std::system_error& error) {
            throw detail::WalkError(error.what(), error.code().value());
        }
    }

    // Whether the file of `record` is where it was before the action: then a record without its outcome
    // is a file the run never touched.
    bool still_at_origin(const JournalRecord& record) {
        try {
            std::string name;
            const detail::OpenFolder at = walker_.parent_of(record.from, name);
            bool regular = false;
            const std::optional<FileIdentity> now = detail::identity_at(at.fd, name, record.from, regular);
            return now && regular && detail::identity_keeping_of(at.fd).same_file(*now, record.identity);
        } catch (const detail::WalkError&) {
            return false;
        }
    }

    // Whether the moved file is back at its old place: the file itself, or a copy of it across disks
    // (its size and modification time, as an undo's copy keeps them). Nothing is done to it.
    bool already_home(const JournalRecord& record) {
        try {
            std::string name;
            const detail::OpenFolder at = walker_.parent_of(record.from, name);
            bool regular = false;
            const std::optional<FileIdentity> now = detail::identity_at(at.fd, name, record.from, regular);
            if (!now || !regular ||
                !detail::identity_keeping_of(at.fd).same_content_stamp(*now, record.identity)) {
                return false;
            }
            ++report_.already_home;
            return true;
        } catch (const detail::WalkError&) {
            return false;
        }
    }

    void move_back(const JournalRecord& record) {
        std::string name;
        const detail::OpenFolder at = walker_.parent_of(record.to, name);
        bool regular = false;
        const std::optional<FileIdentity> now = detail::identity_at(at.fd, name, record.to, regular);
        const detail::IdentityKeeping keeping = detail::identity_keeping_of(at.fd);
        // A run killed after a copy across disks was whole and before its source went leaves the file at
        // both places: the original, untouched, stays, and the copy is cleared like one cut off sooner.
        if (!record.done && still_at_origin(record)) {
            resolve_unfinished_move(record, {at.fd, name, record.to, {}}, regular ? now : std::nullopt, keeping);
            return;
        }
        if (!now || !regular || !is_the_moved_file(*now, record, keeping)) {
            if (!record.done) {
                resolve_unfinished_move(record, {at.fd, name, record.to, {}}, regular ? now : std::nullopt,
                                        keeping);
                return;
            }
            if (!now && already_home(record)) {
                return;
            }
            left(record, now ? "changed since it was moved" : "no longer there");
            return;
        }
        bring_home({at.fd, name, record.to, {}}, record, *now);
    }

    // The run ended between a move's intent and its outcome, and the file is not at its destination as
    // a rename leaves it. Untouched at its origin, nothing is to be done but to clear away a copy that
    // was cut off on its way. A copy across disks gets its name only once whole, with the source's size
    // and modification time, and the source goes after: such a copy, with the source gone, is the file,
    // and comes back. Otherwise it is said, not skipped.
    void resolve_unfinished_move(const JournalRecord& record, const detail::Place& destination,
                                 const std::optional<FileIdentity>& there,
                                 const detail::IdentityKeeping& keeping) {
        if (still_at_origin(record)) {
            if (there) {
                clear_cut_off_copy(record, destination);
            }
            return;
        }
        if (there && keeping.same_content_stamp(*there, record.identity)) {
            bring_home(destination, record, *there);
            return;
        }
        left(record, "the run ended while it moved, and it is neither where it was nor at " + record.to);
    }

    // Where a disk can make no unnamed file (exFAT, FAT), a copy is written under its final name: a run
    // killed during it leaves the first part of the file there, beside the whole original. That part
    // goes, as nothing is lost with it; anything else at that name is not ours, and is named.
    void clear_cut_off_copy(const JournalRecord& record, const detail::Place& destination) {
        std::string origin_name;
        const detail::OpenFolder origin = walker_.parent_of(record.from, origin_name);
        if (detail::is_start_of(destination.dir, destination.name, origin.fd, origin_name) &&
            sys::unlinkat(destination.dir, destination.name.c_str(), destination.shown.c_str()) == 0) {
            report_.removed_cut_off_copies.push_back(record.to);
            return;
        }
        report_.not_put_back.push_back(
            {record.to, LeftReason::changed,
             "a run ended while it copied " + record.from + " here, and this file is not part of that copy"});
    }

    // The run ended after a trashing's intent, before its outcome: the file is where it was, or in the
    // trash under the entry whose .trashinfo names it, or it is said.
    void resolve_unfinished_trashing(const JournalRecord& record) {
        if (still_at_origin(record)) {
            return;
        }
        if (const std::optional<Path> entry = detail::find_trash_entry(record.from, record.identity);
            entry && detail::in_user_trash(*entry)) {
            JournalRecord found = record;
            found.to = *entry;
            found.done = true;
            restore_from_trash(found);
            return;
        }
        left(record, "the run ended while it went to the trash, and it is neither where it was nor in the trash");
    }

    void restore_from_trash(const JournalRecord& record) {
        // The trash lies outside the scanned folder: its own folder is opened, never followed further.
        const Path files = folder_of(record.to);
        const int dir = sys::open(files.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) {
            left(record, "the trash folder " + files + " cannot be opened: " + std::strerror(errno));
            return;
        }
        const std::string name = detail::file_name_of(record.to);
        bool regular = false;
        const std::optional<FileIdentity> now = detail::identity_at(dir, name, record.to, regular);
        if (!now && already_home(record)) {
            // restored before, by an earlier undo or by hand
        } else if (!now || !regular || !detail::identity_keeping_of(dir).same_file(*now, record.identity)) {
            left(record, now ? "changed in the trash" : "no longer in the trash");
        } else {
            bring_home({dir, name, record.to, {}}, record, *now);
            ::unlink(detail::trash_info_of(record.to).c_str());
        }
        sys::close(dir);
    }

    void bring_home(const detail::Place& place, const JournalRecord& record, const FileIdentity& now) {
        const detail::OpenFolder home = origin_folder(record.from);
        std::string own_name = detail::file_name_of(record.from);
        const detail::MoveRecorder recorder{
            [&](const Path& to) { detail::record_intent(journal_, "Moving", place.shown, &to, now); },
            [&](const std::string& why) { detail::record_not_moved(journal_, why); }};
        detail::Place checked = place;
        checked.checked = now;
        const Path back = detail::move_to_free_name(
            checked, home,
            [&](std::int64_t n) -> std::string {
                if (n > 0) {
                    throw OriginTaken(record.from + " is taken; the file stays at " + place.shown);
                }
                return own_name;
            },
            recorder, keep_going_);
        bool regular = false;
        std::string name = own_name;
        const std::optional<FileIdentity> there = detail::identity_at(home.fd, name, back, regular);
        ++report_.put_back;
        report_.returned.push_back(record.from);
        report_.returned_as.push_back(there.value_or(now));
        detail::record_moved(journal_, place.shown, back, there.value_or(now));
    }

    detail::TreeWalker walker_;
    detail::ProtectionMap protection_;
    detail::MoveJournal& journal_;
    UndoReport& report_;
    const std::atomic<bool>* keep_going_;
};

// The undo's log goes beside the log it undoes. Putting files back on one disk needs no room but the
// log's, so a disk too full (or no longer writable) for it sends the log to the state folder instead.
detail::MoveJournal open_undo_journal(const Path& log_path, const Path& folder, const std::vector<Path>& paths,
                                      const std::vector<Path>& protected_folders) {
    try {
        return detail::open_move_journal(detail::stamped_log_path(detail::folder_of(log_path), "undo"), folder,
                                         paths, protected_folders);
    } catch (const detail::JournalError& error) {
        const std::optional<Path> elsewhere = detail::state_folder();
        if (!detail::folder_cannot_take_files(error) || !elsewhere) {
            throw;
        }
        std::error_code ignored;
        std::filesystem::create_directories(*elsewhere, ignored);
        return detail::open_move_journal(
            detail::stamped_log_path(*elsewhere, "undo_" + detail::folder_name(folder)), folder, paths,
            protected_folders);
    }
}

}  // namespace

UndoReport undo_action(const Path& log_path, const std::atomic<bool>* keep_going, const ActionProgress& progress,
                       const PathList& protected_folders) {
    UndoReport report;
    detail::ReadJournal read;
    detail::MoveJournal journal;
    std::vector<ProtectedFolder> protection;
    detail::ActionLock lock;
    try {
        read = detail::read_move_journal(log_path);
        // Refused before anything is written or touched: no undo log, no file put anywhere.
        if (const std::optional<std::string> refused = detail::refused_journal_folder(read.folder, log_path)) {
            throw std::runtime_error("Cannot undo " + log_path + ": " + *refused);
        }
        std::optional<std::string> refused;
        lock = detail::ActionLock::take(read.folder, refused);
        if (refused) {
            report.ending = ActionEnding::busy;
            report.message = *refused;
            return report;
        }
        // The log's protected folders and the caller's; one that cannot be reached holds no file.
        PathList asked = read.protected_folders;
        asked.insert(asked.end(), protected_folders.begin(), protected_folders.end());
        std::vector<Path> resolved;
        for (const Path& folder : asked) {
            std::string why;
            if (std::optional<ProtectedFolder> found = resolve_protected_folder(folder, why)) {
                resolved.push_back(found->resolved);
                protection.push_back(std::move(*found));
            }
        }
        std::vector<Path> paths;
        for (const JournalRecord& record : read.records) {
            paths.push_back(record.from);
        }
        journal = open_undo_journal(log_path, read.folder, paths, resolved);
    } catch (const std::exception& error) {
        report.ending = ActionEnding::log_not_made;
        report.message = error.what();
        return report;
    }
    report.log_path = journal.path;
    if (read.unreadable > 0) {
        report.not_put_back.push_back({log_path, LeftReason::changed,
                                       std::to_string(read.unreadable) + " records of the log could not be read"});
    }
    const auto steps = [&] {
        UndoRun run(read.folder, protection, journal, report, keep_going);
        const auto total = static_cast<std::int64_t>(read.records.size());
        std::int64_t done = 0;
        for (auto record = read.records.rbegin(); record != read.records.rend(); ++record) {
            run.put_back(*record);
            if (progress) {
                progress(++done, total);
            }
        }
    };
    const auto summary = [&] {
        std::string text = "===== UNDO =====\n\nUndo of " + log_path + "\n" + std::to_string(report.put_back) +
                           " files put back, " + std::to_string(report.not_put_back.size()) +
                           " left where they are\n";
        for (const LeftFile& file : report.not_put_back) {
            text += "- " + file.path + ": " + file.detail + "\n";
        }
        for (const Path& copy : report.removed_cut_off_copies) {
            text += "- " + copy + ": removed, an incomplete copy left by a stopped run\n";
        }
        return text;
    };
    detail::run_journaled(journal, report.ending, report.message, steps, summary);
    return report;
}

void note_put_back(ScanResult& result, const UndoReport& report) {
    for (std::size_t i = 0; i < report.returned.size() && i < report.returned_as.size(); ++i) {
        auto scanned = result.scanned.find(report.returned[i]);
        if (scanned == nullptr) {
            continue;
        }
        FileIdentity& identity = scanned->identity;
        const FileIdentity& now = report.returned_as[i];
        if (identity.size == now.size && identity.mtime_ns == now.mtime_ns) {
            identity = now;
        }
    }
}

}  // namespace pairwick
