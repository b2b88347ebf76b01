#include "cli_options.h"

#include <array>
#include <functional>
#include <string_view>
#include <utility>

namespace pairwick::scan_tool {

namespace {

struct LevelName {
    std::string_view name;
    int threshold;
};

// The same four steps the window's radio buttons offer.
constexpr std::array<LevelName, 4> LEVELS{{{"strict", 0}, {"balanced", 2}, {"similar", 5}, {"broad", 10}}};

// One row per option, so that a new option is a new row and a field in CliOptions. A row without a
// value handler is a flag: it either sets a field (`set_flag`) or ends parsing with its action.
struct OptionSpec {
    std::string_view name;
    std::function<std::string(CliOptions&, const std::string&)> take_value;  // returns an error or ""
    CliRequest::Action flag_action = CliRequest::Action::scan;
    std::function<void(CliOptions&)> set_flag = nullptr;
};

const std::vector<OptionSpec>& option_table() {
    static const std::vector<OptionSpec> table{
        {"--level",
         [](CliOptions& options, const std::string& value) -> std::string {
             std::optional<int> threshold = level_threshold(value);
             if (!threshold) {
                 return "unknown level '" + value + "' (use strict, balanced, similar or broad)";
             }
             options.threshold = *threshold;
             return {};
         }},
        {"--json",
         [](CliOptions& options, const std::string& value) -> std::string {
             if (value.empty()) {
                 return "--json needs a file name";
             }
             options.json_file = value;
             return {};
         }},
        {"--move-duplicates", nullptr, CliRequest::Action::scan,
         [](CliOptions& options) { options.move_duplicates = true; }},
        {"--move-review", nullptr, CliRequest::Action::scan,
         [](CliOptions& options) { options.move_review = true; }},
        {"--trash", nullptr, CliRequest::Action::scan, [](CliOptions& options) { options.trash = true; }},
        {"--dry-run", nullptr, CliRequest::Action::scan, [](CliOptions& options) { options.dry_run = true; }},
        {"--list", nullptr, CliRequest::Action::scan, [](CliOptions& options) { options.list = true; }},
        {"--undo",
         [](CliOptions& options, const std::string& value) -> std::string {
             if (value.empty()) {
                 return "--undo needs the log of the action to undo";
             }
             options.undo_log = value;
             return {};
         }},
        {"--verbose", nullptr, CliRequest::Action::scan, [](CliOptions& options) { options.verbose = true; }},
        {"--no-cache", nullptr, CliRequest::Action::scan, [](CliOptions& options) { options.no_cache = true; }},
        {"--help", nullptr, CliRequest::Action::help},
        {"-h", nullptr, CliRequest::Action::help},
        {"--version", nullptr, CliRequest::Action::version},
    };
    return table;
}

const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& option : option_table()) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

CliRequest usage_error(std::string message) {
    CliRequest request;
    request.action = CliRequest::Action::usage_error;
    request.error = std::move(message);
    return request;
}

}  // namespace

std::optional<int> level_threshold(const std::string& level) {
    for (const LevelName& entry : LEVELS) {
        if (entry.name == level) {
            return entry.threshold;
        }
    }
    return std::nullopt;
}

CliRequest parse_cli(const std::vector<std::string>& args) {
    CliRequest request;
    std::vector<std::string> folders;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const OptionSpec* option = find_option(name);
        if (option == nullptr) {
            return usage_error("unknown option '" + name + "'");
        }
        if (!option->take_value) {
            if (equals != std::string::npos) {
                return usage_error("option '" + name + "' takes no value");
            }
            if (option->set_flag) {
                option->set_flag(request.options);
                continue;
            }
            request.action = option->flag_action;
            return request;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return usage_error("option '" + name + "' needs a value");
        }
        if (std::string error = option->take_value(request.options, value); !error.empty()) {
            return usage_error(error);
        }
    }
    if (request.options.undo_log) {
        if (!folders.empty()) {
            return usage_error("--undo takes the log alone, no folder");
        }
        request.action = CliRequest::Action::undo;
        return request;
    }
    if (folders.empty() || folders.front().empty()) {
        return usage_error("no folder to scan");
    }
    if (folders.size() > 1) {
        return usage_error("only one folder can be scanned, got '" + folders[1] + "' too");
    }
    if (request.options.trash && (request.options.move_duplicates || request.options.move_review)) {
        // Trashing after a move would only fail for every file already moved.
        return usage_error("--trash cannot be combined with --move-duplicates or --move-review");
    }
    request.options.folder = folders.front();
    return request;
}

std::string usage_text() {
    return "Usage: pairwick-scan [--level strict|balanced|similar|broad] [--json FILE] [--list]\n"
           "                     [--move-duplicates] [--move-review] [--trash] [--dry-run]\n"
           "                     [--verbose] [--no-cache] FOLDER\n"
           "       pairwick-scan --undo LOG\n"
           "\n"
           "Finds duplicate and look-alike pictures, videos and audio under FOLDER and prints a summary.\n"
           "Without an action option nothing is moved or deleted.\n"
           "\n"
           "  --level LEVEL      how alike two files must be: strict (identical pictures only),\n"
           "                     balanced (default), similar or broad (loosest)\n"
           "  --json FILE        also write the whole result to FILE as JSON; with FILE '-', to\n"
           "                     standard output, and the summary to standard error\n"
           "  --move-duplicates  move the duplicates into FOLDER/Duplicates\n"
           "  --move-review      move the review candidates into FOLDER/For Review\n"
           "  --trash            send duplicates and review candidates to the trash\n"
           "                     Each also writes the action log FOLDER/log_YYYYMMDD_HHMMSS.txt,\n"
           "                     which says where each file went. A file moves only while it is the\n"
           "                     file that was scanned, and never through a symbolic link.\n"
           "  --dry-run          with an action: print what it would move and where, touch nothing\n"
           "  --list             print each group's kept file, then its copies, with size, pixels and\n"
           "                     why each is not kept; then the review pairs\n"
           "  --undo LOG         put back every file the action that wrote LOG moved or sent to the\n"
           "                     trash, newest first; writes undo_YYYYMMDD_HHMMSS.txt beside LOG\n"
           "  --verbose          also show the scan's diagnostic lines, on standard error\n"
           "  --no-cache         read every file afresh: neither use nor update the fingerprints kept\n"
           "                     from earlier scans (in $XDG_CACHE_HOME/pairwick, by default\n"
           "                     ~/.cache/pairwick)\n"
           "  --help             show this text\n"
           "  --version          show the version\n"
           "\n"
           "Exit status: 0 done, 1 the scan, a move, the log or the report failed, 2 usage error (also a\n"
           "FOLDER that does not exist or is no folder), 130 stopped by Ctrl-C.\n";
}

}  // namespace pairwick::scan_tool
