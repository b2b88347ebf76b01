// The JSON form of a ScanResult, one key per field under the field's own name.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// A path (or any text the report carries) in the report: a JSON string when it is valid UTF-8, otherwise
// the object {"text": the name with U+FFFD for each bad byte, "hex": every byte of it in lower-case
// hexadecimal}. The report stays valid JSON and every name can be recovered byte for byte.
nlohmann::ordered_json text_to_json(const std::string& text);

// The bytes of a text as text_to_json wrote it, read back from a parsed report. Throws
// nlohmann::json::exception for a value of another form.
std::string text_from_json(const nlohmann::json& value);

// The version of the report's layout, its first key. Keys are only ever added within a version.
inline constexpr int REPORT_SCHEMA = 1;

// Keys follow the record's field order, then what was added for scripts: recoverable_bytes, review_pairs
// (as objects, with their distances) and files (each grouped file's size and pixels); each duplicate
// group also names the file really kept and each copy's distance to its master. Maps keep their insertion order as
// lists of objects; an absent flag is false and an absent text null.
nlohmann::ordered_json scan_result_to_json(const ScanResult& result);

// The report text.
std::string scan_report_text(const ScanResult& result);

}  // namespace pairwick::scan_tool
