// The system trash as desktops keep it (files/ and info/ with one .trashinfo per entry), so that a
// trashed file can be found by inode and put back: internal to the actions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// The home trash, in GLib's user data folder ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash).
Path home_trash_folder();

// Why there is no trash to send files to, or nothing when there is one.
std::optional<std::string> trash_unavailable();

// Sends `path` to the trash through GIO; GIO's message on failure, nothing on success.
std::optional<std::string> trash_file(const Path& path);

// Where `path` went in the trash: the entry in a trash's files/ folder that is the same file (device and
// inode; the trash renames, never copies). Nothing when it cannot be found.
std::optional<Path> find_trash_entry(const Path& path, const FileIdentity& identity);

// The n-th name (from 1) for a file of `name` in a trash: "a.jpg", then "a.2.jpg", "a.3.jpg"..., as GIO
// names them.
std::string trash_entry_name(const std::string& name, int n);

// What trashing one file did: why it failed, or the entry it became (nothing when GIO trashed it and
// the entry could not be found).
struct TrashOutcome {
    std::optional<std::string> failure;
    std::optional<Path> entry;
};

// Sends the checked file `name` in the open folder `dir` (shown as `path`) to the trash. On the home
// trash's disk: its .trashinfo is written first, then the file is renamed from `dir` into the trash's
// files/ without replacing anything, so the file trashed is the file checked and its entry is known.
// On another disk, through GIO by path. Never throws.
TrashOutcome trash_checked_file(int dir, const std::string& name, const Path& path, const FileIdentity& identity);

// The .trashinfo file that goes with a trash entry ("…/files/a.jpg" -> "…/info/a.jpg.trashinfo").
Path trash_info_of(const Path& entry);

}  // namespace pairwick::detail

namespace pairwick {

// Sends each file to the system trash by its path, with no check that it is a file a scan read and no
// log: internal, for the trash's own tests. Every front-end trashes through run_action, which checks
// each file and journals it. A file that cannot go is returned with the trash's message, and nothing is
// printed; only a missing trash facility throws, before any file is touched.
std::vector<TrashFailure> stage_for_deletion(const PathList& files);

}  // namespace pairwick
