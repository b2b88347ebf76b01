// A fixed set of threads working through tasks 0, 1, 2 ... of one function: tasks start in that order,
// results are handed out in the order they finish, and tasks not yet started can be cancelled. Leaving
// the pool waits for the tasks that are running. A queued task costs no memory, so a pool of a
// million tasks is as small as a pool of ten.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pairwick {

template <class Result>
class TaskPool {
public:
    using Task = std::function<Result(std::size_t)>;

    // Runs task(0) to task(task_count - 1) on min(thread_count, task_count) threads, started at once;
    // each thread calls `on_thread_exit` before it ends. When a thread cannot be started, the ones
    // started are joined and the failure is thrown.
    TaskPool(unsigned thread_count, std::size_t task_count, Task task, std::function<void()> on_thread_exit)
        : task_(std::move(task)),
          task_count_(task_count),
          outstanding_(task_count),
          on_thread_exit_(std::move(on_thread_exit)) {
        const std::size_t count = std::min<std::size_t>(thread_count == 0 ? 1 : thread_count, task_count);
        threads_.reserve(count);
        try {
            for (std::size_t i = 0; i < count; ++i) {
                threads_.emplace_back([this] { run_thread(); });
            }
        } catch (...) {
            // The threads already started must be joined before the pool goes, or the program ends in
            // std::terminate; they finish the task they hold, and no other starts.
            cancel_queued();
            join_all();
            throw;
        }
    }

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    ~TaskPool() {
        cancel_queued();
        join_all();
    }

    // The next finished task's result, waiting for one when none is ready; nothing once every task
    // has been handed out or cancelled. Results are handed over in runs: the caller is woken once
    // HAND_OVER_RUN have finished, or finds what there is after HAND_OVER_WAIT, so that a folder of
    // tiny files does not wake it, and switch a core over to it, once for every file.
    std::optional<Result> next_finished() {
        std::unique_lock lock(mutex_);
        while (finished_.empty() && outstanding_ != 0) {
            finished_ready_.wait_for(lock, HAND_OVER_WAIT,
                                     [this] { return finished_.size() >= HAND_OVER_RUN || outstanding_ == 0; });
        }
        if (finished_.empty()) {
            return std::nullopt;
        }
        Result result = std::move(finished_.front());
        finished_.pop_front();
        return result;
    }

    // Tasks not yet started never run; running ones finish, and their results are dropped unless taken.
    void cancel_queued() {
        std::lock_guard lock(mutex_);
        outstanding_ -= task_count_ - next_task_;
        next_task_ = task_count_;
        finished_ready_.notify_all();
    }

private:
    static constexpr std::size_t HAND_OVER_RUN = 32;
    static constexpr std::chrono::milliseconds HAND_OVER_WAIT{10};

    void join_all() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void run_thread() {
        for (;;) {
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex_);
                if (next_task_ == task_count_) {
                    break;
                }
                index = next_task_++;
            }
            Result result = task_(index);
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(result));
            --outstanding_;
            if (finished_.size() >= HAND_OVER_RUN || outstanding_ == 0) {
                finished_ready_.notify_one();
            }
        }
        if (on_thread_exit_) {
            on_thread_exit_();
        }
    }

    std::mutex mutex_;
    std::condition_variable finished_ready_;
    const Task task_;
    const std::size_t task_count_;
    std::size_t next_task_ = 0;  // tasks before it have started or were cancelled
    std::deque<Result> finished_;
    std::size_t outstanding_;  // queued or running
    std::function<void()> on_thread_exit_;
    std::vector<std::thread> threads_;  // last, so the other members exist before any thread starts
};

}  // namespace pairwick
