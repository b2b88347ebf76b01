#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <system_error>

#include <vips/vips8>

#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::ImageSpec;
using test::RecordingWorker;
using test::write_image;

class Scan : public test::TempDirTest {
protected:
    // Two exact copies, a look-alike (re-encoded), a mirrored version, an unrelated picture, two equal
    // clips and a text file.
    void make_tree() {
        write_image(path("photo.jpg"), {640, 480, 11}, "[Q=95]");
        fs::create_directories(root / "backup");
        fs::copy_file(path("photo.jpg"), path("backup/photo copy.jpg"));
        write_image(path("edited.jpg"), {640, 480, 11}, "[Q=40]");
        write_image(path("mirror.jpg"), {640, 480, 11, true}, "[Q=95]");
        write_image(path("other.png"), {640, 480, 12});
        write_file("clip.mp4", std::string(5000, 'm'));
        write_file("backup/clip.mp4", std::string(5000, 'm'));
        write_file("notes.txt", "not media");
    }
    std::size_t skipped_logs() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            count += entry.path().filename().string().rfind("skipped_files_log_", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

// Keeps the engine's diagnostic lines instead of printing them.
struct CollectingWorker : ScanWorker {
    void progress_update(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void diagnostic(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

TEST_F(Scan, DiagnosticLinesGoToTheWorkersSinkInOrder) {
    write_file("clip.mp4", std::string(5000, 'm'));
    write_file("copy.mp4", std::string(5000, 'm'));
    CollectingWorker worker;
    testing::internal::CaptureStdout();
    ScanResult result = run_cleaner(root.string(), 2, &worker);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result.duplicates.size(), 1U);
    EXPECT_EQ(worker.lines,
              (std::vector<std::string>{"", "Building cache (threaded)...", "", "Cache complete.", "",
                                        "[DEBUG] Total groups created: 1", "[DEBUG] Largest group size: 2",
                                        "[DEBUG] Processing group media_0 with 2 files",
                                        "[DEBUG] Recoverable Size: 4.9 KB"}));
    // Without a worker the engine writes to no stream of its caller's.
    testing::internal::CaptureStdout();
    run_cleaner(root.string(), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The bytes of a JPEG with `extra` bytes of application data (APP15 segments, which decoders skip) after
// its start marker: the same picture in a file of another size, as a copy whose metadata was rewritten.
std::string with_metadata(const std::string& jpeg, std::size_t extra) {
    constexpr std::size_t SEGMENT_PAYLOAD = 65533;
    std::string padded = jpeg.substr(0, 2);
    for (std::size_t left = extra; left > 0;) {
        const std::size_t payload = std::min(left, SEGMENT_PAYLOAD);
        const std::size_t length = payload + 2;
        padded += "\xFF\xEF";
        padded += static_cast<char>(length >> 8);
        padded += static_cast<char>(length & 0xFF);
        padded.append(payload, 'x');
        left -= payload;
    }
    return padded + jpeg.substr(2);
}

// Whether `a` and `b` stand in one group of the findings, duplicate or review.
bool grouped(const ScanResult& result, const Path& a, const Path& b) {
    for (const FindingGroup& group : findings_of(result).groups) {
        if (contains(group.files, a) && contains(group.files, b)) {
            return true;
        }
    }
    return false;
}

// More than 800 pictures of one resolution were once cut up by file size, so a copy whose size fell
// into another 100-KiB step than its original's was never compared with it.
TEST_F(Scan, ACopyMeetsItsOriginalAmongHundredsOfPicturesOfItsSize) {
    write_image(path("photo.jpg"), {320, 240, 7}, "[Q=90]");
    write_file("album/photo (tagged).jpg", with_metadata(test::read_file(path("photo.jpg")), 200'000));
    fs::create_directories(root / "others");
    write_image(path("others/0.jpg"), {320, 240, 8}, "[Q=90]");
    for (int i = 1; i < 800; ++i) {
        fs::copy_file(path("others/0.jpg"), path("others/" + std::to_string(i) + ".jpg"));
    }
    ScanOptions options;
    options.use_fingerprint_store = false;
    CollectingWorker worker;
    const ScanResult result = run_cleaner(root.string(), 2, &worker, options);
    EXPECT_TRUE(grouped(result, path("photo.jpg"), path("album/photo (tagged).jpg")));
    EXPECT_TRUE(contains(result.duplicates, path("photo.jpg")));  // same pixels, the larger file stays
    EXPECT_EQ(result.duplicates.size(), 800U);
    EXPECT_TRUE(contains(worker.lines, "[DEBUG] Processing group img_0 with 802 files"));
}

// A copy of another half-megapixel step, or beyond the pixel filter, is compared with its original
// only when resized copies are asked for; then the original, with more pixels, stays. (A copy of the
// original's own step with an identical fingerprint, such as the 90 % one, can be found either way.)
TEST_F(Scan, ResizedAndSquashedCopiesOnlyWhenAskedForAndTheOriginalStays) {
    test::write_photo_like(path("original.jpg"), 1024, 768, 5);
    fs::create_directories(root / "web");
    const vips::VImage original = vips::VImage::new_from_file(path("original.jpg").c_str());
    original.resize(0.5).write_to_file(path("web/half.jpg").c_str());
    original.resize(0.25).write_to_file(path("web/quarter.jpg").c_str());
    // A square thumbnail: 384 x 384, squashed across.
    original.resize(0.375, vips::VImage::option()->set("vscale", 0.5))
        .write_to_file(path("web/square.jpg").c_str());
    original.resize(0.9).write_to_file(path("web/ninety.png").c_str());
    test::write_photo_like(path("unrelated.jpg"), 512, 384, 6);
    write_file("clip.mp4", std::string(5000, 'm'));
    write_file("backup/clip.mp4", std::string(5000, 'm'));
    const PathList copies{path("web/half.jpg"), path("web/quarter.jpg"), path("web/square.jpg"),
                          path("web/ninety.png")};
    ScanOptions options;
    options.use_fingerprint_store = false;
    for (bool resized : {false, true}) {
        options.find_resized = resized;
        CollectingWorker worker;
        const ScanResult result = run_cleaner(root.string(), 2, &worker, options);
        EXPECT_EQ(result.resized, resized);
        for (const Path& copy : copies) {
            const bool found = grouped(result, path("original.jpg"), copy);
            if (resized) {
                EXPECT_TRUE(found) << copy;
                EXPECT_TRUE(contains(result.duplicates, copy) ||
                            std::any_of(result.review.begin(), result.review.end(),
                                        [&](const ReviewPair& pair) { return pair.first == copy; }))
                    << copy;
            } else if (copy != path("web/ninety.png")) {
                EXPECT_FALSE(found) << copy;
            }
        }
        EXPECT_FALSE(contains(result.duplicates, path("original.jpg")));
        EXPECT_FALSE(contains(result.duplicates, path("unrelated.jpg")));
        EXPECT_FALSE(grouped(result, path("original.jpg"), path("unrelated.jpg")));
        EXPECT_TRUE(grouped(result, path("clip.mp4"), path("backup/clip.mp4")));  // video as always
        EXPECT_EQ(contains(worker.lines, "[DEBUG] Processing group img_all with 6 files"), resized);
    }
}

TEST_F(Scan, FindsExactCopiesAtEveryLevelAndLookAlikesAtBalanced) {
    make_tree();
    for (int threshold : {0, 2, 5, 10}) {
        ScanResult result = run_cleaner(root.string(), threshold);
        EXPECT_FALSE(result.empty);
        EXPECT_FALSE(result.aborted);
        EXPECT_EQ(result.true_total, 8);
        ASSERT_TRUE(result.recoverable_size.has_value());
        // One of each exact pair is a duplicate; the mirrored picture and the unrelated one never are.
        EXPECT_NE(contains(result.duplicates, path("photo.jpg")),
                  contains(result.duplicates, path("backup/photo copy.jpg")));
        EXPECT_NE(contains(result.duplicates, path("clip.mp4")),
                  contains(result.duplicates, path("backup/clip.mp4")));
        for (const ReviewPair& pair : result.review) {
            EXPECT_NE(pair.first, path("mirror.jpg"));
            EXPECT_NE(pair.first, path("other.png"));
        }
        EXPECT_FALSE(contains(result.duplicates, path("mirror.jpg"))) << threshold;
        EXPECT_FALSE(contains(result.duplicates, path("other.png"))) << threshold;
        const bool edited_found = contains(result.duplicates, path("edited.jpg")) ||
                                  std::any_of(result.review.begin(), result.review.end(),
                                              [&](const ReviewPair& p) { return p.first == path("edited.jpg"); });
        if (threshold >= 2) {
            EXPECT_TRUE(edited_found) << threshold;
        }
        EXPECT_EQ(result.dup_folder, path("Duplicates"));
        EXPECT_EQ(result.review_folder, path("For Review"));
        ASSERT_TRUE(result.skipped_log.has_value());
        fs::remove(*result.skipped_log);  // the next scan would count it among the others
    }
}

TEST_F(Scan, SkippedFilesLogListsOtherKinds) {
    write_image(path("photo.png"), {64, 48, 1});
    write_file("b/notes.txt", "x");
    write_file("README", "x");
    ScanResult result = run_cleaner(root.string(), 2);
    ASSERT_TRUE(result.skipped_log.has_value());
    const std::string name = fs::path(*result.skipped_log).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(skipped_files_log_\d{6}\.txt)"))) << name;
    EXPECT_EQ(fs::path(*result.skipped_log).parent_path(), root);
    const std::string content = test::read_file(*result.skipped_log);
    const std::string date = content.substr(content.find("Scan Date: ") + 11, 19);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << date;
    PathList others = result.inventory.others;
    EXPECT_EQ(content,
              "===== SKIPPED FILES (2) =====\nScan Date: " + date + "\n\n" + others[0] + "\n" + others[1] + "\n");
}

TEST_F(Scan, EmptyShapeForNothingComparable) {
    write_file("notes.txt", "x");
    write_file("broken.jpg", "not a picture");
    ScanResult only_others = run_cleaner(root.string(), 2);
    EXPECT_TRUE(only_others.empty);
    EXPECT_FALSE(only_others.aborted);
    EXPECT_EQ(only_others.true_total, 2);
    EXPECT_EQ(only_others.inventory.others, PathList{path("notes.txt")});
    EXPECT_EQ(only_others.errors.size(), 1U);
    EXPECT_FALSE(only_others.skipped_log.has_value());
    EXPECT_FALSE(only_others.recoverable_size.has_value());
    EXPECT_EQ(skipped_logs(), 0U);

    ScanResult missing = run_cleaner(path("missing"), 2);
    EXPECT_TRUE(missing.empty);
    EXPECT_EQ(missing.true_total, 0);
    EXPECT_EQ(missing.dup_folder, path("missing/Duplicates"));
}

TEST_F(Scan, CompleteScanWithoutMatchesHasZeroRecoverable) {
    write_image(path("a.png"), {64, 48, 1});
    write_image(path("b.png"), {64, 48, 2});
    ScanResult result = run_cleaner(root.string(), 2);
    EXPECT_TRUE(result.duplicates.empty());
    EXPECT_TRUE(result.review.empty());
    EXPECT_EQ(result.recoverable_size, "0 Bytes");
    EXPECT_FALSE(result.skipped_log.has_value());
}

// Stops after k progress calls. With 4 media files that all read fine, the reading phase makes calls
// 1-4 and the comparing phase the calls after that.
struct StopCase {
    const char* name;
    int stop_after;
    bool empty;
    bool aborted;
    bool has_results;
    bool skipped_log;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanStops : public Scan, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScanStops, EndInTheShapeOfTheMoment) {
    const StopCase& c = GetParam();
    write_file("a.mp4", std::string(3000, 'a'));
    write_file("b.mp4", std::string(3000, 'a'));
    write_file("c.mp4", std::string(3000, 'c'));
    write_file("d.mp4", std::string(3000, 'd'));
    write_file("notes.txt", "x");
    RecordingWorker worker(c.stop_after);
    ScanResult result = run_cleaner(root.string(), 2, &worker);
    EXPECT_EQ(result.empty, c.empty);
    EXPECT_EQ(result.aborted, c.aborted);
    EXPECT_EQ(!result.duplicates.empty(), c.has_results);
    EXPECT_EQ(result.skipped_log.has_value(), c.skipped_log);
    EXPECT_EQ(skipped_logs(), c.skipped_log ? 1U : 0U);
    // A stopped scan still says which folder it read and what it met there, but finds nothing.
    if (!c.empty) {
        EXPECT_EQ(result.folder, root.string());
        EXPECT_EQ(result.dup_folder, (root / "Duplicates").string());
        EXPECT_EQ(result.inventory.others.size(), 1U);
        EXPECT_EQ(result.true_total, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanStops,
    ::testing::Values(StopCase{"BeforeTheFirstRecord", 0, true, false, false, false},  // before the first record
                      StopCase{"WhileReading", 2, false, true, false, false},          // while reading
                      StopCase{"AfterReading", 4, false, true, false, false},          // after reading
                      StopCase{"DuringMatching", 5, false, true, false, true},         // during matching
                      StopCase{"Never", -1, false, false, true, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Scan, UnwritableSkippedLogFailsTheScan) {
    write_image(path("photo.png"), {64, 48, 1});
    write_file("notes.txt", "x");
    // Folders squatting on every log name of the next half minute make the log impossible to create,
    // even for root, who ignores permissions.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 1; t < now + 30; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char name[64];
        std::strftime(name, sizeof name, "skipped_files_log_%H%M%S.txt", &local);
        fs::create_directory(root / name);
    }
    try {
        run_cleaner(root.string(), 2);
        ADD_FAILURE() << "the scan went on without its log";
    } catch (const std::exception& failure) {
        // The real cause, not whatever errno happened to hold.
        EXPECT_NE(std::string(failure.what()).find("Is a directory"), std::string::npos) << failure.what();
    }
}

// A full disk or a failing one once left an empty log behind; a log is now written whole or not at all.
// A camera card, a disc or a full disk: the scan only reads, so a folder that cannot take the
// skipped-files log does not fail it. The log goes to the state folder instead, named for the folder;
// other trouble still fails the scan.
TEST_F(Scan, AFolderThatCannotTakeTheSkippedLogSendsItToTheStateFolder) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state == nullptr) {
        GTEST_SKIP() << "XDG_STATE_HOME must name a private folder (ctest sets it)";
    }
    fs::create_directories(root / "card");
    write_image(path("card/photo.png"), {64, 48, 1});
    write_file("card/notes.txt", "x");
    const std::string card = path("card");
    for (const int error : {EROFS, EACCES, ENOSPC, EDQUOT}) {
        SCOPED_TRACE(error);
        sys::ScopedFaultHook read_only([&](sys::CallInfo& info) {
            return info.call == sys::Call::open && info.path != nullptr && std::string(info.path).starts_with(card)
                       ? error
                       : 0;
        });
        const ScanResult result = run_cleaner(card, 2);
        ASSERT_TRUE(result.skipped_log.has_value());
        EXPECT_EQ(fs::path(*result.skipped_log).parent_path(), fs::path(state) / "pairwick");
        EXPECT_TRUE(fs::path(*result.skipped_log).filename().string().starts_with("skipped_files_log_card_"))
            << *result.skipped_log;
        EXPECT_NE(test::read_file(*result.skipped_log).find(path("card/notes.txt")), std::string::npos);
        fs::remove(*result.skipped_log);
    }
    sys::ScopedFaultHook broken([&](sys::CallInfo& info) {
        return info.call == sys::Call::open && info.path != nullptr && std::string(info.path).starts_with(card)
                   ? EIO
                   : 0;
    });
    EXPECT_THROW(run_cleaner(card, 2), std::system_error);
}

TEST_F(Scan, FailedSkippedLogLeavesNothingBehind) {
    write_image(path("photo.png"), {64, 48, 1});
    write_file("notes.txt", "x");
    for (const sys::Call failing : {sys::Call::write, sys::Call::fsync, sys::Call::rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        sys::ScopedFaultHook full_disk([&](sys::CallInfo& info) { return info.call == failing ? ENOSPC : 0; });
        EXPECT_THROW(run_cleaner(root.string(), 2), std::system_error);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names.size(), 2U) << ::testing::PrintToString(names);
    }
}

}  // namespace
}  // namespace pairwick
