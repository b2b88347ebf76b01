// What an undo takes from a journal it reads back: a journal lies in the scanned folder, which may be
// shared or synced, so it is input like any other file and never an order. Internal to the undo.
#pragma once

#include <optional>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// Why the undo refuses to act in `folder` for the journal at `log_path`, or nothing when it may: the
// folder must be absolute and hold the log directly (or the log lies in the user's own state folder,
// where a log goes when its folder is full), both as the file system resolves them now. So a log copied
// or planted elsewhere cannot move the files of another tree.
std::optional<std::string> refused_journal_folder(const Path& folder, const Path& log_path);

// True when `entry` is an entry of a trash folder of the current user: NAME in the files/ folder of
// the home trash (in GLib's user data folder: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash) or
// of a disk's .Trash-UID or
// .Trash/UID, where that trash folder is a real folder (no link) owned by the user.
bool in_user_trash(const Path& entry);

}  // namespace pairwick::detail
