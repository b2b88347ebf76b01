// The fingerprint pass with the store: which records it reuses, and that a scan with the store gives,
// byte for byte, the report of a scan without it, also after files were touched, replaced and renamed.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <utility>

#include "fingerprints/fingerprint_pass.h"
#include "result_text.h"
#include "scan/inventory.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::RecordingWorker;
using test::write_image;

class StoredFingerprints : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(root / "tree" / "sub");
        write_image(path("tree/a.jpg"), {.seed = 1});
        fs::copy_file(path("tree/a.jpg"), path("tree/sub/a copy.jpg"));
        write_image(path("tree/a small.jpg"), {.width = 300, .height = 225, .seed = 1}, "[Q=60]");
        write_image(path("tree/b.png"), {.seed = 2});
        // Uncompressed, so that two different pictures of one size make files of one size.
        write_image(path("tree/c.tiff"), {.seed = 3});
        write_image(path("tree/d.tiff"), {.seed = 4});
        write_file("tree/clip.mp4", std::string(3000, 'v'));
        write_file("tree/sub/clip.mp4", std::string(3000, 'v'));
        write_file("tree/broken.jpg", "not a picture");
        fs::create_symlink(root / "tree" / "b.png", root / "tree" / "link.png");
        for (const char* copy : {"tree/sub/a copy.jpg", "tree/sub/clip.mp4"}) {
            fs::last_write_time(path(copy), fs::last_write_time(path(copy)) - std::chrono::hours(1));
        }
        changed_ns = test::store_clock();
    }

    // Whether every scan since the last change began within the times' granularity of it, so that
    // none may have kept a changed file's record. Slow builds (ThreadSanitizer) can take longer.
    bool changes_still_fresh() const { return test::store_clock() - changed_ns < RACY_SECONDS * 1'000'000'000; }

    ScanOptions options(bool with_store) const {
        ScanOptions scan_options;
        scan_options.use_fingerprint_store = with_store;
        scan_options.fingerprint_store_file = store_file();
        scan_options.fingerprint_threads = 1;  // tasks finish in file order: reports can be compared whole
        scan_options.store_clock = test::store_clock;
        return scan_options;
    }
    // `duration` is the one field that measures time, and slow builds take whole seconds.
    std::string report(bool with_store, ScanWorker* worker = nullptr) const {
        ScanResult result = run_cleaner(path("tree"), 2, worker, options(with_store));
        result.duration = 0;
        return test::result_text(result);
    }

    // The pass alone over the tree's media, to see what came from the store.
    FingerprintTable pass(ScanWorker* worker = nullptr) const {
        const Inventory inventory = scan_files(path("tree"));
        FingerprintStoreHandle store = open_fingerprint_store(store_file(), test::store_clock).store;
        const PathTable media{{inventory.images, inventory.videos, inventory.audio}};
        return fingerprint_files(media, worker, {1, store.get()});
    }

    std::string store_file() const { return path("cache/fingerprints.sqlite"); }
    static constexpr std::size_t VALID_FILES = 8;  // every media file but the broken one and the link
    std::int64_t changed_ns = 0;
};

