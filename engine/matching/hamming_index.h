// An index of 64-bit keys that finds every key within a fixed Hamming distance of a query, without
// comparing the query with every key. The matcher uses it to find the few keeper slots that can
// decide a file among tens of thousands.
//
// The key is cut into chunks of consecutive bits. Two keys at most `radius` bits apart cannot differ
// in every chunk i by more than t_i bits when the t_i + 1 add up to more than `radius` (pigeonhole),
// so a query only looks at the keys whose chunk i lies within t_i bits of its own, for every i, and
// checks their whole distance. Chunk widths and allowances are chosen from the number of keys.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pairwick {

// One chunk's table. Keys are grouped by the chunk's value in one array (`begin[v]` is where the run
// of value v starts, `used[v]` how much of it is filled), sized once from the keys that may ever be
// held, so that the runs a query reads are contiguous and inserting never moves anything.
struct HammingChunk {
    int shift = 0;
    int width = 0;
    int allowance = -1;                // t_i; -1 for a chunk that is not looked up at all
    std::vector<std::uint32_t> flips;  // every mask of at most `allowance` bits within `width`
    std::vector<std::uint32_t> begin;  // 2^width + 1 entries
    std::vector<std::uint32_t> used;   // 2^width entries
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> ids;
};

struct HammingIndex {
    int radius = 0;
    std::vector<HammingChunk> chunks;
};

// An empty index for keys at most `radius` bits apart. `possible_keys` is every key the index may
// hold at once, with repeats: at no time may it hold a key more often than the list names it.
HammingIndex make_hamming_index(std::span<const std::uint64_t> possible_keys, int radius);

// Adds `id` under `key`. Throws std::logic_error when `key` was not foreseen by make_hamming_index.
void hamming_insert(HammingIndex& index, std::uint64_t key, std::uint32_t id);

// Removes the entry that `hamming_insert(key, id)` made; nothing when there is none.
void hamming_erase(HammingIndex& index, std::uint64_t key, std::uint32_t id);

// Appends the id of every entry whose key is at most `radius` bits from `query`, in no particular
// order; an id can come more than once.
void hamming_find(const HammingIndex& index, std::uint64_t query, std::vector<std::uint32_t>& found);

}  // namespace pairwick
