// The system trash as desktops keep it (files/ and info/ with one .trashinfo per entry), so that a
// trashed file can be found by inode and put back: internal to the actions.
#pragma once

#include <optional>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// Why there is no trash to send files to, or nothing when there is one.
std::optional<std::string> trash_unavailable();

// Sends `path` to the trash through GIO; GIO's message on failure, nothing on success.
std::optional<std::string> trash_file(const Path& path);

// Where `path` went in the trash: the entry in a trash's files/ folder that is the same file (device and
// inode; the trash renames, never copies). Nothing when it cannot be found.
std::optional<Path> find_trash_entry(const Path& path, const FileIdentity& identity);

// The .trashinfo file that goes with a trash entry ("…/files/a.jpg" -> "…/info/a.jpg.trashinfo").
Path trash_info_of(const Path& entry);

}  // namespace pairwick::detail
