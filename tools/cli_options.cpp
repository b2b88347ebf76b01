/*
 * Turns the command line into a CliRequest: a scan, an undo, help, version or a usage error with
 * its message. parse_cli first looks for help and version itself, then lets a Parser, whose CLI11
 * options are bound straight to the request's CliOptions, fill in the values. Parse errors are
 * reworded by plain_message, and rules that span several options are checked afterwards, by hand.
 * Nothing is printed here and no parse error leaves parse_cli as an exception; the caller acts on
 * the returned request. usage_text builds the same Parser, so the help text and the accepted
 * options come from one list.
 */
#include "cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "tool_texts.h"

namespace pairwick::scan_tool {

namespace {

// The two forms of the command, above the option list CLI11 writes from the options themselves.
constexpr const char* USAGE = tr_noop(
    "Usage: pairwick-scan [OPTION]... FOLDER\n"
    "  or:  pairwick-scan --undo LOG [--protect DIR]...\n");

// Used twice: as the app's description in Parser and directly by make_help. Like the other texts
// here it is a compile-time constant, so it goes through tr where it is used.
constexpr const char* DESCRIPTION = tr_noop(
    "Finds duplicate and look-alike pictures, videos and audio under FOLDER and prints a summary.\n"
    "Without an action option nothing is moved or deleted.\n");

// Handed to CLI11 as the footer, so it ends the help text. It only describes the statuses; nothing
// in this code returns these numbers, so a change in the caller has to be repeated here.
constexpr const char* EXIT_STATUS = tr_noop(
    "Exit status: 0 done, 1 the scan, a move, the log or the report failed (writing standard output\n"
    "too), 2 usage error (also a FOLDER that does not exist or is no folder), 3 done, but some files\n"
    "could not be read (each named on standard error). Stopped by Ctrl-C or SIGTERM, it cleans up and\n"
    "then ends by that signal (a shell shows 130 or 143).");

// Lays out the help. make_help sets the order of the parts, and CLI11's make_groups calls the two
// make_option overrides for each option row.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() {
        // Width of the column with the option names. make_option_desc subtracts it from 92, which
        // leaves 92 - 21 = 71 characters for a description; it must stay below 92, as the
        // subtraction is unsigned.
        column_width(21);
        label("OPTIONS", tr("Options"));
    }
    // The passed name is ignored because USAGE spells the program name out. The base class's list
    // of positionals is left out, so FOLDER gets no row of its own.
    std::string make_help(const CLI::App* app, std::string /*name*/, CLI::AppFormatMode mode) const override {
        return std::string(tr(USAGE)) + "\n" + tr(DESCRIPTION) + make_groups(app, mode) + "\n" + make_footer(app);
    }
    // Options alone, without CLI11's type and default badges: the descriptions say what a value is.
    std::string make_option_opts(const CLI::Option* option) const override {
        // A type size of 0 marks a flag, which takes no value and so shows nothing after its name.
        // An option with a value shows its option_text, as in "--level LEVEL", so a new one needs
        // that text set.
        return option->get_type_size() == 0 ? std::string() : " " + option->get_option_text();
    }
    // Descriptions wrapped to fit 92 columns beside the option names, as a terminal shows them.
    std::string make_option_desc(const CLI::Option* option) const override {
        return wrapped(option->get_description(), 92 - get_column_width());
    }

private:
    // Greedy wrapping: words are split at spaces and put on the current line while they fit.
    // `line` is the width used so far, and 0 means that no word stands on the line yet. A word
    // wider than `width` is never cut; it gets a line that is too long.
    static std::string wrapped(const std::string& text, std::size_t width) {
        std::string out;
        std::size_t line = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            // Counted in characters, not bytes, so that a translation's accents do not shorten its lines.
            const auto word = static_cast<std::size_t>(std::count_if(
                text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end),
                [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
            // The 1 is the space before the word. With width 71 and 66 characters used, a word of
            // 4 gives 66 + 1 + 4 = 71 and stays; a word of 5 gives 72 and starts a new line.
            if (line > 0 && line + 1 + word > width) {
                out += '\n';
                line = 0;
            } else if (line > 0) {
                out += ' ';
                ++line;
            }
            out.append(text, start, end - start);
            line += word;
            // Steps over the space just found. After the last word this is past the end of the
            // text, which ends the loop.
            start = end + 1;
        }
        return out;
    }
};

// Everything the command line can say, bound to where each value goes. `help` and `version` end
// parsing as soon as they are seen, whatever follows.
struct Parser {
    CLI::App app{tr(DESCRIPTION), "pairwick-scan"};
    std::string level;
    std::vector<std::string> folders;
    bool help = false;
    bool version = false;

