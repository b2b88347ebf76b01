// How long the GUI thread ever went without running its event loop: a 10 ms timer on that thread, and
// the longest gap seen between two of its ticks. Shared by the window benchmarks.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallWatch {
public:
    StallWatch() {
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_gap_ns_ = std::max(longest_gap_ns_, since_tick_.nsecsElapsed());
            since_tick_.restart();
        });
    }
    void start() {
        since_tick_.start();
        ticker_.start();
    }
    void stop() { ticker_.stop(); }
    double longest_gap_ms() const { return static_cast<double>(longest_gap_ns_) / 1e6; }

private:
    QElapsedTimer since_tick_;
    qint64 longest_gap_ns_ = 0;
    QTimer ticker_;
};
