// The one move path: every front-end's moves and trashings go through run_action.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <unordered_set>

#include "moves/action_checks.h"
#include "moves/action_lock.h"
#include "moves/log_files.h"
#include "moves/move_journal.h"
#include "moves/move_names.h"
#include "moves/safe_move.h"
#include "moves/trash_entry.h"
#include "photo_tool_v16.h"

namespace pairwick {

namespace {

using detail::ActionFailure;
using detail::CheckedFile;

// A null flag means that the action cannot be stopped; otherwise the flag is read anew on each
// call, and false asks for the stop.
bool stop_requested(const ActionRequest& request) {
    return request.keep_going != nullptr && !request.keep_going->load();
}

// Duplicates first, then review files. open_move_journal takes the list to work out how much disk
// space the log needs, so a path missing here would have no room set aside for its record.
std::vector<Path> paths_of(const ActionSelection& selection) {
    std::vector<Path> paths;
    for (const ActionItem& item : selection.duplicates) {
        paths.push_back(item.path);
    }
    for (const ActionItem& item : selection.review) {
        paths.push_back(item.path);
    }
    return paths;
}

std::int64_t size_total(const ScanResult& result, const std::vector<ActionItem>& items) {
    std::int64_t total = 0;
    for (const ActionItem& item : items) {
        if (const auto scanned = result.scanned.find(item.path); scanned != nullptr) {
            total += scanned->stats.size;
        }
    }
    return total;
}

// The total comes from the scan, the recovered bytes from the files as found after their moves, so
// the difference is held at zero. With a total of 5000, 3000 recovered leaves 2000, while 5200
// recovered leaves 0 and not -200.
void finish_sizes(MoveResult& moves, std::int64_t total) {
    moves.remaining_bytes = std::max<std::int64_t>(0, total - moves.recovered_bytes);
    moves.recovered_size = format_size(moves.recovered_bytes);
    moves.remaining_recoverable_size = format_size(moves.remaining_bytes);
}

// A destination folder reached without following a link; a link or a file in its place stops the action.
detail::OpenFolder destination(detail::TreeWalker& walker, const Path& folder) {
    // Either error leaves as an ActionFailure. The lists do not catch it per item, so a
    // destination that cannot be used ends the run instead of skipping one file.
    try {
        return walker.make_folder(folder);
    } catch (const detail::WalkError& error) {
        throw ActionFailure(std::string(error.what()) + "; nothing was moved into it");
    } catch (const std::system_error& error) {
        throw ActionFailure(error.what());
    }
}

class ActionRun {
public:
    ActionRun(const ScanResult& result, const ActionRequest& request, detail::TreeWalker& walker,
              detail::MoveJournal& journal, ActionReport& report)
        : result_(result),
          request_(request),
          walker_(walker),
          journal_(journal),
          report_(report),
          total_(
              static_cast<std::int64_t>(request.selection.duplicates.size() + request.selection.review.size())) {}

    // The total covers the whole list, files that are later left included, so what stays behind
    // shows up as remaining bytes. A stop or a failure leaves by exception before finish_sizes;
    // the counts kept by move_one hold up to that point.
    void move_list(const std::vector<ActionItem>& items, const Path& base_folder, MoveResult& moves) {
        const std::int64_t total = size_total(result_, items);
        for (const ActionItem& item : items) {
            // Asked before the item is checked or recorded, so the file named in the message has
            // no record in the journal.
            if (stop_requested(request_)) {
                throw detail::ActionStopped("The moves were stopped before " + item.path);
            }
            if (std::optional<CheckedFile> file = checked(item)) {
                move_one(item, *file, base_folder, moves);
            }
            // Comes after the checked file has gone out of scope, because move_one works through
            // the open parent folder it holds.
            walker_.trim();
            one_done();
        }
        finish_sizes(moves, total);
    }

    // Follows the order of move_list but needs no destination folder, and leaves the size texts
    // unset: only moved_count and recovered_bytes are kept up here.
    void trash_list(const std::vector<ActionItem>& items, MoveResult& trashed) {
        for (const ActionItem& item : items) {
            if (stop_requested(request_)) {
                throw detail::ActionStopped("The trashing was stopped before " + item.path);
            }
            if (std::optional<CheckedFile> file = checked(item)) {
                trash_one(item, *file, trashed);
            }
            walker_.trim();
            one_done();
        }
    }

private:
    // Runs for files that were left as well, so a run that gets to its end reports done equal to
    // total: 3 duplicates and 2 review files end at 5 of 5, however many of them stayed.
    void one_done() {
        ++done_;
        if (request_.progress) {
            request_.progress(done_, total_);
        }
    }

    // The check answers in two ways: the file to act on, and a reason in `left` when there is one
    // to report. Passing the reason on here lets both lists simply skip an empty result.
    std::optional<CheckedFile> checked(const ActionItem& item) {
        std::optional<LeftFile> left;
        std::optional<CheckedFile> file = detail::check_scanned_file(walker_, result_, item, left);
        if (left) {
            report_.left.push_back(std::move(*left));
        }
        return file;
    }

