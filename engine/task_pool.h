// A fixed set of threads working through a queue of tasks that is filled once: tasks start in the
// order given, results are handed out in the order they finish, and tasks still queued can be
// cancelled. Leaving the pool waits for the tasks that are running.
#pragma once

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
    using Task = std::function<Result()>;

    // Starts min(thread_count, tasks) threads at once; each calls `on_thread_exit` before it ends. When a
    // thread cannot be started, the ones started are joined and the failure is thrown.
    TaskPool(unsigned thread_count, std::vector<Task> tasks, std::function<void()> on_thread_exit)
        : queue_(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end())),
          outstanding_(queue_.size()),
          on_thread_exit_(std::move(on_thread_exit)) {
        const std::size_t count = std::min<std::size_t>(thread_count == 0 ? 1 : thread_count, queue_.size());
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
    // has been handed out or cancelled.
    std::optional<Result> next_finished() {
        std::unique_lock lock(mutex_);
        finished_ready_.wait(lock, [this] { return !finished_.empty() || outstanding_ == 0; });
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
        outstanding_ -= queue_.size();
        queue_.clear();
        finished_ready_.notify_all();
    }

private:
    void join_all() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void run_thread() {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    break;
                }
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            Result result = task();
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(result));
            --outstanding_;
            finished_ready_.notify_one();
        }
        if (on_thread_exit_) {
            on_thread_exit_();
        }
    }

    std::mutex mutex_;
    std::condition_variable finished_ready_;
    std::deque<Task> queue_;
    std::deque<Result> finished_;
    std::size_t outstanding_;  // queued or running
    std::function<void()> on_thread_exit_;
    std::vector<std::thread> threads_;  // last, so the other members exist before any thread starts
};

}  // namespace pairwick
