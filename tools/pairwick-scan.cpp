// pairwick-scan: one scan of a folder without the window. It reports what it found and, only when
// asked, moves the findings or sends them to the trash.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli_options.h"
#include "photo_tool_v16.h"
#include "progress_bar.h"
#include "report_file.h"
#include "scan_actions.h"
#include "scan_listing.h"
#include "scan_report.h"
#include "scan_summary.h"
#include "stop_signals.h"
#include "tool_texts.h"

namespace {

using namespace pairwick::scan_tool;

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// What a shell reports for a command ended by SIGINT; scripts can tell a stopped scan apart.
constexpr int EXIT_STOPPED = 130;
// Finished, but some files could not be read: each is named on standard error, as find and du do.
constexpr int EXIT_UNREADABLE = 3;

// The files the scan could not read, one a line on standard error.
void name_unreadable_files(const pairwick::ScanResult& result) {
    constexpr std::string_view TAG = "[ERROR] ";
    for (const std::string& line : result.errors) {
        const std::string_view text = std::string_view(line).substr(line.rfind(TAG, 0) == 0 ? TAG.size() : 0);
        std::cerr << "pairwick-scan: " << text << "\n";
    }
}

// Exit status of the actions that followed a complete scan.
int action_status(ActionOutcome outcome, std::ostream& out = std::cout) {
    switch (outcome) {
        case ActionOutcome::done:
            return 0;
        case ActionOutcome::trash_failed:
            return EXIT_FAILED;
        case ActionOutcome::stopped:
            out << tr("Moves stopped.\n");
            return EXIT_STOPPED;
    }
    return EXIT_FAILED;
}

int run_scan(const CliOptions& options, const char* argv0) {
    // "--json -" gives standard output to the report, so that a script can pipe it; the words for
    // people go to standard error then.
    const bool report_to_stdout = options.json_file && *options.json_file == "-";
    // With -0 standard output holds the NUL-ended records alone, for xargs -0 and its peers.
    const bool records_to_stdout = options.list && options.null_separated && !report_to_stdout;
    std::ostream& out = report_to_stdout || records_to_stdout ? std::cerr : std::cout;
    if (options.json_file && !report_to_stdout) {
        // Fail before a long scan rather than after it.
        check_can_replace(*options.json_file);
    }
    pairwick::init_image_decoding(argv0);
    ProgressBarWorker worker(stderr, options.verbose);
    // Kept alive until the report and the moves are done, so that a late Ctrl-C cannot cut either short.
    StopOnSignals stop_on_signals(worker);
    pairwick::ScanOptions scan_options;
    scan_options.use_fingerprint_store = !options.no_cache;
    scan_options.find_resized = options.resized;
    scan_options.find_similar_videos = options.similar_videos;
    scan_options.protected_folders = options.protected_folders;
    // The tool writes into the scanned folder only when it acts there.
    scan_options.write_skipped_log =
        !options.dry_run && (options.move_duplicates || options.move_review || options.trash);
    pairwick::ScanResult result = pairwick::run_cleaner(options.folder, options.threshold, &worker, scan_options);
    // A stop before the first file was read gives the empty ending; it was still a stop for whoever
    // pressed Ctrl-C.
    const bool stopped = result.stop_asked;
    worker.finish();
    print_summary(out, result);
    if (options.list) {
        print_listing(records_to_stdout ? std::cout : out, result,
                      options.null_separated ? ListingFormat::null_separated : ListingFormat::lines);
    }
    if (report_to_stdout) {
        std::cout << scan_report_text(result) << std::flush;
    } else if (options.json_file) {
        pairwick::scan_tool::write_report(*options.json_file, scan_report_text(result));
    }
    if (stopped) {
        out << tr("Scan stopped.\n");
        return EXIT_STOPPED;
    }
    stop_on_signals.stop_on_every_signal();
    const int status = action_status(run_actions(options, result, worker._is_running, out), out);
    name_unreadable_files(result);
    return status == 0 && !result.errors.empty() ? EXIT_UNREADABLE : status;
}

int run_undo_request(const std::string& log_path, const pairwick::PathList& protected_folders) {
    pairwick::init_image_decoding("pairwick-scan");
    ProgressBarWorker worker(stderr, false);
    StopOnSignals stop_on_signals(worker);
    stop_on_signals.stop_on_every_signal();
    try {
        return action_status(run_undo(log_path, protected_folders, worker._is_running, std::cout));
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "pairwick-scan: " << error.what() << "\n";
        return EXIT_FAILED;
    }
}

// The engine scans a missing folder as an empty one; from a command line that is almost always a typo,
// so the tool refuses it before scanning. Empty when the folder can be scanned.
std::string folder_problem(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return fill(tr("cannot scan '%1': %2"), {folder, std::strerror(errno)});
    }
    if (!S_ISDIR(info.st_mode)) {
        return fill(tr("cannot scan '%1': not a folder"), {folder});
    }
    return {};
}

// A folder that exists but cannot be listed is trouble with the run, not with the command line.
bool folder_can_be_listed(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::cerr << "pairwick-scan: "
                  << fill(tr("cannot read the folder '%1': %2"), {folder, std::strerror(errno)}) << "\n";
        return false;
    }
    ::closedir(dir);
    return true;
}

// Standard output checked to the end: a report lost on a full disk or a closed pipe is a failure, as
// for every tool that writes one.
int with_output_checked(int status) {
    std::cout.flush();
    const bool written = !std::cout.fail() && std::fflush(stdout) == 0;
    const int write_error = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (!written || !closed) {
        const int error = !written ? write_error : errno;
        std::cerr << "pairwick-scan: "
                  << (error != 0 ? fill(tr("write error: %1"), {std::strerror(error)})
                                 : std::string(tr("write error")))
                  << "\n";
        return status == 0 ? EXIT_FAILED : status;
    }
    return status;
}

// What main returns, or, for a run a signal stopped, the end by that signal once all is written.
int finish(int status) {
    status = with_output_checked(status);
    std::cerr.flush();
    if (const int signal = stopping_signal(); signal != 0 && status == EXIT_STOPPED) {
        end_by_signal(signal);
        return 128 + signal;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    start_translations(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CliRequest request = parse_cli(args);
    switch (request.action) {
        case CliRequest::Action::help:
            std::cout << usage_text();
            return finish(0);
        case CliRequest::Action::version:
            std::cout << "pairwick-scan " << PAIRWICK_VERSION << "\n" << pairwick::LICENCE_NOTICE << "\n";
            return finish(0);
        case CliRequest::Action::usage_error:
            std::cerr << "pairwick-scan: " << request.error << "\n"
                      << tr("Try 'pairwick-scan --help' for more information.\n");
            return EXIT_USAGE;
        case CliRequest::Action::undo:
            return finish(run_undo_request(*request.options.undo_log, request.options.protected_folders));
        case CliRequest::Action::scan:
            break;
    }
    if (std::string problem = folder_problem(request.options.folder); !problem.empty()) {
        std::cerr << "pairwick-scan: " << problem << "\n"
                  << tr("Try 'pairwick-scan --help' for more information.\n");
        return EXIT_USAGE;
    }
    if (!folder_can_be_listed(request.options.folder)) {
        return EXIT_FAILED;
    }
    try {
        return finish(run_scan(request.options, argc > 0 ? argv[0] : "pairwick-scan"));
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "pairwick-scan: " << error.what() << "\n";
        return finish(EXIT_FAILED);
    }
}
