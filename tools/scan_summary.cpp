/*
 * Prints the closing figures of a scan as translated lines, in a shape that depends on how the
 * scan ended. print_summary handles an empty scan first, then returns silently for one without
 * usable totals, and otherwise writes the inventory, the optional notes and the counts. A scan
 * stopped during matching still gets its figures if it has a recoverable size.
 */
#include "scan_summary.h"

#include <cstdio>
#include <string>

#include "tool_texts.h"

namespace pairwick::scan_tool {

namespace {

void print_inventory(std::ostream& out, const ScanResult& result) {
    const Inventory& inventory = result.inventory;
    const auto size = [](const PathList& list) { return digits(static_cast<std::int64_t>(list.size())); };
    out << fill(tr("Files found: %1\n"), {digits(static_cast<std::int64_t>(result.true_total))})
        << fill(tr("  Images: %1\n"), {size(inventory.images)})
        << fill(tr("  Videos: %1\n"), {size(inventory.videos)})
        << fill(tr("  Audio: %1\n"), {size(inventory.audio)})
        << fill(tr("  Others: %1\n"), {size(inventory.others)});
}

// "0 Bytes" reads as "0 bytes" in a sentence; the other units keep their capitals.
std::string in_words(std::string size) {
    if (size.ends_with(" Bytes")) {
        // The B stands five places from the end: in "0 Bytes", 7 characters long, that is index 2.
        // The space in the test keeps a longer unit that merely ends in "Bytes" unchanged.
        size.replace(size.size() - 5, 1, "b");
    }
    return size;
}

// Under a second a whole count would say "0 s"; tenths say how long it took.
std::string duration_text(const ScanResult& result) {
    // An elapsed time of 0.42 prints as "0.4 s". A value of exactly 0 does not count as under a
    // second and falls through to the whole count in duration.
    if (result.elapsed_seconds > 0.0 && result.elapsed_seconds < 1.0) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", result.elapsed_seconds);
        return fill(tr("%1 s"), {text});
    }
    return fill(tr("%1 s"), {std::to_string(result.duration)});
}

}  // namespace

void print_summary(std::ostream& out, const ScanResult& result) {
    if (result.ending == ScanEnding::empty) {
        out << tr("No files found to scan\n");
        print_inventory(out, result);
        out << fill(tr("Errors: %1\n"), {digits(static_cast<std::int64_t>(result.errors.size()))});
        return;
    }
    // The aborted shape holds nothing worth counting; the caller reports the stop.
    if (result.ending == ScanEnding::aborted || !result.recoverable_size) {
        return;
    }
    print_inventory(out, result);
    if (result.resized) {
        out << tr("Resized copies: looked for (every picture compared with every other)\n");
    }
    if (result.similar_videos) {
        out << tr("Re-encoded videos: looked for (a few frames of each video compared)\n");
    }
    if (!result.protected_folders.empty()) {
        std::int64_t staying = 0;
        // Counts the scanned files that lie in a protected folder; the number of folders
        // themselves is printed separately, so 2 folders may go with 0 files.
        for (const auto& [path, scanned] : result.scanned) {
            staying += scanned.stats.in_protected_folder ? 1 : 0;
        }
        out << fill(tr("Protected folders: %1 (%2)\n"),
                    {digits(static_cast<std::int64_t>(result.protected_folders.size())),
                     tr_count(staying, "%1 file of the groups stays there", "%1 files of the groups stay there")});
    }
    const auto count = [](std::size_t n) { return digits(static_cast<std::int64_t>(n)); };
    out << fill(tr("Duplicates: %1\n"), {count(result.duplicates.size())})
        << fill(tr("Review pairs: %1\n"), {count(result.review.size())})
        << fill(tr("Errors: %1\n"), {count(result.errors.size())})
        << fill(tr("Recoverable size: %1\n"), {in_words(*result.recoverable_size)})
        << fill(tr("Duration: %1\n"), {duration_text(result)});
    // Present only when a log path was recorded, so its absence prints no line instead of an empty
    // path.
    if (result.skipped_log) {
        out << fill(tr("Skipped files log: %1\n"), {*result.skipped_log});
    }
}

}  // namespace pairwick::scan_tool
