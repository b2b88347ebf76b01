// Moving one file to a chosen name without ever replacing what is there: internal to the file actions.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick::detail {

// Moves `source` to `destination`. Returns false, with the source untouched, when an entry of that name
// exists, even one created by another program a moment ago. Throws std::system_error (or
// std::runtime_error) naming both paths for any other failure; then the source is still where it was
// and no partial copy is left at the destination.
bool move_without_replacing(const Path& source, const Path& destination);

}  // namespace pairwick::detail
