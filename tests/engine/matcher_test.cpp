#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <tuple>

#include "matching/findings.h"
#include "matching/match_pass.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

using test::RecordingWorker;

// A bucket built by hand: fingerprints and stats per path, in the order the matcher meets them.
struct Bucket {
    // The order of `files` is the order of matching, so it decides which file is the first keeper;
    // the three maps are looked up by the same paths and need an entry for each.
    PathList files;
    FingerprintMap phash;
    FingerprintMap dhash;
    StatsMap stats;

    // `p` becomes the primary hash, whose distance decides duplicates; `d` becomes the secondary
    // one, which confirms review candidates. `FileStats` is filled as pixels, bytes, modification
    // time.
    void add_image(const Path& path, std::uint64_t p, std::uint64_t d, FileStats s) {
        files.push_back(path);
        phash.insert({path, PerceptualHash{p}});
        dhash.insert({path, PerceptualHash{d}});
        stats.insert({path, s});
    }
    // The digest goes into both maps, so the two fingerprints of a media file agree with each
    // other. Its pixel count is 0, which leaves the byte size and then the time to choose the
    // keeper.
    void add_media(const Path& path, const std::string& digest, std::int64_t size) {
        files.push_back(path);
        phash.insert({path, MediaDigest{digest}});
        dhash.insert({path, MediaDigest{digest}});
        stats.insert({path, FileStats{0, size, 0.0}});
    }
    // A `total` of 0 makes progress count against the bucket's own size: the worked example passes
    // none and sees 5. The bucket is not changed, so one bucket can be run at several thresholds.
    MatchOutcome run(int threshold, ScanWorker* worker = nullptr, std::int64_t offset = 0,
                     std::int64_t total = 0) const {
        return process(files, phash, dhash, stats, threshold, worker, offset, total);
    }
};

// Returns the group keys in the order the groups were made, and checks on the way that each group
// is filed under its own master.
PathList keys_of(const OrderedMap<DuplicateGroup>& groups) {
    PathList keys;
    for (const auto& [key, group] : groups) {
        EXPECT_EQ(key, group.master);
        keys.push_back(key);
    }
    return keys;
}

// Hashes a given number of bits away from a base.
constexpr std::uint64_t A = 0;
// Sets the lowest `n` bits, so XOR with the result moves a hash exactly `n` bits away: `bits(4)`
// is 0xF. 64 is handled apart because shifting a 64-bit value by 64 is undefined.
constexpr std::uint64_t bits(int n) {
    return n == 64 ? ~0ULL : ((1ULL << n) - 1);
}
// Has eight bits set, so a dHash of 0 is 8 bits away from it, too far for a review match at
// threshold 2.
constexpr std::uint64_t DC = 0xF0F0;

// At threshold 2, b equals a's pHash and has more bytes, so it displaces a. c is 1 bit from b and
// has more pixels, so it displaces b. d is 3 bits from c (0xF against 0x1), over the threshold,
// but its dHash is 1 bit away, so it goes to review. e is 29 bits from c and stays as a keeper.
Bucket worked_example() {
    Bucket b;
    b.add_image("a.jpg", A, 0x1234, {400, 120, 100});
    b.add_image("b.jpg", A, 0x5678, {400, 150, 200});
    b.add_image("c.jpg", A ^ bits(1), DC, {410, 140, 50});
    b.add_image("d.jpg", A ^ bits(4), DC ^ 1, {405, 130, 300});
    b.add_image("e.jpg", A ^ bits(30), 0, {420, 200, 400});
    return b;
}

