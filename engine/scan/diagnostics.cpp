#include <iostream>

#include "photo_tool_v16.h"

namespace pairwick {

void ScanWorker::diagnostic(std::string_view line) {
    // Flushed per line, so that the lines keep their place among a window's other output.
    std::cout << line << std::endl;
}

void ScanWorker::notice(std::string_view line) {
    diagnostic(line);
}

void write_notice(ScanWorker* worker, std::string_view line) {
    if (worker != nullptr) {
        worker->notice(line);
        return;
    }
    std::cout << line << std::endl;
}

void write_diagnostic(ScanWorker* worker, std::string_view line) {
    if (worker != nullptr) {
        worker->diagnostic(line);
        return;
    }
    std::cout << line << std::endl;
}

}  // namespace pairwick
