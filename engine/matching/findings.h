// What the findings ask of the scan's result: which file is really kept, and why a copy is not.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// The file a duplicate group really keeps: its master or, when a better file displaced the master into
// another group, that group's master, and so on to the end of the chain.
Path really_kept(const ScanResult& result, const Path& master);

// True when the scan found `path` inside one of its protected folders.
bool is_protected(const ScanResult& result, const Path& path);

// Why `copy` is not kept beside `kept`: "fewer pixels", "another format, newer", "smaller file", "newer",
// or "the same file".
std::string reason_not_kept(const FileStats& copy, const FileStats& kept);

}  // namespace pairwick
