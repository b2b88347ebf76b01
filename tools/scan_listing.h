// The findings as plain text, one file a line, for reading and for grep.
#pragma once

#include <ostream>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Each group's kept file (groups joined by a displaced keeper are one, under the file really kept),
// then its copies, each with its size, pixels and the reason it is not kept; then each review group's
// reference and the candidates like it.
void print_listing(std::ostream& out, const ScanResult& result);

}  // namespace pairwick::scan_tool
