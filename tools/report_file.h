// The JSON report's file: checked before a scan, so that a report that could not be written is a usage
// error at once rather than a failure after a long scan. It is written with the engine's
// replace_file_atomically, so that a reader never finds half of it.
#pragma once

#include <string>

namespace pairwick::scan_tool {

// Throws std::system_error when `file` could not be replaced later: its folder is missing or not
// writable, or `file` is a folder. A check ahead of time only; the write still checks.
void check_can_replace(const std::string& file);

}  // namespace pairwick::scan_tool
