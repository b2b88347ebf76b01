// Moving one file to a free name without ever replacing what is there: internal to the file actions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// The copy in hand was given up because the caller asked to stop; nothing of it is left behind.
struct MoveInterrupted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The n-th name to try for a file in its destination folder; n = 0 is its own name. Every name lies in
// the same folder.
using NameForAttempt = std::function<Path(std::int64_t n)>;

// Moves `source` to the first of name_for(0), name_for(1), ... under which no entry exists and returns
// it. Never replaces an entry, even one another program creates between our test and the move. Across
// file systems the data is copied into an unnamed file that gets its name only once it is complete and
// synced, so a process killed mid-copy leaves nothing behind; `keep_going` is checked between chunks.
// Throws std::system_error (or std::runtime_error, MoveInterrupted) for any failure; the source is then
// where it was and no copy of it is left at the destination.
Path move_to_free_name(const Path& source, const NameForAttempt& name_for, const std::atomic<bool>* keep_going);

// Copies a regular file across file systems to the first free name, then removes the source. Used by
// move_to_free_name when a rename is refused with EXDEV; `first_attempt` is where the name search goes on.
Path copy_to_free_name(const Path& source, const NameForAttempt& name_for, std::int64_t first_attempt,
                       const std::atomic<bool>* keep_going);

// Puts a moved file back at `original`, by rename or by copy, without replacing anything there. Used when
// a move cannot be put on record. Throws when it cannot; then the file stays at `moved`.
void move_back(const Path& moved, const Path& original);

// lstat, so a dangling symbolic link also counts as taken. Throws for errors other than ENOENT.
bool entry_exists(const Path& path);

[[noreturn]] void throw_move_error(int error, const Path& source, const Path& destination);

}  // namespace pairwick::detail
