// Where the scan says what went wrong: the worker's sink, or standard output.
#pragma once

#include "photo_tool_v16.h"

namespace pairwick {

// Writes one diagnostic line to `worker`'s sink, or to standard output when there is no worker.
void write_diagnostic(ScanWorker* worker, std::string_view line);

// Writes one notice to `worker`, or to standard output when there is no worker.
void write_notice(ScanWorker* worker, std::string_view line);

}  // namespace pairwick
