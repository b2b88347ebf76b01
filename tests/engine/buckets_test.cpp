#include <gtest/gtest.h>

#include <ostream>

#include "matching/bucket_grouping.h"
#include "matching/match_pass.h"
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

// The buckets a scan compares within, over plain numbers as the scan numbers its files.
ItemBuckets<int> scan_buckets(const std::vector<FileStats>& stats, bool resized) {
    std::vector<int> items(stats.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<int>(i);
    }
    return comparison_buckets(
        items, [&](int item) -> const FileStats& { return stats[item]; }, resized);
}

std::vector<std::pair<std::string, std::size_t>> sizes_of(const ItemBuckets<int>& buckets) {
    std::vector<std::pair<std::string, std::size_t>> sizes;
    for (const auto& [key, items] : buckets) {
        sizes.emplace_back(key, items.size());
    }
    return sizes;
}

// `count` pictures of `pixels` whose sizes step through `size_steps` different 100-KiB steps.
void add_stats(std::vector<FileStats>& stats, int count, std::int64_t pixels, int size_steps) {
    for (int i = 0; i < count; ++i) {
        stats.push_back({pixels, (i % size_steps) * 102400 + 5, 0});
    }
}

TEST(ScanBuckets, StayWholeHoweverLargeAndAreTheSplitsOwnUpToItsLimit) {
    std::vector<FileStats> stats;
    add_stats(stats, 900, 4000000, 3);  // split into three by size before: a copy missed its original
    add_stats(stats, 800, 2000000, 3);
    add_stats(stats, 5, 3000000, 1);
    stats.push_back({0, 1000000, 0});
    EXPECT_EQ(sizes_of(scan_buckets(stats, false)),
              (std::vector<std::pair<std::string, std::size_t>>{
                  {"img_8", 900}, {"img_4", 800}, {"img_6", 5}, {"media_1", 1}}));

    // Where no bucket is over the limit, the buckets are exactly what the split gave, so results of
    // such folders are unchanged.
    std::vector<FileStats> small(stats.begin() + 900, stats.end());
    const auto stats_of = [&](int item) -> const FileStats& { return small[item]; };
    std::vector<int> items(small.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<int>(i);
    }
    EXPECT_EQ(scan_buckets(small, false), split_large(group_by_resolution(items, stats_of), stats_of, 800));
}

TEST(ScanBuckets, ResizedPutsEveryPictureInOneBucketAndMediaBySize) {
    const std::vector<FileStats> stats{{12000000, 3500000, 0}, {0, 1000000, 0}, {76800, 9000, 0}, {0, 5, 0},
                                       {499999, 1, 0},         {0, 1000001, 0}};
    const ItemBuckets<int> buckets = scan_buckets(stats, true);
    EXPECT_EQ(sizes_of(buckets),
              (std::vector<std::pair<std::string, std::size_t>>{{"img_all", 3}, {"media_1", 2}, {"media_0", 1}}));
    EXPECT_EQ(buckets.at("img_all"), (std::vector<int>{0, 2, 4}));  // in the order the files came
}

// A re-save of 60 bytes lies within half of its 100-byte original, but not the other way round: matched
// copy first, as the pool may finish them, the copy was missed. Best first, it is found in either order.
TEST(Buckets, FilesAreMatchedBestFirstSoACopyMeetsTheFileKept) {
    const std::vector<PackedPrint> prints{{0xF0F0, 0xAAAA, false}, {0xF0F1, 0xAAAA, false}};
    const std::vector<FileStats> stats{{300, 60, 0}, {300, 100, 0}};  // the copy, the original
    EXPECT_TRUE(match_bucket(std::vector<FileId>{0, 1}, prints, stats, {2, false}, {}).strong_moves.empty());
    for (const std::vector<FileId>& taken : {std::vector<FileId>{0, 1}, std::vector<FileId>{1, 0}}) {
        const std::vector<FileId> order = best_first(taken, stats);
        EXPECT_EQ(order, (std::vector<FileId>{1, 0}));
        EXPECT_EQ(match_bucket(order, prints, stats, {2, false}, {}).strong_moves, std::vector<FileId>{0});
    }
    // Equal files keep their place in the inventory, whichever was read first.
    const std::vector<FileStats> equal{{300, 60, 0}, {300, 60, 0}, {300, 60, 0}};
    EXPECT_EQ(best_first({2, 0, 1}, equal), (std::vector<FileId>{0, 1, 2}));
}

}  // namespace
}  // namespace pairwick
