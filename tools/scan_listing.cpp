/*
 * Prints the groups of a scan result as text, either as indented lines or as records ending in
 * NUL. print_listing takes the groups from findings_of, numbers them and writes the kept file
 * ahead of the others, while facts_of and print_record get size and pixels through stats_of. Lines
 * pass each name through listed_name, which quotes a name that could be mistaken for the text
 * around it; records carry the name raw.
 */
#include "scan_listing.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace pairwick::scan_tool {

namespace {

// Null when the scan holds no entry for the path. Otherwise the pointer leads into `result` and is
// good only as long as that entry stays.
const FileStats* stats_of(const ScanResult& result, const Path& path) {
    const auto scanned = result.scanned.find(path);
    return scanned == nullptr ? nullptr : &scanned->stats;
}

std::string facts_of(const ScanResult& result, const Path& path) {
    const FileStats* stats = stats_of(result, path);
    if (stats == nullptr) {
        return "(not read)";
    }
    std::string text = std::to_string(stats->size) + " bytes";
    if (stats->pixels > 0) {
        text += ", " + std::to_string(stats->pixels) + " pixels";
    }
    return text;
}

bool needs_quotes(std::string_view name) {
    for (const char c : name) {
        // Unsigned, because where char is signed the bytes of a non-ASCII UTF-8 letter are
        // negative and would pass as below 0x20, so every accented name would be quoted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            return true;
        }
    }
    // What follows a name on its line starts with " (", and a reason with ": ".
    return name.find(" (") != std::string_view::npos || name.find(": ") != std::string_view::npos;
}

// One record per file with NUL at its end: a group, a role and facts without tabs, then the name as
// it is, last, so that any byte but NUL may stand in it.
void print_record(std::ostream& out, const std::string& group, const char* role, const ScanResult& result,
                  const Path& path, const std::string& reason) {
    // A file without stats leaves size and pixels empty but keeps their tabs, so the name is the
    // sixth field either way.
    const FileStats* stats = stats_of(result, path);
    out << group << '\t' << role << '\t' << (stats != nullptr ? std::to_string(stats->size) : "") << '\t'
        << (stats != nullptr ? std::to_string(stats->pixels) : "") << '\t' << reason << '\t' << path << '\0';
}

}  // namespace

// The name IMG (1).jpg holds " (", so it comes out in double quotes, though nothing inside it
// needs an escape.
std::string listed_name(std::string_view name) {
    if (!needs_quotes(name)) {
        return std::string(name);
    }
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    // A backslash, an x, two digits and the closing NUL fill the five places
                    // exactly: byte 0x1b becomes \x1b.
                    char escaped[5];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

void print_listing(std::ostream& out, const ScanResult& result, ListingFormat format) {
    int duplicates = 0;
    int reviews = 0;
    for (const FindingGroup& group : findings_of(result).groups) {
        const bool review = group.kind == GroupKind::review;
        // Only the counter of the group's own kind goes up, so two duplicate groups and one review
        // group are headed Group 1, Group 2 and Review 1.
        const std::string heading =
            std::string(review ? "Review " : "Group ") + std::to_string(review ? ++reviews : ++duplicates);
        const Path& kept = group.files[group.keeper];
        if (format == ListingFormat::null_separated) {
            print_record(out, heading, "kept", result, kept, reason_of(result, group, group.keeper));
            for (std::size_t i = 0; i < group.files.size(); ++i) {
                if (i != group.keeper) {
                    print_record(out, heading, review ? "like" : "copy", result, group.files[i],
                                 reason_of(result, group, i));
                }
            }
            continue;
        }
        out << heading << (group.all_protected() ? " (every file protected: nothing moves)" : "") << "\n";
        // in_protected_folder runs parallel to files: one index serves both.
        const auto protected_mark = [&group](std::size_t file) {
            return group.in_protected_folder[file] ? " [protected]" : "";
        };
        out << "  kept  " << listed_name(kept) << " (" << facts_of(result, kept) << ")"
            << protected_mark(group.keeper) << "\n";
        // The keeper need not be the first of the files, so it is skipped by its index, having
        // been printed above.
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (i == group.keeper) {
                continue;
            }
            const Path& other = group.files[i];
            out << (review ? "  like  " : "  copy  ") << listed_name(other) << " (" << facts_of(result, other)
                << ")" << protected_mark(i) << ": " << reason_of(result, group, i) << "\n";
        }
    }
}

}  // namespace pairwick::scan_tool
