// The JSON report's file: checked before a scan, so that a report that could not be written is a usage
// error at once rather than a failure after a long scan. A file is written with the engine's
// replace_file_atomically, so that a reader never finds half of it; a device or a pipe named as the
// report (/dev/stdout, a FIFO) is written into, never replaced by a file of that name.
#pragma once

#include <string>
#include <string_view>

namespace pairwick::scan_tool {

// Throws std::system_error when `file` could not be replaced later: its folder is missing or not
// writable, or `file` is a folder. A check ahead of time only; the write still checks.
void check_can_replace(const std::string& file);

// Writes the report `text` to `file`; throws std::system_error naming `file` when it cannot.
void write_report(const std::string& file, std::string_view text);

}  // namespace pairwick::scan_tool