    void move_one(const ActionItem& item, const CheckedFile& file, const Path& base_folder, MoveResult& moves) {
        const detail::OpenFolder to = destination(walker_, detail::category_destination(base_folder, item.path));
        const std::string own_name = file.name;
        const detail::MoveRecorder recorder{
            [&](const Path& name) { detail::record_intent(journal_, "Moving", item.path, &name, file.identity); },
            [&](const std::string& why) { detail::record_not_moved(journal_, why); }};
        Path moved_to;
        bool copied = false;
        try {
            moved_to = detail::move_to_free_name(
                {file.parent.fd, file.name, item.path, file.identity}, to,
                [&](std::int64_t n) { return detail::attempt_name(own_name, n); }, recorder, request_.keep_going,
                &copied);
        } catch (const detail::MoveInterrupted& stop) {
            throw detail::ActionStopped(stop.what());
        } catch (const detail::SourceChanged& changed) {
            report_.left.push_back({item.path, LeftReason::changed, changed.what()});
            return;
        }
        bool regular = false;
        const std::string name = detail::file_name_of(moved_to);
        const std::optional<FileIdentity> now = detail::identity_at(to.fd, name, moved_to, regular);
        // A rename keeps device and inode; another file put in the checked one's place between the check
        // and the rename would have been moved instead. (A copy across mounts has its own check, and a new
        // inode, even on one device when a folder is bind-mounted.)
        if (!copied && now && !(regular && now->same_file_as(file.identity)) &&
            put_back(item, file, {to.fd, name, moved_to, {}},
                     "another file took its place just before the move")) {
            return;
        }
        // The rename went through the folder's descriptor: a destination folder (or one above it) moved
        // away or replaced by a link meanwhile would have taken the file out of the tree.
        if (!copied && !walker_.still_stands(to) &&
            put_back(item, file, {to.fd, name, moved_to, {}},
                     "a folder on its way was moved or replaced meanwhile")) {
            return;
        }
        ++moves.moved_count;
        moves.recovered_bytes += now ? now->size : 0;
        report_.moved.push_back({item.path, moved_to});
        // A record that cannot be finished ends the run; its intent still names the moved file.
        detail::record_moved(journal_, item.path, moved_to, now.value_or(file.identity));
    }

    // Moves what the rename took back to its own place, never replacing what may stand there now, and
    // leaves it. False when it cannot go back: then it stays moved, on record, for the undo to find.
    bool put_back(const ActionItem& item, const CheckedFile& file, const detail::Place& moved,
                  const std::string& why) {
        const int error = detail::rename_without_replacing(moved, file.parent, file.name, item.path);
        if (error != 0) {
            report_.left.push_back(
                {item.path, LeftReason::changed, why + "; it is at " + moved.shown + ": " + std::strerror(error)});
            return false;
        }
        detail::record_not_moved(journal_, "Not moved: " + why + "; put back");
        report_.left.push_back({item.path, LeftReason::changed, why + "; put back"});
        return true;
    }

    // The intent goes without a destination, as the name in the trash is known only once the file
    // is there.
    void trash_one(const ActionItem& item, const CheckedFile& file, MoveResult& trashed) {
        detail::record_intent(journal_, "Trashing", item.path, nullptr, file.identity);
        const detail::TrashOutcome outcome =
            detail::trash_checked_file(file.parent.fd, file.name, item.path, file.identity);
        // A failure belongs to one file: its record is closed, the reason is reported, and the
        // list goes on.
        if (const std::optional<std::string>& failure = outcome.failure) {
            detail::record_not_moved(journal_, "Not trashed: " + *failure);
            // Said by the front-end, which decides where its lines go; the engine only reports.
            report_.trash_failures.push_back({item.path, *failure});
            return;
        }
        // A missing entry is no failure: the file was trashed but its name there was not found, so
        // the report and the journal carry this text in place of a path.
        const Path entry = outcome.entry.value_or("(not found in the trash)");
        ++trashed.moved_count;
        // The size is the one from the check, as the file is not looked at again in the trash.
        trashed.recovered_bytes += file.identity.size;
        report_.moved.push_back({item.path, entry});
        detail::record_trashed(journal_, item.path, entry);
    }

