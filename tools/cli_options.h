// Command line of pairwick-scan: what to scan, how closely to compare, where the report goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Threshold handed to the engine when no level is named.
inline constexpr int DEFAULT_THRESHOLD = CLEANING_LEVELS[DEFAULT_CLEANING_LEVEL].threshold;

struct CliOptions {
    std::string folder;
    int threshold = DEFAULT_THRESHOLD;
    // Also find resized and squashed copies: compare every picture with every other, whatever its size.
    bool resized = false;
    // Also find re-encoded videos by a few decoded frames of each.
    bool similar_videos = false;
    // Folders whose files never move: a group keeps one of them before any other file.
    std::vector<std::string> protected_folders;
    std::optional<std::string> json_file;
    // Read every file afresh instead of reusing fingerprints kept from earlier scans.
    bool no_cache = false;
    // Actions after a complete scan; without them the tool only reads.
    bool move_duplicates = false;
    bool move_review = false;
    bool trash = false;
    // With an action: print what it would do, one line a file, and touch nothing.
    bool dry_run = false;
    // Print the findings as text: each group's kept file, then its copies and why they are not kept.
    bool list = false;
    bool null_separated = false;  // -0: the listing as NUL-ended records
    // Put back what the action that wrote this log moved; no scan.
    std::optional<std::string> undo_log;
    // The engine's diagnostic lines, on standard error; without it they are dropped, so that standard
    // output holds just the summary.
    bool verbose = false;
};

// What the command line asks for. Exactly one of the three outcomes: show help, show the version, run a
// scan with `options`, or refuse with `error` (a usage error, exit status 2).
struct CliRequest {
    enum class Action { scan, undo, help, version, usage_error };
    Action action = Action::scan;
    CliOptions options;
    std::string error;
};

// Parses the arguments after the program name. Accepts "--name value" and "--name=value"; "--" ends
// the options so that a folder whose name starts with a dash can still be given.
CliRequest parse_cli(const std::vector<std::string>& args);

// Threshold of a cleaning level name ("strict", "balanced", "similar", "broad"), nothing for others.
std::optional<int> level_threshold(const std::string& level);

// The text --help prints.
std::string usage_text();

}  // namespace pairwick::scan_tool
