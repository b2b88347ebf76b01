// A byte budget that threads reserve from before a large allocation, so that together they stay under
// a bound however many run at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pairwick {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t capacity) : capacity_(capacity) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::uint64_t capacity() const { return capacity_; }

    // Waits until `bytes` fit beside what others hold, then holds them. Requests are served in the
    // order they came, so a large one is not starved by a stream of small ones. False, at once, when
    // `bytes` exceed the whole capacity: such a request would never fit.
    bool reserve(std::uint64_t bytes);
    void release(std::uint64_t bytes);

    // Requests waiting for their turn or for room, and the bytes held, right now.
    std::uint64_t waiting() const;
    std::uint64_t in_use() const;

    // Holds a reservation for its lifetime; check held() after making it.
    class Reservation {
    public:
        Reservation(MemoryBudget& budget, std::uint64_t bytes)
            : budget_(budget), bytes_(bytes), held_(budget.reserve(bytes)) {}
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation() {
            if (held_) {
                budget_.release(bytes_);
            }
        }
        bool held() const { return held_; }

    private:
        MemoryBudget& budget_;
        std::uint64_t bytes_;
        bool held_;
    };

private:
    const std::uint64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t in_use_ = 0;
    std::uint64_t next_ticket_ = 0;  // handed to the next request
    std::uint64_t serving_ = 0;      // the request whose turn it is
};

}  // namespace pairwick
