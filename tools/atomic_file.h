// Replacing a file all at once, so that a reader never finds half of it.
#pragma once

#include <string>
#include <string_view>

namespace pairwick::scan_tool {

// Writes `content` to a temporary file beside `file`, syncs it to disk and renames it over `file`.
// Throws std::system_error naming `file` on any failure; the temporary file is removed then and an
// existing `file` stays as it was.
void write_file_atomically(const std::string& file, std::string_view content);

// Throws std::system_error when `file` could not be replaced later: its folder is missing or not
// writable, or `file` is a folder. A check ahead of time only; write_file_atomically still checks.
void check_can_replace(const std::string& file);

}  // namespace pairwick::scan_tool
