/*
 * Checks the Hamming index against a plain scan of all the keys, which serves as the reference
 * answer. Keys are generated in clusters from a fixed seed, inserted with their position as id,
 * and queried; both sides are then compared as sorted lists of distinct ids. Further tests cover
 * erasing and inserting again, and the limits on key count and radius.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <sstream>
#include <stdexcept>

#include "matching/hamming_index.h"

namespace pairwick {
namespace {

// The tests accept ids from hamming_find in any order and more than once; sorting first is what
// lets unique remove every repeat.
std::vector<std::uint32_t> sorted_unique(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<std::uint32_t> brute_force(const std::vector<std::uint64_t>& keys, std::uint64_t query, int radius) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < keys.size(); ++id) {
        // XOR leaves a 1 wherever two keys differ, so the bit count is their distance: 1011 and
        // 0010 give 1001, distance 2, which radius 2 still includes. Ids come out ascending and
        // distinct, ready to compare with sorted_unique.
        if (std::popcount(keys[id] ^ query) <= radius) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Keys in tight clusters, so that every radius has keys just inside and just outside it, plus repeats.
std::vector<std::uint64_t> clustered_keys(std::size_t count, std::mt19937_64& random) {
    // The added 1 guarantees a centre for small counts, where the division gives 0 and the modulo
    // below would divide by zero. 900 keys get 23 centres.
    std::vector<std::uint64_t> centres(1 + count / 40);
    for (std::uint64_t& centre : centres) {
        centre = random();
    }
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t key = centres[random() % centres.size()];
        // 0 to 23 flips are made, and one bit may be flipped twice, so a key lies at most 23 bits
        // from its centre. No flips at all gives a copy of the centre.
        const int flips = static_cast<int>(random() % 24);
        for (int f = 0; f < flips; ++f) {
            key ^= std::uint64_t{1} << (random() % 64);
        }
        keys.push_back(key);
    }
    return keys;
}

struct IndexCase {
    std::size_t key_count;
    int radius;
};

class HammingIndexFind : public ::testing::TestWithParam<IndexCase> {};

TEST_P(HammingIndexFind, FindsExactlyTheKeysWithinTheRadius) {
    const IndexCase& c = GetParam();
    // The seed comes from the case itself, so each run repeats the same keys: 60 keys with radius
    // 2 give 7862.
    std::mt19937_64 random(c.key_count * 131 + static_cast<std::uint64_t>(c.radius));
    const std::vector<std::uint64_t> keys = clustered_keys(c.key_count, random);
    // The index is set up from the keys and the radius but holds nothing until the loop inserts
    // them.
    HammingIndex index = make_hamming_index(keys, c.radius);
    for (std::uint32_t id = 0; id < keys.size(); ++id) {
        hamming_insert(index, keys[id], id);
    }
    // Up to 200 of the stored keys are queried, or all of them in the smaller cases.
    std::vector<std::uint64_t> queries(keys.begin(),
                                       keys.begin() + std::min<std::ptrdiff_t>(std::ssize(keys), 200));
    // Random queries mostly lie far from every key. The others are one bit away from a stored key,
    // a near miss at radius 0 and a hit at any larger radius.
    for (int i = 0; i < 50; ++i) {
        queries.push_back(random());
        queries.push_back(keys[random() % keys.size()] ^ (std::uint64_t{1} << (random() % 64)));
    }
    for (std::uint64_t query : queries) {
        std::vector<std::uint32_t> found;
        hamming_find(index, query, found);
        ASSERT_EQ(sorted_unique(found), brute_force(keys, query, c.radius)) << std::hex << query;
    }
}

// The radii run from 0, an exact match, to 63, the largest accepted.
INSTANTIATE_TEST_SUITE_P(Table, HammingIndexFind,
                         ::testing::Values(IndexCase{1, 0}, IndexCase{60, 2}, IndexCase{60, 10}, IndexCase{900, 0},
                                           IndexCase{900, 3}, IndexCase{900, 7}, IndexCase{900, 15},
                                           IndexCase{5000, 10}, IndexCase{5000, 16}, IndexCase{300, 40},
                                           IndexCase{300, 63}),
                         [](const auto& param_info) {
                             // A stream, not chained `+`: GCC 12 at -O2 warns falsely (-Wrestrict) on those.
                             std::ostringstream name;
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, for example 60_keys_radius_2.
                             name << param_info.param.key_count << "_keys_radius_" << param_info.param.radius;
                             return name.str();
                         });

TEST(HammingIndex, ErasedEntriesAreNotFoundAndTheirRoomIsReused) {
    std::mt19937_64 random(5);
    const std::vector<std::uint64_t> keys = clustered_keys(400, random);
    HammingIndex index = make_hamming_index(keys, 6);
    for (std::uint32_t id = 0; id < keys.size(); ++id) {
        hamming_insert(index, keys[id], id);
    }
    // Takes out every third id, 134 of the 400. Keys can repeat, so an erase has to match the id
    // as well as the key.
    for (std::uint32_t id = 0; id < keys.size(); id += 3) {
        hamming_erase(index, keys[id], id);
    }
    hamming_erase(index, keys[1], 2);  // a pair that was never inserted changes nothing
    for (std::uint64_t query : keys) {
        std::vector<std::uint32_t> found;
        hamming_find(index, query, found);
        std::vector<std::uint32_t> expected;
        for (std::uint32_t id : brute_force(keys, query, 6)) {
            if (id % 3 != 0) {
                expected.push_back(id);
            }
        }
        ASSERT_EQ(sorted_unique(found), expected);
    }
    // The index was made for 400 keys and refuses more, so these inserts succeed only if the
    // erased entries gave their room back.
    for (std::uint32_t id = 0; id < keys.size(); id += 3) {
        hamming_insert(index, keys[id], id);
    }
    std::vector<std::uint32_t> found;
    hamming_find(index, keys[0], found);
    EXPECT_EQ(sorted_unique(found), brute_force(keys, keys[0], 6));
}

TEST(HammingIndex, RefusesMoreKeysThanForeseenAndRadiiOutOfRange) {
    // Equal keys count separately: the list foresees two entries, so a third insert of the same
    // key must throw.
    const std::vector<std::uint64_t> keys{0x1234, 0x1234};
    HammingIndex index = make_hamming_index(keys, 3);
    hamming_insert(index, 0x1234, 0);
    hamming_insert(index, 0x1234, 1);
    EXPECT_THROW(hamming_insert(index, 0x1234, 2), std::logic_error);
    EXPECT_THROW(make_hamming_index(keys, -1), std::invalid_argument);
    EXPECT_THROW(make_hamming_index(keys, 64), std::invalid_argument);
}

}  // namespace
}  // namespace pairwick
