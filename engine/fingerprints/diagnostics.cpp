/*
 * Hands each line on to the worker it is given; the worker's own two methods, as defined here,
 * ignore the text.
 */
#include "photo_tool_v16.h"

namespace pairwick {

void ScanWorker::diagnostic(std::string_view /*line*/) {}

void ScanWorker::notice(std::string_view /*line*/) {}

void write_notice(ScanWorker* worker, std::string_view line) {
    if (worker != nullptr) {
        worker->notice(line);
    }
}

void write_diagnostic(ScanWorker* worker, std::string_view line) {
    if (worker != nullptr) {
        worker->diagnostic(line);
    }
}

}  // namespace pairwick
