// The walk of the scanned folder into its media lists.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// Walks `folder` top-down in the platform's listing order. Never enters "Duplicates", "For Review" or
// "Deleted Files" below the top, never follows symbolic links to directories, and silently skips
// directories it cannot list, so a missing folder gives four empty lists.
Inventory scan_files(const Path& folder);

}  // namespace pairwick
