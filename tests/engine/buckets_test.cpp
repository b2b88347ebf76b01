#include <gtest/gtest.h>

#include <ostream>

#include "photo_tool_v16.h"

namespace pairwick {
namespace {

struct BucketCase {
    const char* name;
    FileStats stats;
    const char* first_key;
    const char* split_key;  // key when its bucket is split
};

// Shown in test names' failures and listings by name, not as bytes.
void PrintTo(const BucketCase& c, std::ostream* out) {
    *out << c.name;
}

class BucketKeys : public ::testing::TestWithParam<BucketCase> {};

TEST_P(BucketKeys, FollowResolutionOrSize) {
    const BucketCase& c = GetParam();
    StatsMap stats{{"f", c.stats}};
    BucketMap first = group_files_by_resolution({"f"}, stats);
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first.begin()->first, c.first_key);
    BucketMap split = split_large_groups(first, stats, 0);
    EXPECT_EQ(split.begin()->first, c.split_key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BucketKeys,
    ::testing::Values(BucketCase{"TwelveMegapixels", {12000000, 3500000, 0}, "img_24", "img_24_34"},
                      BucketCase{"TwelvePointTwo", {12200000, 1, 0}, "img_24", "img_24_0"},
                      BucketCase{"TwoPointZeroSeven", {2070000, 1, 0}, "img_4", "img_4_0"},
                      BucketCase{"OnePixelShortOfHalf", {499999, 1, 0}, "img_0", "img_0_0"},
                      BucketCase{"ExactlyHalf", {500000, 1, 0}, "img_1", "img_1_0"},
                      BucketCase{"OnePixelShortOfTwoMillion", {1999999, 1, 0}, "img_3", "img_3_0"},
                      BucketCase{"VideoOfOneMillionBytes", {0, 1000000, 0}, "media_1", "media_1_9"},
                      BucketCase{"EmptyAudio", {0, 0, 0}, "media_0", "media_0_0"},
                      BucketCase{"VideoOneByteShort", {0, 511999, 0}, "media_0", "media_0_4"},
                      BucketCase{"VideoOf512000", {0, 512000, 0}, "media_1", "media_1_5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// `count` images of 4 MP whose sizes step through `size_steps` different 100-KiB steps.
void add_images(PathList& files, StatsMap& stats, const std::string& prefix, int count, std::int64_t pixels,
                int size_steps) {
    for (int i = 0; i < count; ++i) {
        Path path = prefix + std::to_string(i);
        files.push_back(path);
        stats.insert({path, FileStats{pixels, (i % size_steps) * 102400 + 5, 0}});
    }
}

TEST(Buckets, OnlyBucketsAboveTheLimitSplitInPlace) {
    PathList files;
    StatsMap stats;
    add_images(files, stats, "big", 801, 4000000, 3);    // img_8, split
    add_images(files, stats, "exact", 800, 2000000, 3);  // img_4, kept whole
    add_images(files, stats, "small", 5, 3000000, 1);    // img_6
    BucketMap buckets = split_large_groups(group_files_by_resolution(files, stats), stats);
    PathList keys;
    std::size_t total = 0;
    for (const auto& [key, paths] : buckets) {
        keys.push_back(key);
        total += paths.size();
    }
    EXPECT_EQ(keys, (PathList{"img_8_0", "img_8_1", "img_8_2", "img_4", "img_6"}));
    EXPECT_EQ(total, files.size());
    EXPECT_EQ(buckets.at("img_8_0").front(), "big0");
    EXPECT_EQ(buckets.at("img_8_1").front(), "big1");
    EXPECT_EQ(buckets.at("img_8_0")[1], "big3");  // input order kept inside a bucket
}

TEST(Buckets, SplitHappensOnceEvenWhenASubBucketStaysLarge) {
    PathList files;
    StatsMap stats;
    add_images(files, stats, "same", 1000, 4000000, 1);
    BucketMap buckets = split_large_groups(group_files_by_resolution(files, stats), stats);
    ASSERT_EQ(buckets.size(), 1U);
    EXPECT_EQ(buckets.begin()->first, "img_8_0");
    EXPECT_EQ(buckets.begin()->second.size(), 1000U);
}

TEST(Buckets, KeysAreWholeTextsAndEmptyInputGivesNoBucket) {
    StatsMap stats{{"a", FileStats{2000000, 1, 0}}, {"b", FileStats{20000000, 1, 0}}};
    BucketMap buckets = group_files_by_resolution({"a", "b"}, stats);
    EXPECT_EQ(buckets.size(), 2U);
    EXPECT_TRUE(buckets.contains("img_4"));
    EXPECT_TRUE(buckets.contains("img_40"));
    EXPECT_TRUE(split_large_groups(group_files_by_resolution({}, stats), stats).empty());
}

}  // namespace
}  // namespace pairwick
