/*
 * Prints each group from findings_of as a heading, a line for its keeper and a line for each other
 * file, in the group's own order. Sizes and pixels are looked up in result.scanned by path, but
 * the keeper and the protected marks go by index, so files and in_protected_folder must stay
 * parallel.
 */
#include "scan_listing.h"

#include <string>

namespace pairwick::scan_tool {

namespace {

std::string facts_of(const ScanResult& result, const Path& path) {
    const auto scanned = result.scanned.find(path);
    if (scanned == result.scanned.end()) {
        return "(not read)";
    }
    const FileStats& stats = scanned->second.stats;
    std::string text = std::to_string(stats.size) + " bytes";
    // A pixel count of zero is left out, so such a file reads as "2048 bytes" alone.
    if (stats.pixels > 0) {
        text += ", " + std::to_string(stats.pixels) + " pixels";
    }
    return text;
}

}  // namespace

void print_listing(std::ostream& out, const ScanResult& result) {
    int duplicates = 0;
    int reviews = 0;
    for (const FindingGroup& group : findings_of(result).groups) {
        const bool review = group.kind == GroupKind::review;
        // Only the chosen counter advances: duplicate, review, duplicate prints Group 1, Review 1,
        // Group 2.
        out << (review ? "Review " : "Group ") << (review ? ++reviews : ++duplicates)
            << (group.all_protected() ? " (every file protected: nothing moves)" : "") << "\n";
        const auto protected_mark = [&group](std::size_t file) {
            return group.in_protected_folder[file] ? " [protected]" : "";
        };
        const Path& kept = group.files[group.keeper];
        out << "  kept  " << kept << " (" << facts_of(result, kept) << ")" << protected_mark(group.keeper) << "\n";
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (i == group.keeper) {
                continue;
            }
            const Path& other = group.files[i];
            out << (review ? "  like  " : "  copy  ") << other << " (" << facts_of(result, other) << ")"
                << protected_mark(i) << ": " << reason_of(result, group, i) << "\n";
        }
    }
}

}  // namespace pairwick::scan_tool
