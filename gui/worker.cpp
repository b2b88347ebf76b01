#include <exception>
#include <utility>

#include "gui_test_v5.h"

namespace pairwick::gui {

Worker::Worker(Path scan_folder, int threshold) : folder(std::move(scan_folder)), level(threshold) {}

void Worker::run() {
    // An exception must not leave the thread: it would end the whole program. The window learns of it
    // through `failed` instead and returns to a state from which a new scan can start.
    try {
        emit finished(run_cleaner(folder, level, this));
    } catch (const std::exception& error) {
        emit failed(to_display_text(error.what()));
    } catch (...) {
        emit failed(QStringLiteral("unknown error"));
    }
}

}  // namespace pairwick::gui
