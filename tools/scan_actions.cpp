#include "scan_actions.h"

#include "scan_summary.h"

namespace pairwick::scan_tool {

namespace {

constexpr const char* ARROW = " \u2192 ";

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

void print_left(const ActionReport& report, std::ostream& out) {
    for (const LeftReason reason : LEFT_REASONS) {
        const std::int64_t count = report.left_count(reason);
        if (count == 0) {
            continue;
        }
        const LeftWords words = left_because(reason);
        out << count_text(count, words.one, words.many) << ":\n";
        for (const LeftFile& file : report.left) {
            if (file.reason == reason) {
                out << "  " << file.path << ": " << file.detail << "\n";
            }
        }
    }
}

ActionOutcome dry_run(const ActionRequest& request, const ScanResult& result, std::ostream& out) {
    for (const PlannedStep& step : plan_action(result, request)) {
        if (step.left) {
            out << "would leave " << step.from << ": " << step.left->detail << "\n";
        } else if (request.kind == ActionKind::trash) {
            out << "would send " << step.from << " to the trash\n";
        } else {
            out << "would move " << step.from << ARROW << step.to << "\n";
        }
    }
    out << "Dry run: nothing was moved and no log was written.\n";
    return ActionOutcome::done;
}

ActionOutcome trash_findings(const ActionReport& report, std::ostream& out) {
    for (const TrashFailure& failure : report.trash_failures) {
        out << "Error deleting " << failure.path << ": " << failure.message << "\n";
    }
    out << "Sent " << count_of(report.moved_count(), "file", "files") << " to the trash.\n";
    if (!report.trash_failures.empty()) {
        out << count_text(static_cast<std::int64_t>(report.trash_failures.size()),
                          "file could not be sent to the trash; it stays where it is",
                          "files could not be sent to the trash; they stay where they are")
            << ".\n";
    }
    print_left(report, out);
    out << "Action log: " << report.log_path << "\n";
    return report.trash_failures.empty() ? ActionOutcome::done : ActionOutcome::trash_failed;
}

void print_moves(const CliOptions& options, const ActionReport& report, const ScanResult& result,
                 std::ostream& out) {
    if (options.move_duplicates) {
        out << "Moved " << count_of(report.duplicates.moved_count, "duplicate", "duplicates") << " ("
            << format_size(report.duplicates.recovered_bytes) << ") to " << result.dup_folder << "\n";
    }
    if (options.move_review) {
        out << "Moved " << count_of(report.review.moved_count, "review candidate", "review candidates") << " ("
            << format_size(report.review.recovered_bytes) << ") to " << result.review_folder << "\n";
    }
}

}  // namespace

ActionOutcome run_actions(const CliOptions& options, const ScanResult& result, const std::atomic<bool>& keep_going,
                          std::ostream& out) {
    const bool wants_action = options.move_duplicates || options.move_review || options.trash;
    if (!wants_action) {
        return ActionOutcome::done;
    }
    if (result.ending != ScanEnding::complete) {
        out << (options.trash ? "Nothing was sent to the trash: " : "No files were moved: ")
            << (result.ending == ScanEnding::empty ? "there were no pictures, videos or audio to compare.\n"
                                                   : "the scan was stopped.\n");
        return ActionOutcome::done;
    }
    const ActionRequest request = request_for(options, result, keep_going);
    if (options.dry_run) {
        return dry_run(request, result, out);
    }
    const ActionReport report = run_action(result, request);
    switch (report.ending) {
        case ActionEnding::log_not_made:
        case ActionEnding::no_trash:
        case ActionEnding::busy:
            throw std::runtime_error(report.message);
        case ActionEnding::failed:
        case ActionEnding::stopped:
            out << "Moved " << count_of(report.moved_count(), "file", "files") << " before the moves stopped.\n";
            print_left(report, out);
            out << "Action log of the moved files: " << report.log_path << "\n";
            if (report.ending == ActionEnding::stopped) {
                return ActionOutcome::stopped;
            }
            throw std::runtime_error(report.message);
        case ActionEnding::log_incomplete:
            print_moves(options, report, result, out);
            out << "The full action log could not be written; " << report.log_path << " lists every moved file.\n";
            throw std::runtime_error(report.message);
        case ActionEnding::done:
            break;
    }
    if (options.trash) {
        return trash_findings(report, out);
    }
    print_moves(options, report, result, out);
    print_left(report, out);
    out << "Action log: " << report.log_path << "\n";
    return ActionOutcome::done;
}

ActionOutcome run_undo(const std::string& log_path, const PathList& protected_folders,
                       const std::atomic<bool>& keep_going, std::ostream& out) {
    const UndoReport report = undo_action(log_path, &keep_going, {}, protected_folders);
    if (report.ending == ActionEnding::log_not_made || report.ending == ActionEnding::busy) {
        throw std::runtime_error(report.message);
    }
    out << "Put back " << count_of(report.put_back, "file", "files") << ".\n";
    if (report.already_home > 0) {
        out << count_text(report.already_home, "file was already back where it was",
                          "files were already back where they were")
            << ".\n";
    }
    if (!report.removed_cut_off_copies.empty()) {
        out << count_text(static_cast<std::int64_t>(report.removed_cut_off_copies.size()),
                          "incomplete copy left by a stopped run was removed (its original is in place)",
                          "incomplete copies left by a stopped run were removed (their originals are in place)")
            << ":\n";
        for (const Path& copy : report.removed_cut_off_copies) {
            out << "  " << copy << "\n";
        }
    }
    if (!report.not_put_back.empty()) {
        out << count_text(static_cast<std::int64_t>(report.not_put_back.size()), "file stays where it is",
                          "files stay where they are")
            << ":\n";
        for (const LeftFile& file : report.not_put_back) {
            out << "  " << file.path << ": " << file.detail << "\n";
        }
    }
    out << "Undo log: " << report.log_path << "\n";
    switch (report.ending) {
        case ActionEnding::stopped:
            return ActionOutcome::stopped;
        case ActionEnding::done:
            return report.not_put_back.empty() ? ActionOutcome::done : ActionOutcome::trash_failed;
        default:
            throw std::runtime_error(report.message);
    }
}

}  // namespace pairwick::scan_tool
