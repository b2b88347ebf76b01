#include "scan_report.h"

namespace pairwick::scan_tool {

namespace {

nlohmann::ordered_json inventory_to_json(const Inventory& inventory) {
    return {{"images", inventory.images},
            {"videos", inventory.videos},
            {"audio", inventory.audio},
            {"others", inventory.others}};
}

nlohmann::ordered_json review_to_json(const std::vector<ReviewPair>& review) {
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const auto& [candidate, reference] : review) {
        pairs.push_back({candidate, reference});
    }
    return pairs;
}

nlohmann::ordered_json dup_groups_to_json(const OrderedMap<DuplicateGroup>& groups) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [key, group] : groups) {
        list.push_back({{"master", group.master}, {"moved", group.moved}});
    }
    return list;
}

nlohmann::ordered_json review_groups_to_json(const OrderedMap<ReviewGroup>& groups) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [key, group] : groups) {
        list.push_back({{"reference", group.reference}, {"candidates", group.candidates}});
    }
    return list;
}

template <class T>
nlohmann::ordered_json optional_to_json(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json scan_result_to_json(const ScanResult& result) {
    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    report["duplicates"] = result.duplicates;
    report["review"] = review_to_json(result.review);
    report["inventory"] = inventory_to_json(result.inventory);
    report["true_total"] = result.true_total;
    report["dup_groups"] = dup_groups_to_json(result.dup_groups);
    report["review_groups"] = review_groups_to_json(result.review_groups);
    report["errors"] = result.errors;
    report["dup_folder"] = result.dup_folder;
    report["review_folder"] = result.review_folder;
    report["duration"] = result.duration;
    report["skipped_log"] = optional_to_json(result.skipped_log);
    report["aborted"] = result.aborted;
    report["empty"] = result.empty;
    report["recoverable_size"] = optional_to_json(result.recoverable_size);
    return report;
}

std::string scan_report_text(const ScanResult& result) {
    return scan_result_to_json(result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

}  // namespace pairwick::scan_tool
