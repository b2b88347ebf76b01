// Checking, before a file is touched, that it is still the file the scan read: internal to the actions.
#pragma once

#include <optional>
#include <string>

#include "moves/tree_walk.h"
#include "photo_tool_v16.h"

namespace pairwick::detail {

// A file found where the scan left it, ready to act on.
struct CheckedFile {
    OpenFolder parent;
    std::string name;
    FileIdentity identity;  // as the scan recorded it
};

// Thrown for trouble that ends the whole action (a folder that cannot be read, say).
struct ActionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file `item.path`, walked to from the scanned folder without following a link, when it is still a
// regular file with the device, inode, size and modification time the scan recorded and not the same
// file as `item.kept`; otherwise the reason it is left. Throws ActionFailure for other trouble.
std::optional<CheckedFile> check_scanned_file(TreeWalker& walker, const ScanResult& result, const ActionItem& item,
                                              std::optional<LeftFile>& left);

// The identity of what `name` in `dir` is now (never following a link), or nothing when it is gone.
std::optional<FileIdentity> identity_at(int dir, const std::string& name, const Path& shown, bool& regular);

}  // namespace pairwick::detail
