// The findings as plain text, one file a line, for reading and for grep.
#pragma once

#include <ostream>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// The file a group really keeps: its master, or, when a better file displaced the master into another
// group, that group's master, and so on to the end of the chain.
Path really_kept(const ScanResult& result, const Path& master);

// Why `copy` is not kept beside `kept`: "fewer pixels", "smaller file", "newer", or "the same file".
std::string reason_not_kept(const FileStats& copy, const FileStats& kept);

// Each duplicate group's kept file, then its copies, each with its size, pixels and the reason it is
// not kept; then each review pair, the candidate and the reference it looks like.
void print_listing(std::ostream& out, const ScanResult& result);

}  // namespace pairwick::scan_tool
