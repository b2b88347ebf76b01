// Which scanned files lie in a folder the user protected: internal to the scan driver.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// Resolves the folders the user gave; one that cannot be resolved is named in `notices` and left out,
// since no scanned file can lie in a folder that cannot be reached.
std::vector<ProtectedFolder> resolve_protected_folders(const PathList& given, std::vector<std::string>& notices);

// Answers, folder by folder, whether a file of the scanned tree lies in a protected folder: by the
// folders' identities (so a folder reached through a link or a second mount is still known) and, for
// the scanned folder itself, by where it resolves to.
class ProtectionMap {
public:
    ProtectionMap(const Path& root, const std::vector<ProtectedFolder>& folders);

    // `file` is a path of the scan, starting with the root's text.
    bool holds(const Path& file);

private:
    bool folder_protected(const Path& folder);

    Path root_;
    const std::vector<ProtectedFolder>& folders_;
    bool root_protected_ = false;
    std::unordered_map<Path, bool> known_;  // folder path -> protected
};

}  // namespace pairwick::detail
