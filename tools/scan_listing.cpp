#include "scan_listing.h"

#include <set>
#include <string>
#include <unordered_map>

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

}  // namespace

Path really_kept(const ScanResult& result, const Path& master) {
    std::unordered_map<std::string_view, const Path*> displaced_by;
    for (const auto& entry : result.dup_groups) {
        for (const Path& moved : entry.second.moved) {
            displaced_by.emplace(moved, &entry.second.master);
        }
    }
    // A chain never loops in a matcher's result; the set guards against a result made otherwise.
    std::set<Path> seen{master};
    Path kept = master;
    for (auto next = displaced_by.find(kept); next != displaced_by.end(); next = displaced_by.find(kept)) {
        if (!seen.insert(*next->second).second) {
            break;
        }
        kept = *next->second;
    }
    return kept;
}

std::string reason_not_kept(const FileStats& copy, const FileStats& kept) {
    if (copy.pixels != kept.pixels) {
        return copy.pixels < kept.pixels ? "fewer pixels" : "more pixels, but displaced";
    }
    if (copy.size != kept.size) {
        return copy.size < kept.size ? "smaller file" : "larger file, but displaced";
    }
    return copy.mod_date > kept.mod_date ? "newer" : "the same file";
}

void print_listing(std::ostream& out, const ScanResult& result) {
    int number = 0;
    for (const auto& [key, group] : result.dup_groups) {
        const Path kept = really_kept(result, group.master);
        out << "Group " << ++number << "\n";
        out << "  kept  " << kept << " (" << facts_of(result, kept) << ")\n";
        const auto kept_facts = result.scanned.find(kept);
        for (const Path& copy : group.moved) {
            if (copy == kept) {
                continue;
            }
            const auto copy_facts = result.scanned.find(copy);
            const std::string reason = copy_facts != result.scanned.end() && kept_facts != result.scanned.end()
                                           ? reason_not_kept(copy_facts->second.stats, kept_facts->second.stats)
                                           : "a copy";
            out << "  copy  " << copy << " (" << facts_of(result, copy) << "): " << reason << "\n";
        }
    }
    number = 0;
    for (const ReviewPair& pair : result.review) {
        out << "Review " << ++number << "\n";
        out << "  candidate  " << pair.first << " (" << facts_of(result, pair.first) << ")\n";
        out << "  looks like " << pair.second << " (" << facts_of(result, pair.second) << ")\n";
    }
}

}  // namespace pairwick::scan_tool
