#include "matching/hamming_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

// The loader picks a clone by calling a resolver before any constructor runs. Sanitizer and coverage
// builds instrument that resolver too, and it then crashes on a runtime that does not exist yet
// (ThreadSanitizer does at start-up), so those builds take the portable version alone.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define SCAN_RUN_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || __has_feature(coverage_sanitizer)
#define SCAN_RUN_CLONES
#endif
#endif
#ifndef SCAN_RUN_CLONES
#define SCAN_RUN_CLONES [[gnu::target_clones("popcnt", "default")]]
#endif

namespace pairwick {

namespace {

constexpr int KEY_BITS = 64;
// Fewer chunks would need tables of more than 2^20 entries each, which no bucket pays back.
constexpr int FEWEST_CHUNKS = 4;
constexpr int MOST_CHUNKS = 16;

// Rough costs in nanoseconds, measured only to compare layouts: clearing and summing one table entry,
// reaching one run of keys (a cache miss, partly hidden by prefetching), and checking one key of a
// run (a sequential read).
constexpr double TABLE_ENTRY_COST = 2.0;
constexpr double RUN_VISIT_COST = 10.0;
constexpr double KEY_CHECK_COST = 0.5;
// How many runs ahead a query asks the memory for; the runs of one query lie far apart.
constexpr std::size_t PREFETCH_RUNS = 8;

struct Layout {
    std::vector<int> widths;
    std::vector<int> allowances;
    double cost = 0.0;
};

double flip_count(int width, int allowance) {
    double count = 0.0;
    double binomial = 1.0;
    for (int k = 0; k <= allowance; ++k) {
        count += binomial;
        binomial = binomial * (width - k) / (k + 1);
    }
    return count;
}

// Cost of one chunk over a whole pass, in which the index fills from empty to `key_count` keys and
// is queried about once per key.
double chunk_cost(int width, int allowance, double key_count) {
    if (allowance < 0) {
        return 0.0;
    }
    const double table_size = std::ldexp(1.0, width);
    const double average_run = key_count / 2.0 / table_size;
    return table_size * TABLE_ENTRY_COST +
           key_count * flip_count(width, allowance) * (RUN_VISIT_COST + KEY_CHECK_COST * average_run);
}

// Allowances for `chunk_count` chunks of near-equal width: raised one at a time where that costs
// least, until they add up (each plus one) to more than the radius.
Layout plan_layout(int chunk_count, double key_count, int radius) {
    Layout layout;
    for (int i = 0; i < chunk_count; ++i) {
        layout.widths.push_back(KEY_BITS / chunk_count + (i < KEY_BITS % chunk_count ? 1 : 0));
    }
    layout.allowances.assign(static_cast<std::size_t>(chunk_count), -1);
    for (int covered = 0; covered <= radius; ++covered) {
        std::size_t cheapest = 0;
        double cheapest_step = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < layout.widths.size(); ++i) {
            const int width = layout.widths[i];
            const int allowance = layout.allowances[i];
            if (allowance >= width) {
                continue;  // already matches every value of the chunk
            }
            const double step =
                chunk_cost(width, allowance + 1, key_count) - chunk_cost(width, allowance, key_count);
            if (step < cheapest_step) {
                cheapest_step = step;
                cheapest = i;
            }
        }
        ++layout.allowances[cheapest];
    }
    for (std::size_t i = 0; i < layout.widths.size(); ++i) {
        layout.cost += chunk_cost(layout.widths[i], layout.allowances[i], key_count);
    }
    return layout;
}

// Every mask of exactly `weight` bits among the low `width` bits, in increasing order.
void append_masks_of_weight(int width, int weight, std::vector<std::uint32_t>& masks) {
    if (weight == 0) {
        masks.push_back(0);
        return;
    }
    const std::uint32_t limit = 1U << width;
    std::uint32_t mask = (1U << weight) - 1;
    while (mask < limit) {
        masks.push_back(mask);
        // The next larger number with as many bits set.
        const std::uint32_t lowest = mask & (~mask + 1);
        const std::uint32_t ripple = mask + lowest;
        mask = (((ripple ^ mask) >> 2) / lowest) | ripple;
    }
}

std::uint32_t chunk_value(const HammingChunk& chunk, std::uint64_t key) {
    return static_cast<std::uint32_t>((key >> chunk.shift) & ((std::uint64_t{1} << chunk.width) - 1));
}

HammingChunk make_chunk(int shift, int width, int allowance, std::span<const std::uint64_t> possible_keys) {
    HammingChunk chunk;
    chunk.shift = shift;
    chunk.width = width;
    chunk.allowance = allowance;
    if (allowance < 0) {
        return chunk;
    }
    for (int weight = 0; weight <= allowance; ++weight) {
        append_masks_of_weight(width, weight, chunk.flips);
    }
    const std::size_t values = std::size_t{1} << width;
    chunk.begin.assign(values + 1, 0);
    for (std::uint64_t key : possible_keys) {
        ++chunk.begin[chunk_value(chunk, key) + 1];
    }
    for (std::size_t value = 1; value <= values; ++value) {
        chunk.begin[value] += chunk.begin[value - 1];
    }
    chunk.used.assign(values, 0);
    chunk.keys.resize(possible_keys.size());
    chunk.ids.resize(possible_keys.size());
    return chunk;
}

// The hot loop of every query. Built twice so that processors with a population-count instruction
// use it; the portable fallback counts bits in a dozen instructions.
SCAN_RUN_CLONES void scan_run(const std::uint64_t* keys, const std::uint32_t* ids, std::uint32_t count,
                              std::uint64_t query, int radius, std::vector<std::uint32_t>& found) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::popcount(keys[i] ^ query) <= radius) {
            found.push_back(ids[i]);
        }
    }
}

}  // namespace

