// Writing the program's text files through the system-call layer: internal to the engine's logs.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::detail {

// The whole text of the action log that write_logs writes. With `moved`, the log of an action: a group's
// "Moved:" lists only the files of `moved`, and its other copies, which the action did not move (left,
// not chosen, or not of its kind), follow under "Stayed:".
std::string action_log_text(const OrderedMap<DuplicateGroup>& dup_groups,
                            const OrderedMap<ReviewGroup>& review_groups, const std::vector<std::string>& errors,
                            const std::unordered_set<Path>* moved = nullptr);

// The protected folders of a scan and the files of its groups that lie in them, which stay where they
// are; empty when the scan protected nothing.
std::string protected_log_text(const ScanResult& result);

// Why the scan kept each duplicate group's keeper rather than each of its copies, group by group in the
// numbering of the duplicate groups above it: "- {copy}: {reason}"; empty when there are no groups.
std::string kept_reasons_log_text(const ScanResult& result);

// Writes all of `text` at the descriptor's offset, going on after short writes. 0, or the errno that
// stopped it; what reached the file before a failure stays there.
int write_fully(int fd, std::string_view text);

// Makes a new name in `folder` durable. 0, or the errno of the failure.
int sync_folder(const Path& folder);

// The folder part of `file`: "." when it has no slash.
Path folder_of(const Path& file);

}  // namespace pairwick::detail
