#include "scan_actions.h"

#include <ctime>

namespace pairwick::scan_tool {

namespace {

Path action_log_path(const Path& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return join_path(folder, "log_" + std::string(stamp, length) + ".txt");
}

PathList review_candidates(const ScanResult& result) {
    PathList files;
    files.reserve(result.review.size());
    for (const ReviewPair& pair : result.review) {
        files.push_back(pair.first);
    }
    return files;
}

bool trash_findings(const ScanResult& result, std::ostream& out) {
    PathList files = result.duplicates;
    const PathList candidates = review_candidates(result);
    files.insert(files.end(), candidates.begin(), candidates.end());
    const std::vector<TrashFailure> failures = stage_for_deletion(files);
    out << "Sent " << files.size() - failures.size() << " files to the trash.\n";
    if (!failures.empty()) {
        out << failures.size() << " files could not be sent to the trash; they stay where they are.\n";
    }
    return failures.empty();
}

// Every file the options ask to move, in the order they will move: the log reserves room for them all.
PathList files_to_move(const CliOptions& options, const ScanResult& result) {
    PathList files;
    if (options.move_duplicates) {
        files = result.duplicates;
    }
    if (options.move_review) {
        const PathList candidates = review_candidates(result);
        files.insert(files.end(), candidates.begin(), candidates.end());
    }
    return files;
}

void run_moves(const CliOptions& options, const ScanResult& result, const MoveControl& control, std::ostream& out,
               std::int64_t& moved) {
    if (options.move_duplicates) {
        const MoveResult done = move_files(result.duplicates, result.dup_folder, control);
        moved += done.moved_count;
        out << "Moved " << done.moved_count << " duplicates (" << done.recovered_size << ") to "
            << result.dup_folder << "\n";
    }
    if (options.move_review) {
        if (!control.keep_going->load()) {
            throw MoveStopped("The moves were stopped before the review candidates", 0);
        }
        const MoveResult done = move_review_files(result.review, result.review_folder, control);
        moved += done.moved_count;
        out << "Moved " << done.moved_count << " review candidates (" << done.recovered_size << ") to "
            << result.review_folder << "\n";
    }
}

// The log is opened before the first move and every move is on it before the next starts, so however
// the moves end, what moved is on record. Runs of the tool never share a log, even within one second.
ActionOutcome move_findings(const CliOptions& options, const ScanResult& result,
                            const std::atomic<bool>& keep_going, std::ostream& out) {
    MoveJournal journal =
        open_move_journal(action_log_path(options.folder), LogNaming::next_free, files_to_move(options, result));
    std::int64_t moved = 0;
    try {
        run_moves(options, result, {&journal, &keep_going}, out, moved);
    } catch (const MoveError& error) {
        close_unfinished_move_journal(journal, error.what());
        out << "Moved " << moved + error.moved_count << " files before the moves stopped.\n"
            << "Action log of the moved files: " << journal.path << "\n";
        if (dynamic_cast<const MoveStopped*>(&error) != nullptr) {
            return ActionOutcome::stopped;
        }
        throw;
    }
    try {
        complete_move_journal(journal, result.dup_groups, result.review_groups, result.errors);
    } catch (const std::exception&) {
        out << "The full action log could not be written; " << journal.path << " lists every moved file.\n";
        throw;
    }
    out << "Action log: " << journal.path << "\n";
    return ActionOutcome::done;
}

}  // namespace

ActionOutcome run_actions(const CliOptions& options, const ScanResult& result, const std::atomic<bool>& keep_going,
                          std::ostream& out) {
    const bool wants_action = options.move_duplicates || options.move_review || options.trash;
    if (!wants_action) {
        return ActionOutcome::done;
    }
    if (result.empty || result.aborted) {
        out << (options.trash ? "Nothing was sent to the trash: " : "No files were moved: ")
            << (result.aborted ? "the scan was stopped.\n"
                               : "there were no pictures, videos or audio to compare.\n");
        return ActionOutcome::done;
    }
    if (options.trash) {
        return trash_findings(result, out) ? ActionOutcome::done : ActionOutcome::trash_failed;
    }
    return move_findings(options, result, keep_going, out);
}

}  // namespace pairwick::scan_tool
