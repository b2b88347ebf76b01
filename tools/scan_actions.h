// What pairwick-scan does with a finished scan when asked: the same moves, log and trash as the window.
#pragma once

#include <atomic>
#include <ostream>

#include "cli_options.h"
#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

enum class ActionOutcome {
    done,
    trash_failed,  // some file could not be sent to the trash (or put back); it stays where it was
    stopped,       // the moves were stopped on request; the action log lists what moved
};

// Runs the actions `options` asks for on a complete, unstopped `result`, reporting on `out`. Moves stop
// when `keep_going` clears. A failed move or log throws, as the engine does, after saying on `out` how
// many files moved and which log lists them.
ActionOutcome run_actions(const CliOptions& options, const ScanResult& result, const std::atomic<bool>& keep_going,
                          std::ostream& out);

}  // namespace pairwick::scan_tool

namespace pairwick::scan_tool {

// Puts back what the action that wrote `log_path` moved, reporting on `out`; stops when `keep_going`
// clears. Throws when the undo's own log cannot be made or the undo fails part-way.
ActionOutcome run_undo(const std::string& log_path, const PathList& protected_folders,
                       const std::atomic<bool>& keep_going, std::ostream& out);

}  // namespace pairwick::scan_tool