TEST(Matcher, WorkedExampleAtThresholdTwo) {
    RecordingWorker worker;
    MatchOutcome out = worked_example().run(2, &worker);
    EXPECT_EQ(out.strong_moves, (PathList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(out.review_moves, (std::vector<ReviewPair>{{"d.jpg", "c.jpg"}}));
    // Displacement starts a new group instead of renaming the old one: a stays under b even after
    // b itself has moved under c.
    EXPECT_EQ(keys_of(out.duplicate_groups), (PathList{"b.jpg", "c.jpg"}));
    EXPECT_EQ(out.duplicate_groups.at("b.jpg").moved, PathList{"a.jpg"});
    EXPECT_EQ(out.duplicate_groups.at("c.jpg").moved, PathList{"b.jpg"});
    ASSERT_EQ(out.review_groups.size(), 1U);
    EXPECT_EQ(out.review_groups.at("c.jpg").reference, "c.jpg");
    EXPECT_EQ(out.review_groups.at("c.jpg").candidates, PathList{"d.jpg"});
    using Call = RecordingWorker::Call;
    // Each call holds files done, total, strong moves and review moves, as they stand after that
    // file. There is no call for 2, because b is an exact copy and is settled before the near
    // step.
    EXPECT_EQ(worker.calls, (std::vector<Call>{{1, 5, 0, 0}, {3, 5, 2, 0}, {4, 5, 2, 1}, {5, 5, 2, 1}}));
}

// At threshold 0 the 1 bit between b and c is already too much, and d's dHash, 1 bit from c's, no
// longer passes for review.
TEST(Matcher, WorkedExampleAtThresholdZeroKeepsOnlyExactCopies) {
    MatchOutcome out = worked_example().run(0);
    EXPECT_EQ(out.strong_moves, PathList{"a.jpg"});
    EXPECT_TRUE(out.review_moves.empty());
    EXPECT_EQ(keys_of(out.duplicate_groups), PathList{"b.jpg"});
}

TEST(Matcher, FirstSlotThatPassesDecides) {
    // Against K1 the file is a review candidate (p = 5, d = 1); against K2 it would be a duplicate
    // (p = 1). K2 is 6 bits from K1 with a far dHash, so it becomes a keeper of its own.
    const std::uint64_t f = A ^ bits(5);
    Bucket b;
    b.add_image("k1.jpg", A, DC, {400, 100, 1});
    // At 6 bits from K1 this file is still within review reach, which is 7 at threshold 2; only
    // its dHash, 8 bits off, keeps it from being a review candidate and lets it become the second
    // keeper.
    b.add_image("k2.jpg", f ^ (1ULL << 60), 0, {400, 100, 1});
    b.add_image("f.jpg", f, DC ^ 1, {400, 100, 1});
    MatchOutcome out = b.run(2);
    EXPECT_TRUE(out.strong_moves.empty());
    EXPECT_EQ(out.review_moves, (std::vector<ReviewPair>{{"f.jpg", "k1.jpg"}}));
}

struct FilterCase {
    const char* name;
    FileStats keeper;
    FileStats file;
    bool matches;
};

// GoogleTest finds this overload through the type's namespace and prints the name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class MatcherFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MatcherFilters, AreMeasuredAgainstTheKeeper) {
    const FilterCase& c = GetParam();
    Bucket b;
    b.add_image("keeper.jpg", A, DC, c.keeper);
    // One bit apart, not zero: equal hashes would be taken as exact copies, which skip the filters
    // this test is about.
    b.add_image("file.jpg", A ^ 1, DC, c.file);
    MatchOutcome out = b.run(2);
    EXPECT_EQ(out.strong_moves.size(), c.matches ? 1U : 0U);

    // Looking for resized copies, neither filter stands between two pictures: every case matches, and
    // the file with more pixels (then the larger) is kept.
    const std::vector<PackedPrint> prints{{A, DC, false}, {A ^ 1, DC, false}};
    const std::vector<FileStats> stats{c.keeper, c.file};
    const std::vector<FileId> order{0, 1};
    // The rules are threshold 2 with resized matching on, and the empty last argument means no
    // progress is reported. The ids in `order` index both `prints` and `stats`.
    const IdOutcome resized = match_bucket(order, prints, stats, {2, true}, {});
    ASSERT_EQ(resized.strong_moves.size(), 1U);
    // A strong move names the file that loses, so id 0, the first keeper, is expected when the
    // second file is the better one.
    EXPECT_EQ(resized.strong_moves.front(), is_better(c.file, c.keeper) ? FileId{0} : FileId{1});
}

// Across sizes a pHash within the threshold is not enough: different pictures can share one, so the
// dHash must be within it too. Within the filters the rules are the usual ones.
TEST(Matcher, ResizedMatchesAcrossSizesNeedBothHashesClose) {
    const struct {
        const char* name;
        FileStats file;
        int dhash_bits;
        std::size_t duplicates;
    } cases[] = {
        {"quarter size, both close", {75, 20, 0}, 2, 1},
        {"quarter size, dHash far", {75, 20, 0}, 11, 0},
        {"same size, dHash far", {1200, 400, 0}, 11, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pHashes are 2 bits apart in every row, well within the threshold of 10, so only the
        // dHash and the sizes vary; 11 bits is the first dHash distance that is too far.
        const std::vector<PackedPrint> prints{{A, DC, false}, {A ^ bits(2), DC ^ bits(c.dhash_bits), false}};
        const std::vector<FileStats> stats{{1200, 400, 0}, c.file};
        const std::vector<FileId> order{0, 1};
        EXPECT_EQ(match_bucket(order, prints, stats, {10, true}, {}).strong_moves.size(), c.duplicates);
    }
}

// Differences are taken relative to the keeper, so swapping the files can change the answer: 100
// to 60 bytes is 40% of the keeper, 60 to 100 is 67%. The byte limit is 50% (150 passes, 151 does
// not) and the pixel limit 40% (300 to 180 passes, 179 does not), both inclusive.
INSTANTIATE_TEST_SUITE_P(
    Table, MatcherFilters,
    ::testing::Values(FilterCase{"KeeperOf100BytesAdmits60", {300, 100, 0}, {300, 60, 0}, true},
                      FilterCase{"KeeperOf60BytesRejects100", {300, 60, 0}, {300, 100, 0}, false},
                      FilterCase{"KeeperOf100BytesAdmits150", {300, 100, 0}, {300, 150, 0}, true},
                      FilterCase{"KeeperOf100BytesRejects151", {300, 100, 0}, {300, 151, 0}, false},
                      FilterCase{"PixelsExactlyFortyPercent", {300, 100, 0}, {180, 100, 0}, true},
                      FilterCase{"PixelsBeyondFortyPercent", {300, 100, 0}, {179, 100, 0}, false},
                      FilterCase{"QuarterSizeThumbnail", {1200, 400, 0}, {75, 20, 0}, false},
                      FilterCase{"StronglyRecompressed", {300, 400, 0}, {300, 90, 0}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct DistanceCase {
    int primary_bits;
    int secondary_bits;
    int threshold;
    const char* expected;  // "duplicate", "review" or "keeper"
};

void PrintTo(const DistanceCase& c, std::ostream* out) {
    *out << "primary " << c.primary_bits << " bits, secondary " << c.secondary_bits << " bits, threshold "
         << c.threshold << ": " << c.expected;
}

class MatcherDistances : public ::testing::TestWithParam<DistanceCase> {};

// Both files have equal stats, so the filters never interfere and the two hash distances alone
// decide.
TEST_P(MatcherDistances, DecideDuplicateReviewOrKeeper) {
    const DistanceCase& c = GetParam();
    Bucket b;
    b.add_image("keeper.jpg", A, DC, {300, 100, 0});
    b.add_image("file.jpg", A ^ bits(c.primary_bits), DC ^ bits(c.secondary_bits), {300, 100, 0});
    MatchOutcome out = b.run(c.threshold);
    std::string got = !out.strong_moves.empty() ? "duplicate" : !out.review_moves.empty() ? "review" : "keeper";
    EXPECT_EQ(got, c.expected);
}

// A primary distance up to the threshold makes a duplicate whatever the secondary says. Up to 5
// bits more makes a review pair if the secondary is within the threshold: at threshold 2, primary
// 7 with secondary 2 is review, secondary 3 or primary 8 is not. At threshold 0 or below there is
// no review band, so 1 bit already makes a keeper.
INSTANTIATE_TEST_SUITE_P(Table, MatcherDistances,
                         ::testing::Values(DistanceCase{2, 30, 2, "duplicate"}, DistanceCase{3, 2, 2, "review"},
                                           DistanceCase{7, 2, 2, "review"}, DistanceCase{7, 3, 2, "keeper"},
                                           DistanceCase{8, 0, 2, "keeper"}, DistanceCase{1, 0, 0, "keeper"},
                                           DistanceCase{10, 40, 10, "duplicate"},
                                           DistanceCase{15, 10, 10, "review"}, DistanceCase{1, 0, -1, "keeper"}),
                         [](const auto& param_info) {
                             // A stream, not chained `+`: GCC 12 at -O2 warns falsely (-Wrestrict) on those.
                             const DistanceCase& c = param_info.param;
                             std::ostringstream name;
                             // Test names may hold only letters, digits and underscores, so the
                             // threshold is written one higher to turn -1 into 0 and avoid a minus
                             // sign.
                             name << 'p' << c.primary_bits << "_d" << c.secondary_bits << "_t" << c.threshold + 1
                                  << '_' << c.expected;
                             return name.str();
                         });

// The exact step ignores the size filter (a PNG of a JPEG is many times its size), but a picture of
// another resolution is a copy only when resized copies are asked for.
TEST(Matcher, ExactCopiesIgnoreTheSizeFilterButNotThePixelFilterAndEqualStatsKeepTheFirst) {
    Bucket b;
    b.add_image("first.jpg", A, DC, {400, 100, 10.0});
    b.add_image("second.jpg", A, 0, {400, 100, 10.0});
    b.add_image("small file.jpg", A, 0, {400, 1, 10.0});
    b.add_image("tiny.jpg", A, 0, {4, 1, 10.0});
    for (int threshold : {0, 2, 5, 10}) {
        MatchOutcome out = b.run(threshold);
        EXPECT_EQ(out.strong_moves, (PathList{"second.jpg", "small file.jpg"})) << threshold;
        EXPECT_EQ(out.duplicate_groups.at("first.jpg").moved, (PathList{"second.jpg", "small file.jpg"}));
    }
    const std::vector<PackedPrint> prints{{A, DC, false}, {A, 0, false}};
    const std::vector<FileStats> stats{{400, 100, 10.0}, {4, 1, 10.0}};
    const std::vector<FileId> order{0, 1};
    EXPECT_EQ(match_bucket(order, prints, stats, {0, true}, {}).strong_moves, std::vector<FileId>{1});
}

// With a finer look, matching fingerprints make a duplicate only of a copy. A picture that is no copy
// is a review candidate where the review test passes, nothing where it does not or where flat pictures
// are unrelated; a video whose first 10 MiB only are the same is always for review.
TEST(Matcher, ALookDecidesWhetherMatchingFingerprintsAreACopy) {
    const struct {
        const char* name;
        PackedPrint file;
        int threshold;
        PairLook look;
        const char* expected;
    } cases[] = {
        {"exact, copy", {A, DC, false}, 0, {CopyVerdict::copy, false}, "duplicate"},
        {"exact, look-alike, Strict", {A, DC, false}, 0, {CopyVerdict::look_alike, false}, "keeper"},
        {"exact, look-alike, Balanced", {A, DC, false}, 2, {CopyVerdict::look_alike, false}, "review"},
        {"exact, unrelated, Balanced", {A, DC, false}, 2, {CopyVerdict::unrelated, false}, "review"},
        {"exact, flat and unrelated", {A, DC, false}, 10, {CopyVerdict::unrelated, true}, "keeper"},
        {"exact, flat look-alike", {A, DC, false}, 10, {CopyVerdict::look_alike, true}, "review"},
        {"near, dHash far, no copy", {A ^ 1, DC ^ bits(5), false}, 2, {CopyVerdict::look_alike, false}, "keeper"},
        {"near review, flat and unrelated", {A ^ bits(4), DC, false}, 2, {CopyVerdict::unrelated, true}, "keeper"},
        {"near review stays", {A ^ bits(4), DC, false}, 2, {CopyVerdict::copy, false}, "review"},
        {"media, whole files differ, Strict", {7, 7, true}, 0, {CopyVerdict::look_alike, false}, "review"},
        {"media, whole files equal", {7, 7, true}, 2, {CopyVerdict::copy, false}, "duplicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PackedPrint> prints{c.file.media ? PackedPrint{7, 7, true} : PackedPrint{A, DC, false},
                                              c.file};
        const std::vector<FileStats> stats{{c.file.media ? 0 : 300, 100, 0}, {c.file.media ? 0 : 300, 100, 1}};
        const std::vector<FileId> order{0, 1};
        const LookAtPair look = [&](FileId kept, FileId file) {
            EXPECT_EQ(kept, 0U);
            EXPECT_EQ(file, 1U);
            return c.look;
        };
        for (NearSearch search : {NearSearch::every_slot, NearSearch::indexed}) {
            const IdOutcome out = match_bucket(order, prints, stats, {c.threshold, false, &look}, {}, search);
            const std::string got = !out.strong_moves.empty()   ? "duplicate"
                                    : !out.review_moves.empty() ? "review"
                                                                : "keeper";
            EXPECT_EQ(got, c.expected);
        }
    }
}

// A picture that shares a keeper's fingerprint without being its copy becomes a keeper of the same key;
// a copy of it that comes later is found in the exact step, at every level.
TEST(Matcher, ACopyOfTheSecondPictureOfAFingerprintIsItsDuplicate) {
    const std::vector<PackedPrint> prints(3, PackedPrint{A, DC, false});
    const std::vector<FileStats> stats{{300, 100, 0}, {300, 100, 1}, {300, 100, 2}};
    const std::vector<FileId> order{0, 1, 2};
    const LookAtPair look = [](FileId kept, FileId file) {
        return PairLook{kept == 1 && file == 2 ? CopyVerdict::copy : CopyVerdict::unrelated, true};
    };
    for (int threshold : {0, 2}) {
        const IdOutcome out = match_bucket(order, prints, stats, {threshold, false, &look}, {});
        EXPECT_EQ(out.strong_moves, std::vector<FileId>{2}) << threshold;
        ASSERT_EQ(out.duplicate_groups.size(), 1U);
        EXPECT_EQ(out.duplicate_groups[0].keeper, 1U);
        EXPECT_TRUE(out.review_moves.empty());
    }
}

// A look-alike is a picture of its own: a re-save of it, too small beside the picture it looks like
// for the size filter, is still found as its duplicate, as it is at threshold 0, where the look-alike is
// a keeper. Before, the re-save was in no group at all at any level above 0.
TEST(Matcher, ACopyOfALookAlikeIsItsDuplicate) {
    const std::vector<PackedPrint> prints{
        {A, DC, false}, {A ^ bits(4), DC ^ 1, false}, {A ^ bits(4), DC ^ 1, false}};
    const std::vector<FileStats> stats{{1000, 300, 0}, {1000, 280, 1}, {1000, 90, 2}};
    const std::vector<FileId> order{0, 1, 2};
    const LookAtPair look = [](FileId kept, FileId file) {
        return PairLook{kept == 1 && file == 2 ? CopyVerdict::copy : CopyVerdict::unrelated, false};
    };
    for (int threshold : {0, 2, 10}) {
        SCOPED_TRACE(threshold);
        const IdOutcome out = match_bucket(order, prints, stats, {threshold, false, &look}, {});
        EXPECT_EQ(out.strong_moves, std::vector<FileId>{2});
        ASSERT_EQ(out.duplicate_groups.size(), 1U);
        EXPECT_EQ(out.duplicate_groups[0].keeper, 1U);
        EXPECT_EQ(out.review_moves.size(), threshold == 0 ? 0U : 1U);
    }
}

// A camera's JPEG takes the place of its PNG conversion through the near step; a re-save with the JPEG's
// very fingerprint, less than half its size, meets it in the exact step, where the size filter does not
// stand between them.
TEST(Matcher, AnExactCopyOfAKeeperThatTookItsSlotIsFound) {
    const auto picture = [](std::int64_t size, double date, std::uint8_t format) {
        FileStats stats{1000, size, date};
        stats.format = format;
        return stats;
    };
    const std::vector<PackedPrint> prints{{A ^ 2, DC, false}, {A, DC, false}, {A, DC, false}};
    const std::vector<FileStats> stats{picture(9000, 5, 2), picture(100, 1, 1), picture(40, 6, 1)};
    const std::vector<FileId> order{0, 1, 2};
    const LookAtPair look = [](FileId, FileId) { return PairLook{CopyVerdict::copy, false}; };
    const IdOutcome out = match_bucket(order, prints, stats, {2, false, &look}, {});
    EXPECT_EQ(out.strong_moves, (std::vector<FileId>{0, 2}));
    ASSERT_EQ(out.duplicate_groups.size(), 1U);
    EXPECT_EQ(out.duplicate_groups[0].keeper, 1U);
}

// Between copies of one format the larger file is the better one; across formats size says nothing,
// and the older file, then the one a camera made, is kept.
TEST(Matcher, TheKeeperAcrossFormatsIsTheOlderThenTheCameraFile) {
    constexpr std::uint8_t JPEG = 1;
    constexpr std::uint8_t PNG = 2;
    const auto picture = [](std::int64_t size, double date, std::uint8_t format, bool camera = false) {
        FileStats stats{1000, size, date};
        stats.format = format;
        stats.camera = camera;
        return stats;
    };
    const struct {
        const char* name;
        FileStats candidate;
        FileStats keeper;
        bool better;
    } cases[] = {
        {"larger JPEG over a JPEG", picture(200, 9, JPEG), picture(100, 1, JPEG), true},
        {"larger PNG over an older JPEG", picture(2000, 9, PNG), picture(100, 1, JPEG), false},
        {"older JPEG over a larger PNG", picture(100, 1, JPEG), picture(2000, 9, PNG), true},
        {"camera JPEG over a PNG of the same time", picture(100, 5, JPEG, true), picture(900, 5, PNG), true},
        {"PNG of the same time over a camera JPEG", picture(900, 5, PNG), picture(100, 5, JPEG, true), false},
        {"more pixels first, whatever the format", FileStats{2000, 10, 9, false, PNG}, picture(100, 1, JPEG),
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_better(c.candidate, c.keeper), c.better) << c.name;
    }
}

// Of two copies of a clip, a larger file or bitrate is no better one: the one with more picture, then
// the longer, then the one whose container names its camera, then the older (the original) is kept,
// and the reason says so.
TEST(Matcher, TheVideoKeptIsTheLongerThenTheCamerasThenTheOlderNotTheLarger) {
    const auto clip = [](std::int64_t size, double date, double duration, bool camera = false) {
        FileStats stats{1280 * 720, size, date};
        stats.duration = duration;
        stats.camera = camera;
        return stats;
    };
    const struct {
        const char* name;
        FileStats candidate;
        FileStats keeper;
        bool better;
        const char* reason;  // why the worse of the two is not kept
    } cases[] = {
        {"a larger re-encode, newer", clip(3'000'000, 9, 30.0), clip(1'000'000, 1, 30.0), false, "newer"},
        {"the original, older and smaller", clip(1'000'000, 1, 30.0), clip(3'000'000, 9, 30.0), true, "newer"},
        {"a copy cut by two seconds", clip(900'000, 1, 28.0), clip(1'000'000, 9, 30.0), false, "shorter"},
        {"a length within rounding", clip(900'000, 1, 30.2), clip(1'000'000, 9, 30.0), true, "newer"},
        {"the camera's own file, newer than a copy stripped of its tags", clip(1'000'000, 9, 30.0, true),
         clip(3'000'000, 1, 30.0), true, "no camera data"},
        {"a longer copy without the camera's tags", clip(1'000'000, 9, 31.0), clip(1'000'000, 1, 30.0, true), true,
         "shorter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_better(c.candidate, c.keeper), c.better);
        const FileStats& worse = c.better ? c.keeper : c.candidate;
        const FileStats& kept = c.better ? c.candidate : c.keeper;
        EXPECT_EQ(reason_not_kept(worse, kept), c.reason);
    }
}

// With equal pixels and bytes the older file wins. Both times fall within second 10, so the test
// fails if times are ever cut to whole seconds before comparing.
TEST(Matcher, OlderByAFractionOfASecondDisplacesTheKeeper) {
    Bucket b;
    b.add_image("new.jpg", A, DC, {400, 100, 10.5});
    b.add_image("old.jpg", A, DC, {400, 100, 10.25});
    MatchOutcome out = b.run(0);
    EXPECT_EQ(out.strong_moves, PathList{"new.jpg"});
    EXPECT_EQ(keys_of(out.duplicate_groups), PathList{"old.jpg"});
}

TEST(Matcher, MediaDigestsMatchOnlyWhenEqual) {
    Bucket b;
    b.add_media("a.mp4", std::string(32, 'a'), 1000);
    b.add_media("b.mp4", std::string(32, 'b'), 1000);
    b.add_media("c.mp4", std::string(32, 'a'), 1200);
    for (int threshold : {0, 2, 5, 10}) {
        MatchOutcome out = b.run(threshold);
        EXPECT_EQ(out.strong_moves, PathList{"a.mp4"}) << threshold;  // c is larger and displaces a
        EXPECT_TRUE(out.review_moves.empty());
    }
}

TEST(Matcher, ExactStepMakesNoProgressCall) {
    Bucket b;
    b.add_image("a.jpg", A, DC, {400, 100, 1});
    b.add_image("b.jpg", A, DC, {400, 100, 1});
    RecordingWorker worker;
    // The offset of 10 is added to the position in the bucket, so the first file reports 11 of 40;
    // the second is an exact copy and reports nothing.
    b.run(2, &worker, 10, 40);
    EXPECT_EQ(worker.calls, (std::vector<RecordingWorker::Call>{{11, 40, 0, 0}}));
}

TEST(Matcher, StopDropsThePassAndLateStopKeepsIt) {
    Bucket b = worked_example();
    RecordingWorker early(1);  // stops at the first progress call
    // A stop that is noticed before the last file makes the pass return an empty outcome, not a
    // partial one.
    MatchOutcome stopped = b.run(2, &early);
    EXPECT_TRUE(stopped.strong_moves.empty());
    EXPECT_TRUE(stopped.duplicate_groups.empty());
    EXPECT_EQ(early.calls.size(), 1U);

    // Four is the last call because b.jpg, an exact copy, makes none: five files give four calls.
    RecordingWorker late(4);  // stops at the last path's progress call, after its stop test
    MatchOutcome complete = b.run(2, &late);
    EXPECT_EQ(complete.strong_moves.size(), 2U);
    EXPECT_EQ(complete.review_moves.size(), 1U);
}

TEST(Matcher, EmptyBucketMakesNothing) {
    RecordingWorker worker;
    MatchOutcome out = Bucket{}.run(2, &worker);
    EXPECT_TRUE(out.strong_moves.empty() && out.review_moves.empty());
    EXPECT_TRUE(worker.calls.empty());
}

// The index only narrows down which slots the near step looks at; the outcome must be the walk's over
// every slot, at every threshold, on buckets of every kind of trouble.
enum class Shape { all_distinct, near_clusters, exact_copies, shared_stats, with_media };

// `prints` and `stats` are parallel and indexed by file number; `order` is the sequence in which
// the matcher meets those numbers.
struct NumberedBucket {
    std::vector<PackedPrint> prints;
    std::vector<FileStats> stats;
    std::vector<FileId> order;  // a shuffle of the numbers, so that order and numbering differ
};

// Makes at most `count` bits differ, not exactly that many: a bit drawn twice flips back.
std::uint64_t flip_bits(std::uint64_t key, int count, std::mt19937_64& random) {
    for (int i = 0; i < count; ++i) {
        key ^= std::uint64_t{1} << (random() % 64);
    }
    return key;
}

template <class T>
const T& pick(const std::vector<T>& values, std::mt19937_64& random) {
    // `values` must not be empty, since the remainder by its size would divide by zero.
    return values[random() % values.size()];
}

// Builds 500 files from one seeded generator, so a failure can be repeated from the seed in its
// message. Each file draws a cluster centre, a print and stats first, and the shape then replaces
// what it needs to.
NumberedBucket numbered_bucket(Shape shape, std::uint64_t seed) {
    constexpr int SIZE = 500;
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> centres(shape == Shape::exact_copies ? 12 : 9);
    for (std::uint64_t& centre : centres) {
        centre = random();
    }
    // Few distinct stats make ties and displacements; wide ones make both filters refuse.
    const std::vector<FileStats> shared{
        {400, 120, 100}, {400, 150, 200}, {410, 140, 50}, {405, 130, 300}, {400, 120, 100.5}};
    NumberedBucket bucket;
    for (int i = 0; i < SIZE; ++i) {
        const std::uint64_t centre = pick(centres, random);
        PackedPrint print{random(), random(), false};
        FileStats stats{300'000 + static_cast<std::int64_t>(random() % 3000),
                        100'000 + static_cast<std::int64_t>(random() % 10'000),
                        static_cast<double>(random() % 50)};
        switch (shape) {
            case Shape::all_distinct:
                break;
            case Shape::near_clusters:
                // The dHash is scattered around the complement of the centre, so files of one
                // cluster are close in both hashes while a file's own two hashes stay far apart.
                print = {flip_bits(centre, static_cast<int>(random() % 22), random),
                         flip_bits(~centre, static_cast<int>(random() % 16), random), false};
                stats = {200'000 + static_cast<std::int64_t>(random() % 300'000),
                         50'000 + static_cast<std::int64_t>(random() % 150'000),
                         static_cast<double>(random() % 9)};
                break;
            case Shape::exact_copies:
                // Five hundred files share at most 12 pHashes, so nearly all of them are settled
                // as exact copies.
                print = {centre, flip_bits(centre, static_cast<int>(random() % 3), random), false};
                stats = pick(shared, random);
                break;
            case Shape::shared_stats:
                print = {flip_bits(centre, static_cast<int>(random() % 12), random),
                         flip_bits(centre, static_cast<int>(random() % 12), random), false};
                stats = pick(shared, random);
                break;
            case Shape::with_media:
                if (random() % 3 == 0) {
                    // Only five digests exist, so equal media are common. Different ones differ in
                    // just a few bits, which would look like near matches if they were measured as
                    // hashes are.
                    const std::uint64_t digest = centre % 5;
                    print = {digest, digest * 7, true};
                    stats = {0, 100'000 + static_cast<std::int64_t>(random() % 80'000), 1.0};
                } else {
                    print = {flip_bits(centre, static_cast<int>(random() % 14), random),
                             flip_bits(centre, static_cast<int>(random() % 14), random), false};
                }
                break;
        }
        bucket.prints.push_back(print);
        bucket.stats.push_back(stats);
    }
    bucket.order.resize(SIZE);
    std::iota(bucket.order.begin(), bucket.order.end(), FileId{0});
    std::shuffle(bucket.order.begin(), bucket.order.end(), random);
    return bucket;
}

struct DifferentialCase {
    const char* name;
    Shape shape;
};

void PrintTo(const DifferentialCase& c, std::ostream* out) {
    *out << c.name;
}

class IndexedNearStep : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(IndexedNearStep, GivesTheOutcomeOfTheWalkOverEverySlot) {
    std::size_t matches = 0;
    for (std::uint64_t seed : {1U, 2U, 3U}) {
        const NumberedBucket bucket = numbered_bucket(GetParam().shape, seed);
        for (int threshold : {-1, 0, 1, 2, 3, 4, 5, 7, 10, 12, 16, 20, 33, 63, 64, 1000}) {
            // A look that finds some pairs copies, some flat and unrelated, by their numbers alone.
            const LookAtPair look = [](FileId kept, FileId file) {
                const FileId mix = kept * 31 + file;
                return PairLook{mix % 3 == 0   ? CopyVerdict::copy
                                : mix % 3 == 1 ? CopyVerdict::look_alike
                                               : CopyVerdict::unrelated,
                                mix % 5 == 0};
            };
            for (const auto& [stop_after, resized, looked] : {std::tuple{-1, false, false},
                                                              {97, false, false},
                                                              {-1, true, false},
                                                              {-1, false, true},
                                                              {-1, true, true}}) {
                const MatchRules rules{threshold, resized, looked ? &look : nullptr};
                RecordingWorker walked_worker(stop_after);
                RecordingWorker indexed_worker(stop_after);
                const IdOutcome walked = match_bucket(bucket.order, bucket.prints, bucket.stats, rules,
                                                      {&walked_worker, 40, 2000}, NearSearch::every_slot);
                const IdOutcome indexed = match_bucket(bucket.order, bucket.prints, bucket.stats, rules,
                                                       {&indexed_worker, 40, 2000}, NearSearch::indexed);
                ASSERT_EQ(indexed, walked)
                    << "seed " << seed << ", threshold " << threshold << ", resized " << resized;
                ASSERT_EQ(indexed_worker.calls, walked_worker.calls)
                    << "seed " << seed << ", threshold " << threshold;
                matches += walked.strong_moves.size() + walked.review_moves.size();
            }
        }
    }
    if (GetParam().shape != Shape::all_distinct) {
        EXPECT_GT(matches, 1000U) << "the buckets should be full of duplicates and look-alikes";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IndexedNearStep,
                         ::testing::Values(DifferentialCase{"AllDistinct", Shape::all_distinct},
                                           DifferentialCase{"NearClusters", Shape::near_clusters},
                                           DifferentialCase{"ExactCopies", Shape::exact_copies},
                                           DifferentialCase{"SharedStats", Shape::shared_stats},
                                           DifferentialCase{"WithMedia", Shape::with_media}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pairwick
