// The plain-text report of a scan's groups and errors.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// Writes the plain-text report of the groups and error lines to `log_path`, replacing any file there.
// Throws when the file cannot be opened or written; the file is closed on every path.
void write_logs(const OrderedMap<DuplicateGroup>& dup_groups, const OrderedMap<ReviewGroup>& review_groups,
                const std::vector<std::string>& errors, const Path& log_path);

}  // namespace pairwick
