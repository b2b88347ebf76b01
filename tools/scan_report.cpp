/*
 * Turns a ScanResult into the JSON report and reads the report's texts back. scan_report_text
 * serializes what scan_result_to_json builds, and that calls one small helper for each structured
 * part of the result. Paths and messages from the scan go through text_to_json, which keeps names
 * that are not UTF-8 recoverable through their hex form; text_from_json is its inverse. Distances
 * and reasons are not stored in the result but asked of the engine while the report is built.
 */
#include "scan_report.h"

#include <algorithm>
#include <unordered_map>

namespace pairwick::scan_tool {

namespace {

using nlohmann::ordered_json;

// The serializer's own check, so that what counts as UTF-8 here is exactly what it writes unchanged.
bool is_utf8(const std::string& text) {
    // Plain ASCII is always valid UTF-8, so most names can be settled without a trial run of the
    // serializer. The cast matters where char is signed: there a byte such as 0xe9 is negative and
    // would pass as below 0x80.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return true;
    }
    try {
        static_cast<void>(ordered_json(text).dump());
        return true;
    } catch (const ordered_json::type_error&) {
        return false;
    }
}

std::string hex_of(const std::string& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // As an unsigned value the byte yields two indexes from 0 to 15: 0xe9 gives 14 and 9,
        // hence "e9". A negative char would index outside DIGITS.
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(DIGITS[byte >> 4]);
        hex.push_back(DIGITS[byte & 0x0f]);
    }
    return hex;
}

ordered_json texts_to_json(const std::vector<std::string>& texts) {
    ordered_json list = ordered_json::array();
    for (const std::string& text : texts) {
        list.push_back(text_to_json(text));
    }
    return list;
}

// Each inner brace is a string followed by a value, which the JSON library reads as key and value,
// so the outer list becomes an object and not an array of arrays.
ordered_json inventory_to_json(const Inventory& inventory) {
    return {{"images", texts_to_json(inventory.images)},
            {"videos", texts_to_json(inventory.videos)},
            {"audio", texts_to_json(inventory.audio)},
            {"others", texts_to_json(inventory.others)}};
}

ordered_json review_to_json(const std::vector<ReviewPair>& review) {
    ordered_json pairs = ordered_json::array();
    for (const auto& [candidate, reference] : review) {
        pairs.push_back(ordered_json::array({text_to_json(candidate), text_to_json(reference)}));
    }
    return pairs;
}

// {"p": .., "d": ..} between two pictures; null when either is a video or audio file.
ordered_json distance_to_json(const ScanResult& result, const Path& a, const Path& b) {
    const std::optional<HashDistance> distance = hash_distance(result, a, b);
    return distance ? ordered_json{{"p", distance->p}, {"d", distance->d}} : ordered_json(nullptr);
}

ordered_json dup_groups_to_json(const ScanResult& result) {
    // One entry per duplicate group, in the order of dup_groups: the loop below pairs the two by
    // counting `at` up once per group, so a group skipped there would shift every later "kept".
    const PathList kept = really_kept_all(result);
    ordered_json list = ordered_json::array();
    std::size_t at = 0;
    for (const auto& [key, group] : result.dup_groups) {
        ordered_json distances = ordered_json::array();
        ordered_json reasons = ordered_json::array();
        // distances and reasons get one entry for each moved file, a null distance included, so
        // that index i means the same file in all three lists.
        for (const Path& moved : group.moved) {
            distances.push_back(distance_to_json(result, moved, group.master));
            reasons.push_back(why_not_kept(result, moved, group.master));
        }
        list.push_back({{"master", text_to_json(group.master)},
                        {"moved", texts_to_json(group.moved)},
                        {"kept", text_to_json(kept[at++])},
                        {"distances", std::move(distances)},
                        {"reasons", std::move(reasons)}});
    }
    return list;
}

// The same pairs, in the same order, as review_to_json writes, but as objects with their distance.
// p and d are either both numbers or both null.
ordered_json review_pairs_to_json(const ScanResult& result) {
    ordered_json pairs = ordered_json::array();
    for (const auto& [candidate, reference] : result.review) {
        const std::optional<HashDistance> distance = hash_distance(result, candidate, reference);
        pairs.push_back({{"candidate", text_to_json(candidate)},
                         {"reference", text_to_json(reference)},
                         {"p", distance ? ordered_json(distance->p) : ordered_json(nullptr)},
                         {"d", distance ? ordered_json(distance->d) : ordered_json(nullptr)}});
    }
    return pairs;
}

// These words are part of the report, so scripts may depend on them. With no default label, a
// compiler that warns about unhandled enumerators points here when an ending is added; until then
// the last line would report it as complete.
const char* ending_name(ScanEnding ending) {
    switch (ending) {
        case ScanEnding::complete:
            return "complete";
        case ScanEnding::empty:
            return "empty";
        case ScanEnding::aborted:
            return "aborted";
        case ScanEnding::stopped_during_matching:
            return "stopped_during_matching";
    }
    return "complete";
}

