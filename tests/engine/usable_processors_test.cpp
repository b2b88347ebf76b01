// The fingerprint pool fits the processors the process may use, not every processor of the machine.
#include <gtest/gtest.h>
#include <sched.h>

#include <optional>

#include "fingerprints/fingerprint.h"
#include "fingerprints/usable_processors.h"

namespace pairwick {
namespace {

TEST(UsableProcessors, CpuQuotasAreReadAsProcessors) {
    // Each text is a quota and a period, and a part of a processor counts as a whole one: 150000
    // over 100000 is 1.5, so 2. No limit, unreadable text, a negative quota and a zero period give
    // no value.
    const struct {
        const char* cpu_max;
        std::optional<unsigned> processors;
    } cases[] = {
        {"max 100000", std::nullopt}, {"200000 100000", 2U},       {"150000 100000", 2U},
        {"50000 100000", 1U},         {"100000 100000\n", 1U},     {"", std::nullopt},
        {"garbage", std::nullopt},    {"-1 100000", std::nullopt}, {"100000 0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(processors_of_cpu_max(c.cpu_max), c.processors) << '"' << c.cpu_max << '"';
    }
}

TEST(UsableProcessors, TheAffinityMaskBoundsThePool) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // Processor 0 may lie outside the mask this process was given, so the test pins itself to the
    // first one allowed.
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_processors(), 1U);
    EXPECT_EQ(fingerprint_pool_size(), 1U);
    // The narrowed mask would otherwise stay on this thread for the tests that run after it.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_GE(usable_processors(), 1U);
    EXPECT_LE(fingerprint_pool_size(), 8U);
}

}  // namespace
}  // namespace pairwick
