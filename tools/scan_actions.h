// What pairwick-scan does with a finished scan when asked: the same moves, log and trash as the window.
#pragma once

#include <ostream>

#include "cli_options.h"
#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// Runs the actions `options` asks for on a complete, unstopped `result`, reporting on `out`. Returns
// false when some file could not be sent to the trash. A failed move or log throws, as the engine does.
bool run_actions(const CliOptions& options, const ScanResult& result, std::ostream& out);

}  // namespace pairwick::scan_tool
