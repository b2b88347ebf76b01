#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using FileActionsTest = TempDirTest;

bool has_entry(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

// Each name is moved into a category folder that already holds its own name, so the case shows the
// category folder, the stem and the extension in one go.
TEST_F(FileActionsTest, NamePartsDecideFolderAndCollisionName) {
    struct Case {
        std::string name;
        std::string folder;
        std::string next_name;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", "Images", "IMG_0001_1.JPG"},
        {"archive.tar.gz", "Others", "archive.tar_1.gz"},
        {"name.", "Others", "name_1."},
        {".hidden", "Others", ".hidden_1"},
        {"..jpg", "Images", "..jpg_1"},
        {".jpg", "Images", ".jpg_1"},
        {"notes", "Others", "notes_1"},
        {"photo.jpeg.bak", "Others", "photo.jpeg_1.bak"},
        {"clip.MP4", "Videos", "clip_1.MP4"},
        {"song.flac", "Audio", "song_1.flac"},
        {"photo.zip.jpg", "Images", "photo.zip_1.jpg"},
        {"a..b", "Others", "a._1.b"},
        {"scan.tif", "Others", "scan_1.tif"},
        {".x.png", "Images", ".x_1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = write_file("src/" + c.name, "new");
        write_file("dest/" + c.folder + "/" + c.name, "old");
        MoveResult result = move_files({source}, path("dest"));
        EXPECT_EQ(result.moved_count, 1);
        EXPECT_EQ(read_file(path("dest/" + c.folder + "/" + c.next_name)), "new");
        EXPECT_EQ(read_file(path("dest/" + c.folder + "/" + c.name)), "old");
        EXPECT_FALSE(has_entry(source));
    }
}

TEST_F(FileActionsTest, CollisionNumberingSkipsEveryTakenEntry) {
    struct Case {
        std::string label;
        std::vector<std::string> present_files;
        std::vector<std::string> present_folders;
        std::vector<std::string> broken_links;
        int copies;  // files named a.jpg moved in one call, from separate folders
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty folder", {}, {}, {}, 3, {"a.jpg", "a_1.jpg", "a_2.jpg"}},
        {"a and a_1 present", {"a.jpg", "a_1.jpg"}, {}, {}, 1, {"a.jpg", "a_1.jpg", "a_2.jpg"}},
        {"only a_1 present", {"a_1.jpg"}, {}, {}, 1, {"a.jpg", "a_1.jpg"}},
        {"folder takes the name", {}, {"a.jpg"}, {}, 1, {"a.jpg", "a_1.jpg"}},
        {"dangling link takes the name", {}, {}, {"a.jpg"}, 1, {"a.jpg", "a_1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path images = root / c.label / "dest" / "Images";
        fs::create_directories(images);
        for (const auto& name : c.present_files) {
            write_file(c.label + "/dest/Images/" + name, "present");
        }
        for (const auto& name : c.present_folders) {
            fs::create_directory(images / name);
        }
        for (const auto& name : c.broken_links) {
            fs::create_symlink(root / "nowhere", images / name);
        }
        PathList sources;
        for (int i = 0; i < c.copies; ++i) {
            sources.push_back(
                write_file(c.label + "/src" + std::to_string(i) + "/a.jpg", "copy " + std::to_string(i)));
        }
        EXPECT_EQ(move_files(sources, (root / c.label / "dest").string()).moved_count, c.copies);
        EXPECT_EQ(names_in(images), c.expected);
    }
}

TEST_F(FileActionsTest, SizeTotalsOfMovedFiles) {
    PathList files = {write_file("src/one.jpg", std::string(1024, 'a')),
                      write_file("src/two.mp3", std::string(2048, 'b'))};
    MoveResult result = move_files(files, path("Duplicates"));
    EXPECT_EQ(result.moved_count, 2);
    EXPECT_EQ(result.recovered_bytes, 3072);
    EXPECT_EQ(result.recovered_size, "3.0 KB");
    EXPECT_EQ(result.remaining_bytes, 0);
    EXPECT_EQ(result.remaining_recoverable_size, "0 Bytes");
    EXPECT_EQ(read_file(path("Duplicates/Images/one.jpg")), std::string(1024, 'a'));
    EXPECT_EQ(read_file(path("Duplicates/Audio/two.mp3")), std::string(2048, 'b'));
}

TEST_F(FileActionsTest, EmptyListsCreateOnlyTheReviewFolder) {
    for (const MoveResult& result :
         {move_files({}, path("Duplicates")), move_review_files({}, path("For Review"))}) {
        EXPECT_EQ(result.moved_count, 0);
        EXPECT_EQ(result.recovered_size, "0 Bytes");
        EXPECT_EQ(result.remaining_recoverable_size, "0 Bytes");
        EXPECT_EQ(result.recovered_bytes, 0);
        EXPECT_EQ(result.remaining_bytes, 0);
    }
    EXPECT_FALSE(has_entry(path("Duplicates")));
    ASSERT_TRUE(fs::is_directory(path("For Review")));
    EXPECT_TRUE(fs::is_empty(path("For Review")));
}

TEST_F(FileActionsTest, ReviewMovesOnlyTheCandidates) {
    std::string reference = write_file("ref.jpg", "reference");
    std::string candidate = write_file("sub/ref.jpg", "candidate");
    MoveResult result = move_review_files({{candidate, reference}}, path("For Review"));
    EXPECT_EQ(result.moved_count, 1);
    EXPECT_EQ(read_file(path("For Review/Images/ref.jpg")), "candidate");
    EXPECT_EQ(read_file(reference), "reference");
    EXPECT_FALSE(has_entry(candidate));
}

TEST_F(FileActionsTest, MissingSourceStopsTheMoveAndKeepsEarlierMoves) {
    PathList files = {write_file("src/a.jpg", "a"), path("src/gone.jpg"), write_file("src/c.jpg", "c")};
    try {
        move_files(files, path("Duplicates"));
        FAIL() << "a missing source must fail the move";
    } catch (const MoveError& error) {
        EXPECT_NE(std::string(error.what()).find(files[1]), std::string::npos) << error.what();
        EXPECT_EQ(error.moved_count, 1);
    }
    EXPECT_EQ(names_in(path("Duplicates/Images")), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(read_file(files[2]), "c");

    // The same list again fails at its first file, which has already gone: nothing moved this time.
    try {
        move_files(files, path("Duplicates"));
        FAIL() << "the repeated move must fail at its first file";
    } catch (const MoveError& error) {
        EXPECT_EQ(error.moved_count, 0);
    }
    EXPECT_EQ(names_in(path("Duplicates/Images")), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(read_file(files[2]), "c");
}

TEST_F(FileActionsTest, FileStandingForTheCategoryFolderFailsTheMove) {
    std::string source = write_file("src/a.jpg", "a");
    write_file("Duplicates/Images", "not a folder");
    EXPECT_THROW(move_files({source}, path("Duplicates")), MoveError);
    EXPECT_EQ(read_file(source), "a");

    write_file("Review is a file", "not a folder");
    EXPECT_THROW(move_review_files({{source, source}}, path("Review is a file/For Review")), MoveError);
    EXPECT_EQ(read_file(source), "a");
}

TEST_F(FileActionsTest, ReadOnlyDestinationFailsTheMove) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    std::string source = write_file("src/a.jpg", "a");
    fs::create_directories(path("Duplicates/Images"));
    fs::permissions(path("Duplicates/Images"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(move_files({source}, path("Duplicates")), std::system_error);
    EXPECT_EQ(read_file(source), "a");
}

TEST_F(FileActionsTest, NameThatIsNotUtf8ArrivesByteForByte) {
    const std::string name = "caf\xe9 \xff.jpg";
    std::string first = write_file("src1/" + name, "first");
    std::string second = write_file("src2/" + name, "second");
    move_files({first, second}, path("Duplicates"));
    EXPECT_EQ(read_file(path("Duplicates/Images/" + name)), "first");
    EXPECT_EQ(read_file(path("Duplicates/Images/caf\xe9 \xff_1.jpg")), "second");
}

// A second file system for real cross-device moves: /dev/shm is a tmpfs on Linux.
class CrossDeviceMoveTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        struct stat disk {};
        struct stat shm {};
        if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
            GTEST_SKIP() << "no /dev/shm on this machine, so no second file system to move to";
        }
        ::stat(root.c_str(), &disk);
        if (disk.st_dev == shm.st_dev) {
            GTEST_SKIP() << "the temp folder and /dev/shm are on the same device";
        }
        other = fs::path("/dev/shm") / ("pairwick-test-" + std::to_string(::getpid()));
        fs::remove_all(other);
        fs::create_directories(other);
    }
    void TearDown() override {
        if (!other.empty()) {
            fs::remove_all(other);
        }
        TempDirTest::TearDown();
    }
    fs::path other;
};

TEST_F(CrossDeviceMoveTest, CopyKeepsDataModeAndTimes) {
    const std::string data(300000, 'x');
    std::string source = write_file("src/clip.mp4", data);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    MoveResult result = move_files({source}, (other / "Duplicates").string());

    fs::path moved = other / "Duplicates" / "Videos" / "clip.mp4";
    EXPECT_EQ(result.recovered_bytes, static_cast<std::int64_t>(data.size()));
    EXPECT_FALSE(has_entry(source));
    EXPECT_EQ(read_file(moved.string()), data);
    struct stat info {};
    ASSERT_EQ(::stat(moved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 987654321);
}

TEST_F(CrossDeviceMoveTest, TakenNameGetsTheNextNumber) {
    fs::create_directories(other / "For Review" / "Images");
    std::ofstream(other / "For Review" / "Images" / "a.jpg") << "present";
    fs::create_directory(other / "For Review" / "Images" / "a_1.jpg");
    std::string source = write_file("src/a.jpg", "moved");
    move_review_files({{source, "/unused"}}, (other / "For Review").string());
    EXPECT_EQ(read_file((other / "For Review" / "Images" / "a_2.jpg").string()), "moved");
    EXPECT_EQ(read_file((other / "For Review" / "Images" / "a.jpg").string()), "present");
    EXPECT_FALSE(has_entry(source));
}

// A /proc file claims size 0 yet reads as text: the copy cannot be verified, so it must vanish again.
TEST_F(CrossDeviceMoveTest, UnverifiableCopyIsRemoved) {
    if (!fs::exists("/proc/version")) {
        GTEST_SKIP() << "no /proc/version to copy";
    }
    EXPECT_THROW(move_files({"/proc/version"}, (other / "Duplicates").string()), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(other / "Duplicates" / "Others"));
}

}  // namespace
}  // namespace pairwick::test