    // CLI11 keeps references to `options` and to this object's own fields and writes through them
    // while parsing, so `options` must outlive the Parser.
    explicit Parser(CliOptions& options) {
        app.formatter(std::make_shared<HelpFormatter>());
        app.footer(tr(EXIT_STATUS));
        // Without a name this removes CLI11's built-in help flag, which would otherwise clash with
        // the "-h,--help" added below.
        app.set_help_flag();
        // Defaults are copied into an option when it is added, so this has to come before the
        // first add_option or add_flag.
        app.option_defaults()->group(tr("Options"));
        app.allow_extras(false);
        app.add_option("--level", level,
                       tr("how alike two files must be: strict (identical pictures only), balanced (default), "
                          "similar or broad (loosest)"))
            ->option_text("LEVEL");
        app.add_flag(
            "-r,--resized", options.resized,
            tr("also find resized and squashed copies (a web version, a thumbnail, a messenger's re-send): "
               "compare every picture with every other, whatever its resolution or shape; the file with "
               "more pixels is kept"));
        app.add_flag(
            "--similar-videos", options.similar_videos,
            tr("also find re-encoded videos (the same clip at another size, bitrate or codec, remuxed, or "
               "with bars added): a few frames of each video are decoded and compared; the video with the "
               "most picture inside its bars is kept, then the longer one"));
        // Each --protect takes exactly one value. A list option would otherwise go on collecting,
        // and in "--protect DIR FOLDER" it would swallow FOLDER too.
        app.add_option("--protect", options.protected_folders,
                       tr("never move or trash a file inside DIR (give it once for each folder): a group keeps a "
                          "file of DIR before any other, and a group whose files all lie in DIR moves nothing; "
                          "with --undo, no file is taken out of DIR (nor out of the folders the log protected)"))
            ->option_text("DIR")
            ->allow_extra_args(false);
        app.add_option(
               "-j,--json", options.json_file,
               tr("also write the whole result to FILE as JSON; with FILE '-', to standard output, and the "
                  "summary to standard error"))
            ->option_text("FILE");
        app.add_flag("--move-duplicates", options.move_duplicates,
                     tr("move the duplicates into FOLDER/Duplicates"));
        app.add_flag("--move-review", options.move_review,
                     tr("move the review candidates into FOLDER/For Review"));
        app.add_flag(
            "--trash", options.trash,
            tr("send duplicates and review candidates to the trash. Each action also writes the action log "
               "FOLDER/log_YYYYMMDD_HHMMSS.txt, which says where each file went. A file moves only while "
               "it is the file that was scanned, and never through a symbolic link."));
        app.add_flag("-n,--dry-run", options.dry_run,
                     tr("with an action: print what it would move and where, touch nothing"));
        app.add_flag("-0,--null", options.null_separated,
                     tr("with --list: one record a file, ended by NUL, the name last and as it is "
                        "(GROUP, ROLE, SIZE, PIXELS, REASON, NAME, separated by tabs), as find -print0 does"));
        app.add_flag(
            "-l,--list", options.list,
            tr("print each group's kept file, then its copies, with size, pixels and why each is not kept; "
               "then the review pairs"));
        app.add_option(
               "--undo", options.undo_log,
               tr("put back every file the action that wrote LOG moved or sent to the trash, newest first; "
                  "writes undo_YYYYMMDD_HHMMSS.txt beside LOG (in $XDG_STATE_HOME/pairwick when that disk is "
                  "full)"))
            ->option_text("LOG");
        app.add_flag("--verbose", options.verbose, tr("also show the scan's diagnostic lines, on standard error"));
        app.add_flag(
            "--no-cache", options.no_cache,
            tr("read every file afresh: neither use nor update the fingerprints kept from earlier scans (in "
               "$XDG_CACHE_HOME/pairwick, by default ~/.cache/pairwick)"));
        app.add_flag("-h,--help", help, tr("show this text"));
        app.add_flag("--version", version, tr("show the version"));
        // Collected as a list so that a second folder gets through CLI11 and parse_cli can name it
        // in its own message.
        app.add_option("FOLDER", folders, tr("the folder to scan"));
        // Has to stay last: an option added after this loop would still accept the "=value" form.
        for (CLI::Option* option : app.get_options()) {
            // "--verbose=no" and the like are refused rather than read as a truth value.
            option->disable_flag_override();
        }
    }
};

// CLI11's message in the words this tool has always used for the common mistakes.
std::string plain_message(const CLI::ParseError& error) {
    // The cases below are recognised by CLI11's English wording. If that wording changes, the
    // message falls through to the end and is shown as CLI11 wrote it.
    std::string message = error.what();
    const std::size_t colon = message.find(':');
    if (message.find(" was given a disallowed flag override") != std::string::npos) {
        // The name stands first and without dashes: "verbose was given a disallowed flag override"
        // becomes "--verbose".
        return fill(tr("option '%1' takes no value"), {"--" + message.substr(0, message.find(' '))});
    }
    if (message.rfind("--", 0) == 0 && colon != std::string::npos &&
        message.find(" missing") != std::string::npos) {
        // Keeps what stands before the colon, so "--level: 1 required LEVEL missing" yields
        // "--level".
        return fill(tr("option '%1' needs a value"), {message.substr(0, colon)});
    }
    if (const auto* extras = dynamic_cast<const CLI::ExtrasError*>(&error); extras != nullptr) {
        const std::size_t name = message.find(": ");
        // Keeps what follows the first ": ", which is the list of arguments nobody claimed, or the
        // whole message if there is no such mark.
        return fill(tr("unknown option '%1'"), {name == std::string::npos ? message : message.substr(name + 2)});
    }
    return message;
}

// Starts from a fresh request, so options already read from a faulty command line do not reach the
// caller.
CliRequest usage_error(std::string message) {
    CliRequest request;
    request.action = CliRequest::Action::usage_error;
    request.error = std::move(message);
    return request;
}

}  // namespace

