/*
 * Prints the closing lines of a scan, choosing between three outcomes. An empty scan gets a
 * notice, its inventory and its error count; an aborted one, or one with no recoverable size,
 * prints nothing; any other gets the full set of counts. Lines about optional searches, protected
 * folders and the skipped-files log appear only when the result has them.
 */
#include "scan_summary.h"

#include <cstdio>
#include <string>

namespace pairwick::scan_tool {

namespace {

void print_inventory(std::ostream& out, const ScanResult& result) {
    const Inventory& inventory = result.inventory;
    out << "Files found: " << result.true_total << "\n"
        << "  Images: " << inventory.images.size() << "\n"
        << "  Videos: " << inventory.videos.size() << "\n"
        << "  Audio: " << inventory.audio.size() << "\n"
        << "  Others: " << inventory.others.size() << "\n";
}

// "0 Bytes" reads as "0 bytes" in a sentence; the other units keep their capitals.
std::string in_words(std::string size) {
    if (size.ends_with(" Bytes")) {
        // The match guarantees at least six characters, so the subtraction can't wrap. For "512
        // Bytes", 9 - 5 = 4 is the index of the B.
        size.replace(size.size() - 5, 1, "b");
    }
    return size;
}

// Under a second a whole count would say "0 s"; tenths say how long it took.
std::string duration_text(const ScanResult& result) {
    // An elapsed time of exactly zero falls through to the whole-second count. 0.42 prints "0.4 s"
    // and 0.97 rounds up to "1.0 s", which still fits the buffer.
    if (result.elapsed_seconds > 0.0 && result.elapsed_seconds < 1.0) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f s", result.elapsed_seconds);
        return text;
    }
    return std::to_string(result.duration) + " s";
}

}  // namespace

std::string count_of(std::int64_t count, const char* one, const char* many) {
    return count_text(count, one, many);
}

void print_summary(std::ostream& out, const ScanResult& result) {
    // Tested before recoverable_size, so an empty scan reports its inventory and errors even when
    // it carries no size.
    if (result.ending == ScanEnding::empty) {
        out << "No files found to scan\n";
        print_inventory(out, result);
        out << "Errors: " << result.errors.size() << "\n";
        return;
    }
    // The aborted shape holds nothing worth counting; the caller reports the stop.
    if (result.ending == ScanEnding::aborted || !result.recoverable_size) {
        return;
    }
    print_inventory(out, result);
    if (result.resized) {
        out << "Resized copies: looked for (every picture compared with every other)\n";
    }
    if (result.similar_videos) {
        out << "Re-encoded videos: looked for (a few frames of each video compared)\n";
    }
    if (!result.protected_folders.empty()) {
        // Counts files, not folders: two folders holding one grouped file between them give "2 (1
        // file of the groups stays there)".
        std::int64_t staying = 0;
        for (const auto& [path, scanned] : result.scanned) {
            staying += scanned.stats.in_protected_folder ? 1 : 0;
        }
        out << "Protected folders: " << result.protected_folders.size() << " ("
            << count_text(staying, "file of the groups stays there", "files of the groups stay there") << ")\n";
    }
    // The early return above ensures that recoverable_size holds a value when it is dereferenced
    // here.
    out << "Duplicates: " << result.duplicates.size() << "\n"
        << "Review pairs: " << result.review.size() << "\n"
        << "Errors: " << result.errors.size() << "\n"
        << "Recoverable size: " << in_words(*result.recoverable_size) << "\n"
        << "Duration: " << duration_text(result) << "\n";
    if (result.skipped_log) {
        out << "Skipped files log: " << *result.skipped_log << "\n";
    }
}

}  // namespace pairwick::scan_tool