TEST_F(StoredFingerprints, RescansReuseUnchangedFilesAndReportTheSame) {
    // Files written a moment ago may still change within their times' granularity: not kept yet.
    const std::string first = report(true);
    if (changes_still_fresh()) {
        EXPECT_EQ(pass().reused, 0U);
    }
    EXPECT_EQ(first, report(false));

    test::let_files_settle();
    EXPECT_EQ(report(true), report(false));
    const FingerprintTable rescan = pass();
    EXPECT_EQ(rescan.reused, VALID_FILES);
    EXPECT_EQ(rescan.errors.size(), 1U) << "errors are read again every time";
    EXPECT_EQ(report(true), report(false));

    // Touched, replaced with another picture of the same size and time, and renamed.
    const struct stat before = [&] {
        struct stat info {};
        ::stat(path("tree/c.tiff").c_str(), &info);
        return info;
    }();
    fs::last_write_time(path("tree/a.jpg"), fs::last_write_time(path("tree/a.jpg")) + std::chrono::seconds(5));
    std::ofstream(path("tree/c.tiff"), std::ios::binary | std::ios::trunc) << test::read_file(path("tree/d.tiff"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("tree/c.tiff").c_str(), times, 0), 0);
    ASSERT_EQ(fs::file_size(path("tree/c.tiff")), static_cast<std::uintmax_t>(before.st_size));
    fs::rename(path("tree/b.png"), path("tree/sub/b.png"));
    test::reset_store_clock();  // the changes are new again
    changed_ns = test::store_clock();

    const std::string after_changes = report(true);
    if (changes_still_fresh()) {
        EXPECT_EQ(pass().reused, VALID_FILES - 3);
    }
    ScanResult fresh = run_cleaner(path("tree"), 2, nullptr, options(false));
    EXPECT_NE(std::find(fresh.duplicates.begin(), fresh.duplicates.end(), path("tree/d.tiff")),
              fresh.duplicates.end())
        << "the replaced picture is now a copy of the other";
    fresh.duration = 0;
    EXPECT_EQ(after_changes, test::result_text(fresh));
}

// A change of status alone (chmod -R, chown -R, a hard-link backup) leaves a picture's bytes as they
// were: their digest confirms it, and the fingerprints stand; a picture whose bytes changed behind a
// restored time (the test above) is read again. Videos, cheap to read again, are.
TEST_F(StoredFingerprints, AChangeOfStatusAloneKeepsThePicturesFingerprints) {
    test::let_files_settle();
    report(true);
    ASSERT_EQ(pass().reused, VALID_FILES);
    for (const auto& entry : fs::recursive_directory_iterator(path("tree"))) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            ASSERT_EQ(::chmod(entry.path().c_str(), 0600), 0);
        }
    }
    test::let_files_settle();
    EXPECT_EQ(pass().reused, VALID_FILES - 2);
    EXPECT_EQ(pass().reused, VALID_FILES) << "kept again with the new status time";
    EXPECT_EQ(report(true), report(false));
}

TEST_F(StoredFingerprints, FileReplacedDuringAScanIsReadAgainByTheNext) {
    test::let_files_settle();
    report(true);
    // Replaced while the scan reads: whether or not it was read before the change, the next scan must
    // not take the old picture's fingerprint for the new one. The clock is the system's again, so that
    // the guard against changes within the times' granularity is at work, as it is for users.
    test::reset_store_clock();
    struct ReplaceOnce : RecordingWorker {
        std::function<void()> replace;
        void progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                             std::int64_t review) override {
            RecordingWorker::progress_update(scanned, total, duplicates, review);
            if (replace) {
                std::exchange(replace, nullptr)();
            }
        }
    } worker;
    worker.replace = [&] {
        const std::string bytes = test::read_file(path("tree/d.tiff"));
        std::ofstream(path("tree/c.tiff"), std::ios::binary | std::ios::trunc) << bytes;
    };
    report(true, &worker);
    EXPECT_EQ(report(true), report(false));
}

TEST_F(StoredFingerprints, ReusedRecordsReportProgressAndStopLikeFreshOnes) {
    test::let_files_settle();
    report(true);
    RecordingWorker whole;
    EXPECT_EQ(pass(&whole).reused, VALID_FILES);
    std::vector<RecordingWorker::Call> calls;
    for (std::int64_t taken = 1; taken <= 10; ++taken) {
        calls.push_back({taken, 10, -1, -1});  // every media path, the link and the broken file included
    }
    EXPECT_EQ(whole.calls, calls);

    RecordingWorker stopping(2);
    const FingerprintTable stopped = pass(&stopping);
    EXPECT_EQ(stopping.calls.size(), 2U);
    EXPECT_LE(stopped.taken.size(), 2U);
}

}  // namespace
}  // namespace pairwick
