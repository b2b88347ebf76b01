// Moving one file between two open folders to a free name, never replacing what is there and never
// following a link: internal to the file actions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "moves/tree_walk.h"
#include "photo_tool_v16.h"

namespace pairwick::detail {

// The copy in hand was given up because the caller asked to stop; nothing of it is left behind.
struct MoveInterrupted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file changed while it was being moved (its name now stands for another file); it was not moved.
struct SourceChanged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An entry: its open folder, its name in it, and the path we show for it.
struct Place {
    int dir = -1;
    std::string name;
    Path shown;
    // The file as it was checked, when the caller checked it: a copy to another disk takes only that
    // file, untouched from before its copy began until its name goes.
    std::optional<FileIdentity> checked;
};

// The n-th name to try for a file in its destination folder; n = 0 is its own name.
using NameForAttempt = std::function<std::string(std::int64_t n)>;

// Told of every name a file is about to take, before it takes it (`intend`, which may throw to stop the
// move before it happens), and of an intended name that it did not take after all (`withdraw`).
struct MoveRecorder {
    std::function<void(const Path& to)> intend;
    std::function<void(const std::string& why)> withdraw;
};

// Moves the regular file at `from` into `to` under the first of name_for(0), name_for(1), ... that no
// entry holds, and returns its new path. Never replaces an entry, even one another program creates
// between our test and the move. Across file systems the data is copied into an unnamed file that gets
// its name only once it is complete and synced, and the source goes only if it is still the file that
// was copied; `keep_going` is checked between chunks. Throws std::system_error (or MoveInterrupted,
// SourceChanged) for any failure; the source is then where it was and no copy of it is left.
// `copied`, when given, tells whether the file went by copy (a new inode) rather than by rename.
Path move_to_free_name(const Place& from, const OpenFolder& to, const NameForAttempt& name_for,
                       const MoveRecorder& recorder, const std::atomic<bool>* keep_going, bool* copied = nullptr);

// The cross-file-system half of move_to_free_name, from attempt `first_attempt` on, with `announced`
// the name whose intent is already recorded.
Path copy_to_free_name(const Place& from, const OpenFolder& to, const NameForAttempt& name_for,
                       std::int64_t first_attempt, const Path& announced, const MoveRecorder& recorder,
                       const std::atomic<bool>* keep_going);

// True when the regular file `part_name` in `part_dir` holds the first bytes of `whole_name` in
// `whole_dir` (all of them, or fewer), and is another file: what a copy cut off on its way leaves.
// False for anything else, a link or a file that cannot be read among them.
bool is_start_of(int part_dir, const std::string& part_name, int whole_dir, const std::string& whole_name);

// 0, or the errno of a rename of `from` to `name` in `to` that refuses to replace an existing entry;
// EXDEV also where the file system can neither refuse to replace nor link, so that the caller copies.
int rename_without_replacing(const Place& from, const OpenFolder& to, const std::string& name, const Path& shown);

// True when `name` in `dir` is taken by any entry (a dangling link too). Throws for errors but ENOENT.
bool entry_exists(int dir, const std::string& name, const Path& shown);

[[noreturn]] void throw_move_error(int error, const Path& source, const Path& destination);

}  // namespace pairwick::detail
