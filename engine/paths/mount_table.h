// Where a folder lies on its disk, whichever mount shows it: internal to the protection of folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// A place on a disk: the device and the path from that file system's own root. The same folder shown
// at two places (a bind mount) has one location.
struct DiskLocation {
    std::uint64_t device = 0;
    Path path;

    // This location is `folder` or lies below it.
    bool lies_in(const DiskLocation& folder) const;
};

// The mounts of this process, as /proc/self/mountinfo lists them.
class MountTable {
public:
    // This process's mounts; empty when they cannot be read (then every location is unknown).
    static MountTable of_this_process();
    // From the text of a mountinfo file.
    static MountTable parse(std::string_view mountinfo);

    // The location of `resolved` (absolute, without links or "." and ".." components) on the file system
    // of the mount that shows it: the topmost mount at the longest mount point above it. Nothing when no
    // mount is known for it.
    std::optional<DiskLocation> location_of(const Path& resolved) const;

private:
    struct Mount {
        std::uint64_t device = 0;
        Path root;         // the mounted folder, from its file system's root
        Path mount_point;  // where it is shown
    };
    std::vector<Mount> mounts_;  // in the file's order: a later mount at one point covers an earlier one
};

}  // namespace pairwick::detail