HammingIndex make_hamming_index(std::span<const std::uint64_t> possible_keys, int radius) {
    if (radius < 0 || radius >= KEY_BITS) {
        throw std::invalid_argument("Hamming index radius out of range");
    }
    const auto key_count = static_cast<double>(possible_keys.size());
    Layout best = plan_layout(FEWEST_CHUNKS, key_count, radius);
    for (int chunk_count = FEWEST_CHUNKS + 1; chunk_count <= MOST_CHUNKS; ++chunk_count) {
        Layout layout = plan_layout(chunk_count, key_count, radius);
        if (layout.cost < best.cost) {
            best = std::move(layout);
        }
    }
    HammingIndex index;
    index.radius = radius;
    int shift = 0;
    for (std::size_t i = 0; i < best.widths.size(); ++i) {
        index.chunks.push_back(make_chunk(shift, best.widths[i], best.allowances[i], possible_keys));
        shift += best.widths[i];
    }
    return index;
}

void hamming_insert(HammingIndex& index, std::uint64_t key, std::uint32_t id) {
    for (HammingChunk& chunk : index.chunks) {
        if (chunk.allowance < 0) {
            continue;
        }
        const std::uint32_t value = chunk_value(chunk, key);
        const std::uint32_t at = chunk.begin[value] + chunk.used[value];
        if (at >= chunk.begin[value + 1]) {
            throw std::logic_error("Hamming index holds more keys than it was made for");
        }
        chunk.keys[at] = key;
        chunk.ids[at] = id;
        ++chunk.used[value];
    }
}

void hamming_erase(HammingIndex& index, std::uint64_t key, std::uint32_t id) {
    for (HammingChunk& chunk : index.chunks) {
        if (chunk.allowance < 0) {
            continue;
        }
        const std::uint32_t value = chunk_value(chunk, key);
        const std::uint32_t first = chunk.begin[value];
        const std::uint32_t last = first + chunk.used[value];
        for (std::uint32_t at = first; at < last; ++at) {
            if (chunk.ids[at] == id && chunk.keys[at] == key) {
                // Order within a run does not matter, so the last entry fills the gap.
                chunk.keys[at] = chunk.keys[last - 1];
                chunk.ids[at] = chunk.ids[last - 1];
                --chunk.used[value];
                break;
            }
        }
    }
}

void hamming_find(const HammingIndex& index, std::uint64_t query, std::vector<std::uint32_t>& found) {
    for (const HammingChunk& chunk : index.chunks) {
        if (chunk.allowance < 0) {
            continue;
        }
        const std::uint32_t value = chunk_value(chunk, query);
        const std::size_t run_count = chunk.flips.size();
        for (std::size_t i = 0; i < std::min(PREFETCH_RUNS, run_count); ++i) {
            __builtin_prefetch(chunk.keys.data() + chunk.begin[value ^ chunk.flips[i]]);
        }
        for (std::size_t i = 0; i < run_count; ++i) {
            if (i + PREFETCH_RUNS < run_count) {
                __builtin_prefetch(chunk.keys.data() + chunk.begin[value ^ chunk.flips[i + PREFETCH_RUNS]]);
            }
            const std::uint32_t run = value ^ chunk.flips[i];
            const std::uint32_t first = chunk.begin[run];
            scan_run(chunk.keys.data() + first, chunk.ids.data() + first, chunk.used[run], query, index.radius,
                     found);
        }
    }
}

}  // namespace pairwick
