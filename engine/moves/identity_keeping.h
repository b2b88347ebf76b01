// How much of a file's identity the file system holding it keeps from one mount to the next: internal
// to the undo, which may run after the disk was unplugged and mounted again.
#pragma once

#include <cstdint>

#include "photo_tool_v16.h"

namespace pairwick::detail {

struct IdentityKeeping {
    // Device and inode still name the file after a remount. FAT and exFAT (camera cards, USB sticks)
    // number their files afresh on each mount, as FUSE does for most of what it serves, and the device
    // number of a removable disk changes with the port it is plugged into.
    bool lasting_inodes = true;
    // The precision of modification times: FAT keeps 2 s, exFAT 10 ms, a FUSE mount what its daemon
    // keeps (taken as 2 s, the coarsest of those it serves for removable disks).
    std::int64_t time_grain_ns = 1;

    // Whether `now` is the file recorded as `then`: by device, inode, size and modification time where
    // inodes last; by size and a modification time within the grain where they do not.
    bool same_file(const FileIdentity& now, const FileIdentity& then) const;
    // Size and modification time alone, as a copy of the file keeps them.
    bool same_content_stamp(const FileIdentity& now, const FileIdentity& then) const;
};

// The keeping of the file system that holds the open folder `dir`; exact when it cannot be told.
IdentityKeeping identity_keeping_of(int dir);

}  // namespace pairwick::detail
