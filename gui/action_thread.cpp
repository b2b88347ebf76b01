#include "action_thread.h"

#include <utility>

namespace pairwick::gui {

ActionThread::ActionThread(Work work) : work_(std::move(work)) {}

void ActionThread::run() {
    work_(&keep_going_, [this](std::int64_t done, std::int64_t total) { emit progress(done, total); });
    emit finished();
}

}  // namespace pairwick::gui
