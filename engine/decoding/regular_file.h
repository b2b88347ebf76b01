// Opening a file for reading only when it is a regular file: internal to the fingerprint task.
#pragma once

#include <sys/types.h>

#include <string>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// An open, read-only, close-on-exec descriptor of `path`, or -1 with `problem` saying why. Anything but
// a regular file is refused before it is opened: opening a FIFO blocks until a writer comes, which may
// be never, and opening a device can act on the device. The kind is checked again on the descriptor, so
// a file swapped for a FIFO between the two checks cannot block us either.
int open_regular_file(const Path& path, std::string& problem);

// "a folder", "a FIFO", "a socket", "a device", "a symbolic link" or "not a file": what stands at a
// path in place of a regular file, for messages.
const char* file_kind_name(mode_t mode);

}  // namespace pairwick::detail
