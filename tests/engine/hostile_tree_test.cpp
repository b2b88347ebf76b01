// Trees of the kind broken disks, phones and downloads leave behind: special files named like media,
// loops, extreme depth and width, odd names, and files that change between listing and reading. Each
// gives the ordinary result for its kind; none hangs, crashes or spoils another file's result.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "fingerprints/fingerprint_pass.h"
#include "moves/move_journal.h"
#include "photo_tool_v16.h"
#include "scan/inventory.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

class HostileTreeTest : public TempDirTest {
protected:
    // A photo and its copy beside every hostile entry, so that a spoiled scan shows as a missing duplicate.
    void add_photo_pair(const std::string& folder) const {
        write_image(path(folder + "/photo.jpg"), {.seed = 21});
        fs::copy_file(path(folder + "/photo.jpg"), path(folder + "/photo copy.jpg"));
    }
};

// Runs `work` and fails the whole test binary if it does not end in time: a hang must be a failure,
// never a test run that never ends.
template <class Work>
auto within_a_minute(Work work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "still running after a minute: it hangs";
        std::_Exit(1);
    }
    return done.get();
}

bool has_error_for(const std::vector<std::string>& errors, const Path& path, const std::string& text) {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
        return line.rfind("[ERROR] " + path + ": ", 0) == 0 && line.find(text) != std::string::npos;
    });
}

