/*
 * Carries out the moves, the trashing or the undo a command line asks for and words the outcome
 * for the terminal. run_actions turns the options into one ActionRequest, which goes either to
 * dry_run, where plan_action supplies the steps to list, or to the engine's run_action, whose
 * report decides the lines printed and the value returned. run_undo treats the report of
 * undo_action in the same way. When an action fails part-way, the count and the log's path are
 * printed before an exception carries the engine's message up.
 */
#include "scan_actions.h"

#include "scan_summary.h"
#include "tool_texts.h"

namespace pairwick::scan_tool {

namespace {

// The engine's words for files an action left, after their count, listed for the catalogue.
[[maybe_unused]] constexpr std::pair<const char*, const char*> LEFT_WORDS[] = {
    plural_noop("%1 file was left because it changed since the scan",
                "%1 files were left because they changed since the scan"),
    plural_noop("%1 file was left because it is the kept file itself",
                "%1 files were left because they are the kept file itself"),
    plural_noop("%1 file was left because the file kept in its place changed since the scan",
                "%1 files were left because the file kept in their place changed since the scan"),
    plural_noop("%1 file was left because it is in a protected folder",
                "%1 files were left because they are in a protected folder"),
};

// The message is put together at run time, so a translation listed through LEFT_WORDS fits only if
// the result equals an entry there letter for letter: a change to the engine's words needs the
// same change in that list. A count of 3 can give "3 files were left because they changed since
// the scan".
std::string left_words(std::int64_t count, LeftReason reason) {
    const LeftWords words = left_because(reason);
    return tr_count(count, ("%1 " + std::string(words.one)).c_str(), ("%1 " + std::string(words.many)).c_str());
}

// Serves the dry run and the real one, so both start from the same selection. Trash wins over the
// move options: when it is set, both selection flags are true, whatever move_duplicates and
// move_review say. The request holds the address of keep_going, not a copy, so the flag must
// outlive every use of the request.
ActionRequest request_for(const CliOptions& options, const ScanResult& result,
                          const std::atomic<bool>& keep_going) {
    ActionRequest request;
    request.kind = options.trash ? ActionKind::trash : ActionKind::move;
    request.selection = options.trash ? default_selection(result, true, true)
                                      : default_selection(result, options.move_duplicates, options.move_review);
    request.log_folder = options.folder;
    request.keep_going = &keep_going;
    return request;
}

// Goes through the whole list once for each reason with a count, so files come out grouped in the
// order of LEFT_REASONS, and in the report's order within a reason.
void print_left(const ActionReport& report, std::ostream& out) {
    for (const LeftReason reason : LEFT_REASONS) {
        const std::int64_t count = report.left_count(reason);
        if (count == 0) {
            continue;
        }
        out << left_words(count, reason) << ":\n";
        for (const LeftFile& file : report.left) {
            if (file.reason == reason) {
                out << "  " << file.path << ": " << file.detail << "\n";
            }
        }
    }
}

ActionOutcome dry_run(const ActionRequest& request, const ScanResult& result, std::ostream& out) {
    for (const PlannedStep& step : plan_action(result, request)) {
        // A step that leaves its file has to be caught first; the tests below look only at the
        // request's kind and would announce it as a file that goes.
        if (step.left) {
            out << fill(tr("would leave %1: %2\n"), {step.from, step.left->detail});
        } else if (request.kind == ActionKind::trash) {
            out << fill(tr("would send %1 to the trash\n"), {step.from});
        } else {
            out << fill(tr("would move %1 \u2192 %2\n"), {step.from, step.to});
        }
    }
    out << tr("Dry run: nothing was moved and no log was written.\n");
    return ActionOutcome::done;
}

// Only trash_failures decide the outcome: files that print_left lists do not turn done into a
// failure. With 4 files sent and 1 refused, this prints the error, the count of 4, the count of 1
// that stays and the log, then returns trash_failed.
ActionOutcome trash_findings(const ActionReport& report, std::ostream& out) {
    for (const TrashFailure& failure : report.trash_failures) {
        out << fill(tr("Error deleting %1: %2\n"), {failure.path, failure.message});
    }
    out << tr_count(report.moved_count(), "Sent %1 file to the trash.\n", "Sent %1 files to the trash.\n");
    if (!report.trash_failures.empty()) {
        out << tr_count(static_cast<std::int64_t>(report.trash_failures.size()),
                        "%1 file could not be sent to the trash; it stays where it is.\n",
                        "%1 files could not be sent to the trash; they stay where they are.\n");
    }
    print_left(report, out);
    out << fill(tr("Action log: %1\n"), {report.log_path});
    return report.trash_failures.empty() ? ActionOutcome::done : ActionOutcome::trash_failed;
}

void print_moves(const CliOptions& options, const ActionReport& report, const ScanResult& result,
                 std::ostream& out) {
    if (options.move_duplicates) {
        // tr_count has already put the number in for %1, so the list given to fill starts with
        // "%1" just to hold that place; without it the size would no longer line up with %2, nor
        // the folder with %3.
        out << fill(tr_count(report.duplicates.moved_count, "Moved %1 duplicate (%2) to %3\n",
                             "Moved %1 duplicates (%2) to %3\n"),
                    {"%1", format_size(report.duplicates.recovered_bytes), result.dup_folder});
    }
    if (options.move_review) {
        out << fill(tr_count(report.review.moved_count, "Moved %1 review candidate (%2) to %3\n",
                             "Moved %1 review candidates (%2) to %3\n"),
                    {"%1", format_size(report.review.recovered_bytes), result.review_folder});
    }
}

}  // namespace

ActionOutcome run_actions(const CliOptions& options, const ScanResult& result, const std::atomic<bool>& keep_going,
                          std::ostream& out) {
    const bool wants_action = options.move_duplicates || options.move_review || options.trash;
    if (!wants_action) {
        return ActionOutcome::done;
    }
    // Any ending but complete stops here, before a request is built, so a dry run of a partial
    // scan lists no steps either. It counts as done, not as an error.
    if (result.ending != ScanEnding::complete) {
        const bool empty = result.ending == ScanEnding::empty;
        if (options.trash) {
            out << (empty ? tr("Nothing was sent to the trash: there were no pictures, videos or audio to "
                               "compare.\n")
                          : tr("Nothing was sent to the trash: the scan was stopped.\n"));
        } else {
            out << (empty ? tr("No files were moved: there were no pictures, videos or audio to compare.\n")
                          : tr("No files were moved: the scan was stopped.\n"));
        }
        return ActionOutcome::done;
    }
    const ActionRequest request = request_for(options, result, keep_going);
    if (options.dry_run) {
        return dry_run(request, result, out);
    }
    const ActionReport report = run_action(result, request);
    switch (report.ending) {
        // These endings throw with nothing printed on out, unlike the ones below, which first tell
        // what was moved.
        case ActionEnding::log_not_made:
        case ActionEnding::no_trash:
        case ActionEnding::busy:
            throw std::runtime_error(report.message);
        // A failure and a stop print the same lines and part only at the end: the stop was asked
        // for and returns an outcome, the failure throws.
        case ActionEnding::failed:
        case ActionEnding::stopped:
            out << tr_count(report.moved_count(), "Moved %1 file before the moves stopped.\n",
                            "Moved %1 files before the moves stopped.\n");
            print_left(report, out);
            out << fill(tr("Action log of the moved files: %1\n"), {report.log_path});
            if (report.ending == ActionEnding::stopped) {
                return ActionOutcome::stopped;
            }
            throw std::runtime_error(report.message);
        // The moves are reported as usual, but the call still throws, so that the caller cannot
        // take an incomplete log for success.
        case ActionEnding::log_incomplete:
            print_moves(options, report, result, out);
            out << fill(tr("The full action log could not be written; %1 lists every moved file.\n"),
                        {report.log_path});
            throw std::runtime_error(report.message);
        case ActionEnding::done:
            break;
    }
    if (options.trash) {
        return trash_findings(report, out);
    }
    print_moves(options, report, result, out);
    print_left(report, out);
    out << fill(tr("Action log: %1\n"), {report.log_path});
    return ActionOutcome::done;
}

ActionOutcome run_undo(const std::string& log_path, const PathList& protected_folders,
                       const std::atomic<bool>& keep_going, std::ostream& out) {
    const UndoReport report = undo_action(log_path, &keep_going, {}, protected_folders);
    if (report.ending == ActionEnding::log_not_made || report.ending == ActionEnding::busy) {
        throw std::runtime_error(report.message);
    }
    // Printed before the ending is looked at, so an undo that stopped or failed part-way still
    // tells what it put back. This line appears even for 0, the ones below only when they have
    // something to count.
    out << tr_count(report.put_back, "Put back %1 file.\n", "Put back %1 files.\n");
    if (report.already_home > 0) {
        out << tr_count(report.already_home, "%1 file was already back where it was.\n",
                        "%1 files were already back where they were.\n");
    }
    if (!report.removed_cut_off_copies.empty()) {
        out << tr_count(
            static_cast<std::int64_t>(report.removed_cut_off_copies.size()),
            "%1 incomplete copy left by a stopped run was removed (its original is in place):\n",
            "%1 incomplete copies left by a stopped run were removed (their originals are in place):\n");
        for (const Path& copy : report.removed_cut_off_copies) {
            out << "  " << copy << "\n";
        }
    }
    if (!report.not_put_back.empty()) {
        out << tr_count(static_cast<std::int64_t>(report.not_put_back.size()), "%1 file stays where it is:\n",
                        "%1 files stay where they are:\n");
        for (const LeftFile& file : report.not_put_back) {
            out << "  " << file.path << ": " << file.detail << "\n";
        }
    }
    out << fill(tr("Undo log: %1\n"), {report.log_path});
    switch (report.ending) {
        case ActionEnding::stopped:
            return ActionOutcome::stopped;
        case ActionEnding::done:
            // A finished undo with even one file not put back returns trash_failed, the outcome it
            // shares with a failed trashing.
            return report.not_put_back.empty() ? ActionOutcome::done : ActionOutcome::trash_failed;
        default:
            throw std::runtime_error(report.message);
    }
}

}  // namespace pairwick::scan_tool
