/*
 * Asks the kernel what kind of file system holds an open folder and turns the answer into the rule
 * for recognising a recorded file later: by its full identity, or by size and a modification time
 * within a grain.
 */
#include "moves/identity_keeping.h"

#include <sys/vfs.h>

#include <cstdlib>

namespace pairwick::detail {

namespace {

// From <linux/magic.h>, whose exFAT constant older headers lack.
constexpr long MSDOS_MAGIC = 0x4d44;
constexpr long EXFAT_MAGIC = 0x2011BAB0;
constexpr long FUSE_MAGIC = 0x65735546;

constexpr std::int64_t NS_PER_MS = 1'000'000;

}  // namespace

bool IdentityKeeping::same_content_stamp(const FileIdentity& now, const FileIdentity& then) const {
    // The bound is strict: under a 2 s grain, times 1.9 s apart match and times exactly 2 s apart
    // do not.
    return now.size == then.size && std::llabs(now.mtime_ns - then.mtime_ns) < time_grain_ns;
}

bool IdentityKeeping::same_file(const FileIdentity& now, const FileIdentity& then) const {
    if (lasting_inodes) {
        return now.same_file_as(then);
    }
    return same_content_stamp(now, then);
}

IdentityKeeping identity_keeping_of(int dir) {
    struct statfs info {};
    if (::fstatfs(dir, &info) != 0) {
        return {};
    }
    switch (static_cast<long>(info.f_type)) {
        case MSDOS_MAGIC:
        case FUSE_MAGIC:
            return {false, 2000 * NS_PER_MS};
        case EXFAT_MAGIC:
            return {false, 10 * NS_PER_MS};
        default:
            return {};
    }
}

}  // namespace pairwick::detail
