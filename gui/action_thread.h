// Runs one move, Secure Delete or undo on a thread of its own, so the window stays live while files
// cross disks, and Stop can end the action before its next file.
#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>

#include "photo_tool_v16.h"

namespace pairwick::gui {

class ActionThread : public QThread {
    Q_OBJECT

public:
    // `work` runs on the thread with the stop flag and the progress hook to hand to the engine. It must
    // not throw; whatever it hands back, it hands back through its own captures.
    using Work = std::function<void(const std::atomic<bool>* keep_going, const ActionProgress& progress)>;

    explicit ActionThread(Work work);

    // Asks the action to stop before its next file; it ends as the engine's stop says.
    void stop() { keep_going_.store(false); }
    bool stopping() const { return !keep_going_.load(); }

signals:
    // After the first file, the last, and each thousandth of the way, from the action's thread; queued
    // connections carry it to the window.
    void progress(std::int64_t done, std::int64_t total);
    // The action's last word, emitted as the last thing `run` does. It hides QThread::finished, which
    // still tells when the thread itself has ended.
    void finished();

protected:
    void run() override;

private:
    static constexpr std::int64_t PROGRESS_STEPS = 1000;
    Work work_;
    std::atomic<bool> keep_going_{true};
};

}  // namespace pairwick::gui
