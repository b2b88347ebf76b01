/*
 * Counts the bytes held against a fixed capacity and admits waiters by ticket, with one mutex over
 * the counters and one condition variable for both a new turn and freed room.
 */
#include "decoding/memory_budget.h"

namespace pairwick {

bool MemoryBudget::reserve(std::uint64_t bytes) {
    if (bytes > capacity_) {
        return false;
    }
    if (bytes == 0) {
        return true;  // needs nothing, so need not queue behind anyone
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    // With 80 of 100 held, a request for 50 waits, and a later one for 10 waits behind it though
    // it would fit.
    changed_.wait(lock, [&] { return serving_ == ticket && in_use_ + bytes <= capacity_; });
    in_use_ += bytes;
    ++serving_;
    changed_.notify_all();  // the next in line may fit too
    return true;
}

std::uint64_t MemoryBudget::waiting() const {
    std::lock_guard lock(mutex_);
    return next_ticket_ - serving_;
}

std::uint64_t MemoryBudget::in_use() const {
    std::lock_guard lock(mutex_);
    return in_use_;
}

void MemoryBudget::release(std::uint64_t bytes) {
    if (bytes == 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Giving back more than is held would wrap this unsigned count.
        in_use_ -= bytes;
    }
    changed_.notify_all();
}

}  // namespace pairwick