TEST_F(HostileTreeTest, SpecialFilesNamedLikeMediaNeitherHangNorSpoilTheScan) {
    fs::create_directories(root / "tree");
    add_photo_pair("tree");
    ASSERT_EQ(::mkfifo(path("tree/clip.mp4").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("tree/pic.jpg").c_str(), 0600), 0);
    // A socket node as a listening program leaves it; mknod makes one without the length limit of bind.
    ASSERT_EQ(::mknod(path("tree/sock.png").c_str(), S_IFSOCK | 0600, 0), 0);
    const bool root_user = ::geteuid() == 0;
    if (root_user) {
        // The same device as /dev/null: reading it would give nothing, opening it must not happen.
        ASSERT_EQ(::mknod(path("tree/dev.mov").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(::mknod(path("tree/dev.heic").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    fs::create_directories(root / "tree" / "a.jpg");
    write_image(path("tree/a.jpg/inside.png"), {.seed = 22});
    fs::create_symlink("loop.jpg", root / "tree" / "loop.jpg");
    fs::create_symlink("..", root / "tree" / "a.jpg" / "up");

    const ScanResult result = within_a_minute([&] { return run_cleaner(path("tree"), 2); });

    ASSERT_FALSE(result.empty);
    EXPECT_EQ(result.duplicates.size(), 1u);
    EXPECT_TRUE(contains(result.inventory.images, path("tree/a.jpg/inside.png")));
    EXPECT_FALSE(contains(result.inventory.images, path("tree/a.jpg")));
    EXPECT_TRUE(contains(result.inventory.images, path("tree/loop.jpg")));
    EXPECT_TRUE(has_error_for(result.errors, path("tree/pic.jpg"), "a FIFO"));
    EXPECT_TRUE(has_error_for(result.errors, path("tree/sock.png"), "a socket"));
    std::size_t expected_errors = 2;
    if (root_user) {
        EXPECT_TRUE(has_error_for(result.errors, path("tree/dev.heic"), "a device"));
        ++expected_errors;
    }
    // Video and audio that cannot be read give no record at all, and links are never candidates.
    EXPECT_EQ(result.errors.size(), expected_errors) << ::testing::PrintToString(result.errors);
}

// Names that break naive line, option or encoding handling: each is found, matched and moved with its
// bytes intact, and the log names it exactly.
TEST_F(HostileTreeTest, OddNamesAreMatchedAndMovedByteForByte) {
    const std::vector<std::string> names{"new\nline.jpg",   "-rf.jpg",       "--help.png", "back\\slash.jpg",
                                         "bad\xff\xfe.jpg", "tab\there.jpg", " .jpg"};
    fs::create_directories(root / "tree" / "copies");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ImageSpec picture{.seed = 30 + static_cast<int>(i)};
        write_image(path("tree/" + names[i]), picture);
        fs::copy_file(path("tree/" + names[i]), path("tree/copies/" + names[i]));
    }
    const ScanResult result = within_a_minute([&] { return run_cleaner(path("tree"), 0); });
    ASSERT_EQ(result.duplicates.size(), names.size()) << ::testing::PrintToString(result.errors);

    const ActionReport report = move_findings(result);
    const MoveResult& moved = report.duplicates;
    const std::string log = read_file(report.log_path);
    EXPECT_EQ(moved.moved_count, static_cast<std::int64_t>(names.size()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::exists(path("tree/Duplicates/Images/" + name)) ||
                    fs::exists(path("tree/Duplicates/Others/" + name)));
        const bool one_left = fs::exists(path("tree/" + name)) != fs::exists(path("tree/copies/" + name));
        EXPECT_TRUE(one_left);
    }
    for (const Path& file : result.duplicates) {
        EXPECT_NE(log.find("Moving: " + detail::journal_name(file) + "\n"), std::string::npos) << file;
        EXPECT_NE(log.find("- " + file + "\n"), std::string::npos) << file;
    }
}

// Removes a chain of folders named "d" too deep for paths: each level's child is lifted to the top before
// the level goes, so no path grows long and no more than two folders are open at once.
void remove_deep(int top_fd) {
    std::string current = "d";
    for (int step = 0;; ++step) {
        const int fd = ::openat(top_fd, current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        ::unlinkat(fd, "photo.png", 0);
        const std::string next = step % 2 == 0 ? "d.a" : "d.b";
        const bool has_child = ::renameat(fd, "d", top_fd, next.c_str()) == 0;
        ::close(fd);
        ::unlinkat(top_fd, current.c_str(), AT_REMOVEDIR);
        if (!has_child) {
            return;
        }
        current = next;
    }
}

// Deeper than a path can name (PATH_MAX is 4096 bytes): the walk lists what it can reach by path and
// passes over the rest, as it does for any folder it cannot list.
TEST_F(HostileTreeTest, TreeThreeThousandLevelsDeepIsWalkedAsFarAsPathsReach) {
    constexpr int DEPTH = 3000;
    const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    int fd = ::dup(top);
    for (int level = 0; level < DEPTH; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    std::string shallow = root.string();
    for (int level = 0; level <= 100; ++level) {
        shallow += "/d";
    }
    write_image(shallow + "/photo.png", {64, 48, 5});

    const Inventory inventory = within_a_minute([&] { return scan_files(root.string()); });

    EXPECT_EQ(inventory.images, PathList{shallow + "/photo.png"});
    remove_deep(top);
    ::close(top);
}

TEST_F(HostileTreeTest, HundredThousandFilesInOneFolder) {
    constexpr int COUNT = 100000;
    fs::create_directories(root / "wide");
    for (int i = 0; i < COUNT; ++i) {
        const int fd = ::open(path("wide/f" + std::to_string(i) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    add_photo_pair("wide");

    const ScanResult result = within_a_minute([&] { return run_cleaner(path("wide"), 2); });

    EXPECT_EQ(result.inventory.others.size(), static_cast<std::size_t>(COUNT));
    EXPECT_EQ(result.duplicates.size(), 1u);
    ASSERT_TRUE(result.skipped_log.has_value());
    const std::string log = read_file(*result.skipped_log);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), COUNT + 3);
}

// What the walk listed is gone, cut short, or something else by the time it is read.
TEST_F(HostileTreeTest, FilesThatChangeBetweenListingAndReading) {
    write_image(path("kept.jpg"), {.seed = 40});
    write_image(path("deleted.jpg"), {.seed = 41});
    write_image(path("truncated.jpg"), {.seed = 42});
    write_image(path("now a folder.png"), {.seed = 43});
    write_image(path("now a fifo.png"), {.seed = 44});
    write_file("deleted.mp4", "video");
    write_file("now a fifo.mp4", "video");
    write_file("now a folder.mp3", "audio");
    const Inventory inventory = scan_files(root.string());

    fs::remove(path("deleted.jpg"));
    fs::remove(path("deleted.mp4"));
    fs::resize_file(path("truncated.jpg"), 300);
    for (const char* name : {"now a folder.png", "now a folder.mp3"}) {
        fs::remove(path(name));
        fs::create_directory(path(name));
    }
    for (const char* name : {"now a fifo.png", "now a fifo.mp4"}) {
        fs::remove(path(name));
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
    }
    PathList media = inventory.images;
    media.insert(media.end(), inventory.videos.begin(), inventory.videos.end());
    media.insert(media.end(), inventory.audio.begin(), inventory.audio.end());

    const FingerprintCache cache = within_a_minute([&] { return build_cache(media); });

    EXPECT_EQ(cache.valid_files, PathList{path("kept.jpg")});
    std::vector<std::string> errors = cache.errors;
    std::sort(errors.begin(), errors.end());
    ASSERT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
    EXPECT_TRUE(has_error_for(errors, path("deleted.jpg"), "No such file"));
    EXPECT_TRUE(has_error_for(errors, path("truncated.jpg"), ""));
    EXPECT_TRUE(has_error_for(errors, path("now a folder.png"), "a folder"));
    EXPECT_TRUE(has_error_for(errors, path("now a fifo.png"), "a FIFO"));
}

// Folders and files churn while scans run: every scan ends, and the files that stay still match.
TEST_F(HostileTreeTest, TreeThatChangesDuringTheScanStillGivesAResult) {
    fs::create_directories(root / "tree");
    add_photo_pair("tree");
    std::atomic<bool> churning{true};
    std::thread churn([&] {
        for (int i = 0; churning.load(); ++i) {
            const fs::path folder = root / "tree" / ("churn" + std::to_string(i % 7));
            std::error_code ignored;
            fs::create_directories(folder / "deeper", ignored);
            std::ofstream(folder / "deeper" / "x.jpg") << "not yet a picture";
            std::ofstream(folder / "y.mp4") << "clip number " << i;
            fs::rename(folder / "y.mp4", folder / "z.mp4", ignored);
            fs::remove_all(root / "tree" / ("churn" + std::to_string((i + 3) % 7)), ignored);
        }
    });
    for (int scan = 0; scan < 5; ++scan) {
        const ScanResult result = within_a_minute([&] { return run_cleaner(path("tree"), 2); });
        EXPECT_EQ(result.duplicates.size(), 1u) << "scan " << scan;
    }
    churning.store(false);
    churn.join();
}

}  // namespace
}  // namespace pairwick::test
