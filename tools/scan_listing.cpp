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
    if (stats.pixels > 0) {
        text += ", " + std::to_string(stats.pixels) + " pixels";
    }
    return text;
}

// Why `copy` is not kept; a smaller picture names both pixel counts, so a resized copy shows as one.
std::string reason_with_sizes(const FileStats& copy, const FileStats& kept) {
    std::string reason = reason_not_kept(copy, kept);
    if (copy.pixels != kept.pixels && copy.pixels > 0 && kept.pixels > 0) {
        reason += " (" + std::to_string(copy.pixels) + " against " + std::to_string(kept.pixels) + ")";
    }
    return reason;
}

}  // namespace

void print_listing(std::ostream& out, const ScanResult& result) {
    int duplicates = 0;
    int reviews = 0;
    for (const FindingGroup& group : findings_of(result).groups) {
        const bool review = group.kind == GroupKind::review;
        out << (review ? "Review " : "Group ") << (review ? ++reviews : ++duplicates) << "\n";
        const Path& kept = group.files[group.keeper];
        out << "  kept  " << kept << " (" << facts_of(result, kept) << ")\n";
        const auto kept_facts = result.scanned.find(kept);
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (i == group.keeper) {
                continue;
            }
            const Path& other = group.files[i];
            const auto other_facts = result.scanned.find(other);
            const std::string reason = other_facts != result.scanned.end() && kept_facts != result.scanned.end()
                                           ? reason_with_sizes(other_facts->second.stats, kept_facts->second.stats)
                                           : "not read";
            out << (review ? "  like  " : "  copy  ") << other << " (" << facts_of(result, other)
                << "): " << reason << "\n";
        }
    }
}

}  // namespace pairwick::scan_tool
