// Ctrl-C and SIGTERM during a scan ask the engine to wind down instead of killing the process.
#pragma once

#include <csignal>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// While alive, the first SIGINT or SIGTERM calls `worker.stop()`; the handler of that signal then falls
// back to the default, so a second Ctrl-C ends a scan that takes too long to wind down. The previous
// handlers come back on destruction. One instance at a time.
// The first SIGINT, SIGTERM or SIGHUP that asked for a stop, or 0.
int stopping_signal();

// Ends the process by `signal`, with its default action, as a shell expects of a program that a signal
// stopped (so that a loop of scans ends at Ctrl-C): after the program has cleaned up.
void end_by_signal(int signal);

class StopOnSignals {
public:
    explicit StopOnSignals(ScanWorker& worker);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    // From now on every SIGINT, SIGTERM and SIGHUP only asks for the stop, however many arrive: for moves,
    // where ending the process part-way could cost the record of a move, and stopping takes at most one
    // chunk of a copy.
    void stop_on_every_signal();

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
    struct sigaction old_hup_ {};
    bool hup_installed_ = false;
};

}  // namespace pairwick::scan_tool
