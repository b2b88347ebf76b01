// Ctrl-C and SIGTERM during a scan ask the engine to wind down instead of killing the process.
#pragma once

#include <csignal>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// While alive, the first SIGINT or SIGTERM calls `worker.stop()`; the handler of that signal then falls
// back to the default, so a second Ctrl-C ends a scan that takes too long to wind down. The previous
// handlers come back on destruction. One instance at a time.
class StopOnSignals {
public:
    explicit StopOnSignals(ScanWorker& worker);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

}  // namespace pairwick::scan_tool