// The name must match exactly, including case. An unknown name gives nullopt, which parse_cli
// turns into a usage error.
std::optional<int> level_threshold(const std::string& level) {
    for (const CleaningLevel& entry : CLEANING_LEVELS) {
        if (entry.name == level) {
            return entry.threshold;
        }
    }
    return std::nullopt;
}

CliRequest parse_cli(const std::vector<std::string>& args) {
    CliRequest request;
    // Help and version answer at once, however the rest of the line reads, as they always have.
    for (const std::string& arg : args) {
        // After "--" the arguments are no longer options, so "-- --help" names a folder called
        // "--help".
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            request.action = CliRequest::Action::help;
            return request;
        }
        if (arg == "--version") {
            request.action = CliRequest::Action::version;
            return request;
        }
    }
    Parser parser(request.options);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        parser.app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return usage_error(plain_message(error));
    }
    // The count catches a --level given with an empty value, which is then looked up like any
    // other. Without --level the threshold keeps its default from CliOptions.
    if (!parser.level.empty() || parser.app.count("--level") > 0) {
        const std::optional<int> threshold = level_threshold(parser.level);
        if (!threshold) {
            return usage_error(
                fill(tr("unknown level '%1' (use strict, balanced, similar or broad)"), {parser.level}));
        }
        request.options.threshold = *threshold;
    }
    if (request.options.json_file && request.options.json_file->empty()) {
        return usage_error(tr("--json needs a file name"));
    }
    if (request.options.undo_log && request.options.undo_log->empty()) {
        return usage_error(tr("--undo needs the log of the action to undo"));
    }
    const std::vector<std::string>& folders = parser.folders;
    // Undo is settled here, ahead of the checks below, which concern a scan alone.
    if (request.options.undo_log) {
        if (!folders.empty()) {
            return usage_error(tr("--undo takes the log alone, no folder"));
        }
        request.action = CliRequest::Action::undo;
        return request;
    }
    // The test for an empty list must come first, since front() on an empty vector is undefined.
    if (folders.empty() || folders.front().empty()) {
        return usage_error(tr("no folder to scan"));
    }
    if (folders.size() > 1) {
        return usage_error(fill(tr("only one folder can be scanned, got '%1' too"), {folders[1]}));
    }
    // The two move options may be given together; only --trash excludes them.
    if (request.options.trash && (request.options.move_duplicates || request.options.move_review)) {
        // Trashing after a move would only fail for every file already moved.
        return usage_error(tr("--trash cannot be combined with --move-duplicates or --move-review"));
    }
    if (request.options.null_separated && !request.options.list) {
        return usage_error(tr("--null goes with --list"));
    }
    // This only tests the folders: protected_folders keeps them as typed, and the first one that
    // fails ends the parsing with its reason.
    for (const std::string& folder : request.options.protected_folders) {
        // A mistyped folder would protect nothing without a word: refuse it before anything is read.
        std::string why;
        if (!resolve_protected_folder(folder, why)) {
            std::string message = "--protect ";
            message.append(folder).append(": ").append(why);
            return usage_error(message);
        }
    }
    // Stored as typed; whether the folder exists is not looked at here.
    request.options.folder = folders.front();
    return request;
}

// The Parser needs a CliOptions to bind to, but nothing is parsed, so it is never filled. The
// texts pass through tr again on each call.
std::string usage_text() {
    CliOptions unused;
    return Parser(unused).app.help();
}

}  // namespace pairwick::scan_tool
