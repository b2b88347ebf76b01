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

bool trash_findings(const ScanResult& result, std::ostream& out) {
    PathList files = result.duplicates;
    for (const ReviewPair& pair : result.review) {
        files.push_back(pair.first);
    }
    const std::vector<TrashFailure> failures = stage_for_deletion(files);
    out << "Sent " << files.size() - failures.size() << " files to the trash.\n";
    if (!failures.empty()) {
        out << failures.size() << " files could not be sent to the trash; they stay where they are.\n";
    }
    return failures.empty();
}

}  // namespace

bool run_actions(const CliOptions& options, const ScanResult& result, std::ostream& out) {
    const bool wants_action = options.move_duplicates || options.move_review || options.trash;
    if (!wants_action) {
        return true;
    }
    if (result.empty || result.aborted) {
        out << (options.trash ? "Nothing was sent to the trash: " : "No files were moved: ")
            << (result.aborted ? "the scan was stopped.\n"
                               : "there were no pictures, videos or audio to compare.\n");
        return true;
    }
    if (options.trash) {
        return trash_findings(result, out);
    }
    if (options.move_duplicates) {
        const MoveResult moved = move_files(result.duplicates, result.dup_folder);
        out << "Moved " << moved.moved_count << " duplicates (" << moved.recovered_size << ") to "
            << result.dup_folder << "\n";
    }
    if (options.move_review) {
        const MoveResult moved = move_review_files(result.review, result.review_folder);
        out << "Moved " << moved.moved_count << " review candidates (" << moved.recovered_size << ") to "
            << result.review_folder << "\n";
    }
    const Path log_path = action_log_path(options.folder);
    write_logs(result.dup_groups, result.review_groups, result.errors, log_path);
    out << "Action log: " << log_path << "\n";
    return true;
}

}  // namespace pairwick::scan_tool
