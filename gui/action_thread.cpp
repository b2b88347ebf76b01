#include "action_thread.h"

#include <utility>

namespace pairwick::gui {

ActionThread::ActionThread(Work work) : work_(std::move(work)) {}

void ActionThread::run() {
    // At most a thousand updates an action, however many files: each is a queued call on the window.
    std::int64_t last_step = -1;
    work_(&keep_going_, [this, &last_step](std::int64_t done, std::int64_t total) {
        const std::int64_t step = total > 0 ? done * PROGRESS_STEPS / total : done;
        if (step != last_step || done == total) {
            last_step = step;
            emit progress(done, total);
        }
    });
    emit finished();
}

}  // namespace pairwick::gui
