// How many processors the scan may really use: the machine's count overstates it under taskset, in a
// container with a CPU quota, or in a cgroup, where threads beyond it only queue and wake each other.
#pragma once

#include <optional>
#include <string_view>

namespace pairwick {

// The processors of this thread's affinity mask, bounded by the CPU quota of its cgroup (v2's cpu.max,
// or v1's cfs quota and period), at least 1.
unsigned usable_processors();

// The processors a CPU quota of `quota` microseconds every `period` allows, rounded up; nothing for no
// quota (a negative or "max" one) or a period that is no number.
std::optional<unsigned> processors_of_quota(long long quota, long long period);

// The same from the text of a cgroup v2 "cpu.max" file: "max 100000" or "150000 100000".
std::optional<unsigned> processors_of_cpu_max(std::string_view text);

}  // namespace pairwick