// Why each file of a group moves or stays, as the window and --list say it; a file of several groups
// (a look-alike that keeps its own copies) by the first.
std::unordered_map<Path, std::string> reasons_of(const ScanResult& result) {
    std::unordered_map<Path, std::string> reasons;
    const Findings findings = findings_of(result);
    for (const FindingGroup& group : findings.groups) {
        for (std::size_t file = 0; file < group.files.size(); ++file) {
            // try_emplace leaves an entry that is already there alone, which is what makes the
            // first group's reason win.
            reasons.try_emplace(group.files[file], reason_of(result, group, file));
        }
    }
    return reasons;
}

// Every file named in a group, by path, with what the scan read of it.
ordered_json files_to_json(const ScanResult& result) {
    // Views and pointers into result.scanned, so that sorting moves small pairs and copies no
    // record. They hold only while `result` stays unchanged.
    std::vector<std::pair<std::string_view, const ScannedFile*>> files;
    files.reserve(result.scanned.size());
    for (const auto& [path, file] : result.scanned) {
        files.emplace_back(path, &file);
    }
    // string_view compares byte by byte, so the order depends neither on the locale nor on the
    // order of the scan.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::unordered_map<Path, std::string> reasons = reasons_of(result);
    ordered_json list = ordered_json::array();
    for (const auto& [path, file] : files) {
        const Path named(path);
        ordered_json entry{{"path", text_to_json(named)},
                           {"size", file->stats.size},
                           {"pixels", file->stats.pixels},
                           {"protected", file->stats.in_protected_folder}};
        // A file that is in none of the findings has no "reason" key at all, rather than a null
        // one.
        if (const auto reason = reasons.find(named); reason != reasons.end()) {
            entry["reason"] = reason->second;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

ordered_json review_groups_to_json(const OrderedMap<ReviewGroup>& groups) {
    ordered_json list = ordered_json::array();
    for (const auto& [key, group] : groups) {
        list.push_back(
            {{"reference", text_to_json(group.reference)}, {"candidates", texts_to_json(group.candidates)}});
    }
    return list;
}

ordered_json optional_text_to_json(const std::optional<std::string>& value) {
    return value ? text_to_json(*value) : ordered_json(nullptr);
}

}  // namespace

ordered_json text_to_json(const std::string& text) {
    if (is_utf8(text)) {
        return text;
    }
    // "text" keeps its bad bytes here; the writer turns each into U+FFFD.
    return {{"text", text}, {"hex", hex_of(text)}};
}

std::string text_from_json(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    const std::string hex = value.at("hex").get<std::string>();
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    // Two digits make one byte: "e9" is read as 233 and stored as the char with that bit pattern.
    // Writing the bound as i + 1 < size also keeps an empty string out of the loop, where size - 1
    // would wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// ordered_json keeps keys in the order they are first assigned, so the order of these statements
// is the order of the keys in the report.
ordered_json scan_result_to_json(const ScanResult& result) {
    ordered_json report = ordered_json::object();
    report["schema"] = REPORT_SCHEMA;
    report["duplicates"] = texts_to_json(result.duplicates);
    report["review"] = review_to_json(result.review);
    report["inventory"] = inventory_to_json(result.inventory);
    report["true_total"] = result.true_total;
    report["dup_groups"] = dup_groups_to_json(result);
    report["review_groups"] = review_groups_to_json(result.review_groups);
    report["errors"] = texts_to_json(result.errors);
    report["dup_folder"] = text_to_json(result.dup_folder);
    report["review_folder"] = text_to_json(result.review_folder);
    report["duration"] = result.duration;
    report["skipped_log"] = optional_text_to_json(result.skipped_log);
    report["aborted"] = result.aborted;
    report["empty"] = result.empty;
    report["ending"] = ending_name(result.ending);
    report["recoverable_size"] = optional_text_to_json(result.recoverable_size);
    // The test is for presence, not for the amount: a known total of 0 is written as 0, and only
    // an absent one as null.
    report["recoverable_bytes"] =
        result.recoverable_bytes ? ordered_json(*result.recoverable_bytes) : ordered_json(nullptr);
    report["review_pairs"] = review_pairs_to_json(result);
    report["files"] = files_to_json(result);
    report["resized"] = result.resized;
    report["similar_videos"] = result.similar_videos;
    ordered_json protected_folders = ordered_json::array();
    for (const ProtectedFolder& folder : result.protected_folders) {
        protected_folders.push_back(text_to_json(folder.given));
    }
    report["protected_folders"] = std::move(protected_folders);
    return report;
}

std::string scan_report_text(const ScanResult& result) {
    return scan_result_to_json(result).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace pairwick::scan_tool