    // References, not copies: what they name has to outlive the run.
    const ScanResult& result_;
    const ActionRequest& request_;
    detail::TreeWalker& walker_;
    detail::MoveJournal& journal_;
    ActionReport& report_;
    const std::int64_t total_;
    std::int64_t done_ = 0;
};

void run_steps(const ScanResult& result, const ActionRequest& request, detail::MoveJournal& journal,
               ActionReport& report) {
    detail::TreeWalker walker(result.folder);
    ActionRun run(result, request, walker, journal, report);
    if (request.kind == ActionKind::trash) {
        // Review candidates first: a candidate can be the kept file of its own copies, and a copy never
        // leaves once its kept file is gone, so the trash never takes every copy of a picture.
        run.trash_list(request.selection.review, report.review);
        run.trash_list(request.selection.duplicates, report.duplicates);
        return;
    }
    run.move_list(request.selection.duplicates, result.dup_folder, report.duplicates);
    if (request.selection.with_review || !request.selection.review.empty()) {
        // Made even for an empty list: the front-ends show this folder to the user.
        destination(walker, result.review_folder);
        run.move_list(request.selection.review, result.review_folder, report.review);
    }
}

}  // namespace

// Counts entries of `left`, not files that stayed put: a file that could not be put back is
// counted here and in moved_count too.
std::int64_t ActionReport::changed_count() const {
    return std::count_if(left.begin(), left.end(),
                         [](const LeftFile& file) { return file.reason == LeftReason::changed; });
}

std::int64_t ActionReport::kept_file_count() const {
    return std::count_if(left.begin(), left.end(),
                         [](const LeftFile& file) { return file.reason == LeftReason::kept_file; });
}

std::int64_t ActionReport::kept_changed_count() const {
    return left_count(LeftReason::kept_changed);
}

std::int64_t ActionReport::left_count(LeftReason reason) const {
    return std::count_if(left.begin(), left.end(),
                         [reason](const LeftFile& file) { return file.reason == reason; });
}

ActionReport run_action(const ScanResult& result, const ActionRequest& request) {
    ActionReport report;
    if (result.folder.empty()) {
        report.ending = ActionEnding::failed;
        report.message = "The scan result names no folder";
        return report;
    }
    if (request.kind == ActionKind::trash) {
        if (std::optional<std::string> missing = detail::trash_unavailable()) {
            report.ending = ActionEnding::no_trash;
            report.message = *missing;
            return report;
        }
    }
    std::optional<std::string> refused;
    const detail::ActionLock lock = detail::ActionLock::take(result.folder, refused);
    if (refused) {
        report.ending = ActionEnding::busy;
        report.message = *refused;
        return report;
    }
    detail::MoveJournal journal;
    try {
        std::vector<Path> protected_folders;
        for (const ProtectedFolder& folder : result.protected_folders) {
            protected_folders.push_back(folder.resolved);
        }
        journal = detail::open_move_journal(detail::stamped_log_path(request.log_folder), result.folder,
                                            paths_of(request.selection), protected_folders);
    } catch (const std::exception& error) {
        report.ending = ActionEnding::log_not_made;
        report.message = error.what();
        return report;
    }
    report.log_path = journal.path;
    detail::run_journaled(
        journal, report.ending, report.message, [&] { run_steps(result, request, journal, report); },
        [&] {
            std::unordered_set<Path> moved;
            for (const MovedFile& file : report.moved) {
                moved.insert(file.from);
            }
            return detail::action_log_text(result.dup_groups, result.review_groups, result.errors, &moved) +
                   detail::protected_log_text(result) + detail::kept_reasons_log_text(result);
        });
    return report;
}

// A rehearsal that runs the same check and the same sequence of names as a move, but makes no
// folder and no journal. A step without a destination is a file that would be left, or one meant
// for the trash.
std::vector<PlannedStep> plan_action(const ScanResult& result, const ActionRequest& request) {
    std::vector<PlannedStep> steps;
    detail::TreeWalker walker(result.folder);
    // Names a planned move would take, so two files planned for one folder do not both get the same one.
    std::map<Path, int> planned_names;
    const auto plan_list = [&](const std::vector<ActionItem>& items, const Path& base_folder) {
        for (const ActionItem& item : items) {
            std::optional<LeftFile> left;
            const std::optional<CheckedFile> file = detail::check_scanned_file(walker, result, item, left);
            PlannedStep step{item.path, {}, left};
            if (file && request.kind == ActionKind::move) {
                const Path folder = detail::category_destination(base_folder, item.path);
                // Two files called a.jpg planned for one folder show the need for both tests: the
                // first takes attempt 0, and the second finds that name in planned_names and takes
                // attempt 1, although the disk holds neither.
                for (std::int64_t n = 0;; ++n) {
                    const Path candidate = join_path(folder, detail::attempt_name(file->name, n));
                    struct stat info {};
                    // lstat does not follow links, so a dangling link counts as a taken name. In a
                    // folder that does not exist yet it fails, and the name counts as free.
                    if (planned_names.count(candidate) == 0 && ::lstat(candidate.c_str(), &info) != 0) {
                        step.to = candidate;
                        planned_names.emplace(candidate, 0);
                        break;
                    }
                }
            }
            // Added for files that would be left too, so the steps match the selection one to one
            // and in its order.
            steps.push_back(std::move(step));
            walker.trim();
        }
    };
    plan_list(request.selection.duplicates, result.dup_folder);
    plan_list(request.selection.review, result.review_folder);
    return steps;
}

}  // namespace pairwick
