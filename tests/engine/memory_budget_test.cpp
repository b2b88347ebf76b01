#include "memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace pairwick {
namespace {

TEST(MemoryBudget, RefusesAtOnceWhatCouldNeverFit) {
    MemoryBudget budget(100);
    EXPECT_FALSE(budget.reserve(101));
    MemoryBudget::Reservation too_large(budget, 101);
    EXPECT_FALSE(too_large.held());
    // Nothing was taken by the refusals: the whole capacity is still there.
    MemoryBudget::Reservation whole(budget, 100);
    EXPECT_TRUE(whole.held());
}

TEST(MemoryBudget, ARequestThatDoesNotFitWaitsForARelease) {
    MemoryBudget budget(100);
    auto held = std::make_unique<MemoryBudget::Reservation>(budget, 60);
    // Needing nothing never waits, even behind a full budget.
    EXPECT_TRUE(budget.reserve(0));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        MemoryBudget::Reservation large(budget, 50);
        got = large.held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    held.reset();
    waiter.join();
    EXPECT_TRUE(got.load());
    // Both reservations are gone again.
    EXPECT_TRUE(budget.reserve(100));
    budget.release(100);
}

}  // namespace
}  // namespace pairwick
