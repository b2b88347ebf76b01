// One action at a time in a tree: two runs moving files of one scan at once (each keeping the other's
// copy of a pair) could leave a picture with no copy outside Duplicates.
#pragma once

#include <optional>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// An exclusive lock on the folder itself (flock on its descriptor: nothing is written into the user's
// folder, and the lock goes with the process, however it ends), held while alive.
class ActionLock {
public:
    ActionLock() = default;
    ~ActionLock();
    ActionLock(ActionLock&& other) noexcept;
    ActionLock& operator=(ActionLock&& other) noexcept;
    ActionLock(const ActionLock&) = delete;
    ActionLock& operator=(const ActionLock&) = delete;

    // The lock on `folder`, or why it cannot be had: another action holds it, or the folder cannot be
    // opened. A file system that keeps no locks gives the lock.
    static ActionLock take(const Path& folder, std::optional<std::string>& refused);

private:
    explicit ActionLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace pairwick::detail
