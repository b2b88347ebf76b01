// A scan's whole result as one text, every field the engine fills: two results are the same scan's
// when their texts are equal. The engine's tests compare by it, apart from any front-end's report.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "photo_tool_v16.h"

namespace pairwick::test {

inline std::string result_text(const ScanResult& result) {
    using nlohmann::json;
    json text;
    text["folder"] = result.folder;
    text["ending"] = static_cast<int>(result.ending);
    text["aborted"] = result.aborted;
    text["empty"] = result.empty;
    text["stop_asked"] = result.stop_asked;
    text["resized"] = result.resized;
    text["similar_videos"] = result.similar_videos;
    text["duplicates"] = result.duplicates;
    text["review"] = result.review;
    text["inventory"] = {result.inventory.images, result.inventory.videos, result.inventory.audio,
                         result.inventory.others};
    text["true_total"] = result.true_total;
    for (const auto& [key, group] : result.dup_groups) {
        text["dup_groups"].push_back({key, group.master, group.moved});
    }
    for (const auto& [key, group] : result.review_groups) {
        text["review_groups"].push_back({key, group.reference, group.candidates});
    }
    text["errors"] = result.errors;
    text["dup_folder"] = result.dup_folder;
    text["review_folder"] = result.review_folder;
    text["duration"] = result.duration;
    text["skipped_log"] = result.skipped_log.value_or("");
    text["recoverable_size"] = result.recoverable_size.value_or("");
    text["recoverable_bytes"] = result.recoverable_bytes.value_or(-1);
    for (const ProtectedFolder& folder : result.protected_folders) {
        text["protected_folders"].push_back({folder.given, folder.resolved, folder.device, folder.inode});
    }
    for (const auto& [path, scanned] : result.scanned) {
        const FileStats& stats = scanned.stats;
        const FileIdentity& identity = scanned.identity;
        text["scanned"].push_back({path, stats.pixels, stats.size, stats.mod_date, stats.in_protected_folder,
                                   stats.format, stats.camera, stats.duration, identity.device, identity.inode,
                                   identity.size, identity.mtime_ns, identity.ctime_ns, scanned.print_first,
                                   scanned.print_second, scanned.media});
    }
    // Names that are not UTF-8 cannot be JSON strings; for comparing, a stand-in character does.
    return text.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pairwick::test
