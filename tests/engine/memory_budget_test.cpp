#include "decoding/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace pairwick {
namespace {

// Whether `count` requests come to be queued in `budget`. The deadline only ends a wait that would
// otherwise never end; no result depends on how fast the threads run.
bool queue_reaches(const MemoryBudget& budget, std::uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (budget.waiting() != count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(MemoryBudget, RefusesAtOnceWhatCouldNeverFit) {
    MemoryBudget budget(100);
    EXPECT_FALSE(budget.reserve(101));
    MemoryBudget::Reservation too_large(budget, 101);
    EXPECT_FALSE(too_large.held());
    // Nothing was taken by the refusals: the whole capacity is still there.
    MemoryBudget::Reservation whole(budget, 100);
    EXPECT_TRUE(whole.held());
    EXPECT_EQ(budget.waiting(), 0U);
}

// A request that fits is still served after those that came before it, so a large decode is not
// starved by a stream of small ones; and nothing is served until there is room for it.
TEST(MemoryBudget, RequestsWaitForRoomAndAreServedInTheOrderTheyCame) {
    MemoryBudget budget(100);
    auto held = std::make_unique<MemoryBudget::Reservation>(budget, 60);
    // Needing nothing never waits, even behind a full budget.
    EXPECT_TRUE(budget.reserve(0));

    std::promise<void> let_large_go;
    std::atomic<bool> large_held{false};
    std::thread large([&] {  // does not fit beside the 60 held
        MemoryBudget::Reservation reservation(budget, 50);
        large_held = reservation.held();
        let_large_go.get_future().wait();
    });
    ASSERT_TRUE(queue_reaches(budget, 1));
    std::uint64_t held_when_small_came = 0;
    std::thread small([&] {  // fits now, but the large one came first
        MemoryBudget::Reservation reservation(budget, 10);
        held_when_small_came = budget.in_use();
    });
    const bool small_waits = queue_reaches(budget, 2);
    EXPECT_TRUE(small_waits) << "the small request did not queue behind the large one";
    EXPECT_FALSE(large_held.load());

    held.reset();
    small.join();
    EXPECT_EQ(held_when_small_came, 50U + 10U) << "the small request went before the large one";
    let_large_go.set_value();
    large.join();
    EXPECT_TRUE(large_held.load());
    EXPECT_EQ(budget.waiting(), 0U);
    EXPECT_EQ(budget.in_use(), 0U);
}

}  // namespace
}  // namespace pairwick
