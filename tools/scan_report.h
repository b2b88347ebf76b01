// The JSON form of a ScanResult, one key per field under the field's own name.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Keys follow the record's field order. Maps keep their insertion order as lists of objects; an absent flag is
// false and an absent text null.
nlohmann::ordered_json scan_result_to_json(const ScanResult& result);

// The report text. Paths are bytes, not always UTF-8: invalid sequences become U+FFFD instead of
// failing the whole report.
std::string scan_report_text(const ScanResult& result);

}  // namespace pairwick::scan_tool
