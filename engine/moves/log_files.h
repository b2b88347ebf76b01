// Writing the program's text files through the system-call layer: internal to the engine's logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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

// Where a log goes when the scanned folder cannot take it: $XDG_STATE_HOME/pairwick, or
// ~/.local/state/pairwick when that is unset or not absolute; nothing when neither gives a folder.
std::optional<Path> state_folder();

// True for the errors of a folder that cannot take a new file (a read-only or full medium, a folder
// not ours to write): a log then goes to the state folder rather than failing what it records.
bool folder_cannot_take_files(const std::system_error& error);

// The last component of a folder, for the name of its log kept in the state folder ("root" for "/").
std::string folder_name(const Path& folder);

}  // namespace pairwick::detail
