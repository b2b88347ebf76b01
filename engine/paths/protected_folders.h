// Which files lie in a folder the user protected: the scan leaves them, and an undo puts nothing there.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "paths/mount_table.h"
#include "photo_tool_v16.h"

namespace pairwick::detail {

// Resolves the folders the user gave; one that cannot be resolved is named in `notices` and left out,
// since no scanned file can lie in a folder that cannot be reached.
std::vector<ProtectedFolder> resolve_protected_folders(const PathList& given, std::vector<std::string>& notices);

// Answers, folder by folder, whether a file of the scanned tree lies in a protected folder: by the
// folders' identities (so a folder reached through a link or a second mount is still known), by where
// each folder lies on its disk (so a bind mount of a folder inside a protected one, in the tree or
// holding it, is inside it too) and, for the scanned folder itself, by where it resolves to.
class ProtectionMap {
public:
    ProtectionMap(const Path& root, const std::vector<ProtectedFolder>& folders);

    // `file` is a path of the scan, starting with the root's text.
    bool holds(const Path& file);

private:
    bool folder_protected(const Path& folder);

    bool on_protected_disk_place(const Path& resolved) const;
    // `folder` (below the root) by its path without links, or nothing when the root did not resolve.
    Path resolved_below_root(const Path& folder) const;

    Path root_;
    const std::vector<ProtectedFolder>& folders_;
    Path resolved_root_;
    MountTable mounts_;
    std::vector<DiskLocation> protected_locations_;
    bool root_protected_ = false;
    std::unordered_map<Path, bool> known_;  // folder path -> protected
};

}  // namespace pairwick::detail
