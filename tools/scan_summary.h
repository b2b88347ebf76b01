// The few lines pairwick-scan prints after a scan.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Counts, sizes and the skipped-files log of `result`; "No files found to scan" for the empty shape.
void print_summary(std::ostream& out, const ScanResult& result);

}  // namespace pairwick::scan_tool
