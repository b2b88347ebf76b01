/*
 * Moves real files below a temporary root and checks both the returned report and what then stands
 * on disk. A test writes its files, wraps their paths in a scan result with result_over and hands
 * that to move_findings, which sorts them into category folders under Duplicates or, with the
 * flags false and true, under For Review. The scan result has to be built after the files are in
 * place, because a file that no longer matches its scanned state is left behind. The last tests
 * refuse renames, so that the same call has to move by copying.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using FileActionsTest = TempDirTest;

// Looks at the entry itself and does not follow links, so a dangling symlink counts as present.
// Plain fs::exists on the path would follow the link and report nothing there.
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
    // The number goes before the last dot: "archive.tar.gz" splits into "archive.tar" and ".gz"
    // and becomes "archive.tar_1.gz". A name whose only dots lead it has no such split, so ".jpg"
    // becomes ".jpg_1", although its ending still sends it to Images.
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
        {"scan.tif", "Images", "scan_1.tif"},
        {".x.png", "Images", ".x_1.png"},
    };
    // The cases share one root, so their names must differ: a repeated name would find its "_1"
    // taken by the earlier case and land on "_2".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = write_file("src/" + c.name, "new");
        write_file("Duplicates/" + c.folder + "/" + c.name, "old");
        const ActionReport report = move_findings(result_over(root, {source}));
        EXPECT_EQ(report.moved_count(), 1);
        EXPECT_EQ(read_file(path("Duplicates/" + c.folder + "/" + c.next_name)), "new");
        // The different contents show that the earlier file was neither overwritten nor renamed to
        // make room.
        EXPECT_EQ(read_file(path("Duplicates/" + c.folder + "/" + c.name)), "old");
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
    // A number is used only when the plain name is taken, and then the first free one. With a.jpg
    // and a_1.jpg present the file lands on a_2.jpg; with only a_1.jpg present it stays a.jpg.
    const Case cases[] = {
        {"empty folder", {}, {}, {}, 3, {"a.jpg", "a_1.jpg", "a_2.jpg"}},
        {"a and a_1 present", {"a.jpg", "a_1.jpg"}, {}, {}, 1, {"a.jpg", "a_1.jpg", "a_2.jpg"}},
        {"only a_1 present", {"a_1.jpg"}, {}, {}, 1, {"a.jpg", "a_1.jpg"}},
        {"folder takes the name", {}, {"a.jpg"}, {}, 1, {"a.jpg", "a_1.jpg"}},
        {"dangling link takes the name", {}, {}, {"a.jpg"}, 1, {"a.jpg", "a_1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label doubles as the root of its case, so numbering starts afresh and one case's
        // entries cannot take names in another.
        fs::path images = root / c.label / "Duplicates" / "Images";
        fs::create_directories(images);
        for (const auto& name : c.present_files) {
            write_file(c.label + "/Duplicates/Images/" + name, "present");
        }
        for (const auto& name : c.present_folders) {
            fs::create_directory(images / name);
        }
        for (const auto& name : c.broken_links) {
            // The target is never created. A check that follows links would call the name free,
            // and a rename onto it would replace the link, leaving one entry where two are
            // expected.
            fs::create_symlink(root / "nowhere", images / name);
        }
        PathList sources;
        for (int i = 0; i < c.copies; ++i) {
            sources.push_back(
                write_file(c.label + "/src" + std::to_string(i) + "/a.jpg", "copy " + std::to_string(i)));
        }
        EXPECT_EQ(move_findings(result_over(root / c.label, sources)).moved_count(), c.copies);
        // Compares the whole folder listing, so a lost entry fails the case as much as a wrong
        // number does.
        EXPECT_EQ(names_in(images), c.expected);
    }
}

TEST_F(FileActionsTest, SizeTotalsOfMovedFiles) {
    // The sizes add up to 1024 + 2048 = 3072 bytes, which is 3.0 KB at 1024 bytes each. The two
    // types also land in different category folders while counting towards one total.
    PathList files = {write_file("src/one.jpg", std::string(1024, 'a')),
                      write_file("src/two.mp3", std::string(2048, 'b'))};
    const MoveResult result = move_findings(result_over(root, files)).duplicates;
    EXPECT_EQ(result.moved_count, 2);
    EXPECT_EQ(result.recovered_bytes, 3072);
    EXPECT_EQ(result.recovered_size, "3.0 KB");
    EXPECT_EQ(result.remaining_bytes, 0);
    EXPECT_EQ(result.remaining_recoverable_size, "0 Bytes");
    EXPECT_EQ(read_file(path("Duplicates/Images/one.jpg")), std::string(1024, 'a'));
    EXPECT_EQ(read_file(path("Duplicates/Audio/two.mp3")), std::string(2048, 'b'));
}

TEST_F(FileActionsTest, EmptyListsCreateOnlyTheReviewFolder) {
    // Both moves run while this list is being built, before the first pass of the loop, and work
    // on the same root. The folder checks after the loop therefore see the effect of both.
    for (const MoveResult& result : {move_findings(result_over(root, {})).duplicates,
                                     move_findings(result_over(root, {}), false, true).review}) {
        EXPECT_EQ(result.moved_count, 0);
        EXPECT_EQ(result.recovered_size, "0 Bytes");
        EXPECT_EQ(result.remaining_recoverable_size, "0 Bytes");
        EXPECT_EQ(result.recovered_bytes, 0);
        EXPECT_EQ(result.remaining_bytes, 0);
    }
    EXPECT_FALSE(has_entry(path("Duplicates")));
    // Asserted, not just expected, because fs::is_empty throws on a path that does not exist.
    ASSERT_TRUE(fs::is_directory(path("For Review")));
    EXPECT_TRUE(fs::is_empty(path("For Review")));
}

TEST_F(FileActionsTest, ReviewMovesOnlyTheCandidates) {
    std::string reference = write_file("ref.jpg", "reference");
    std::string candidate = write_file("sub/ref.jpg", "candidate");
    // In each review pair the file to move comes first and the one it was matched against second.
    // Both are called ref.jpg here, so only their contents tell which one moved.
    const MoveResult result = move_findings(result_over(root, {}, {{candidate, reference}}), false, true).review;
    EXPECT_EQ(result.moved_count, 1);
    EXPECT_EQ(read_file(path("For Review/Images/ref.jpg")), "candidate");
    EXPECT_EQ(read_file(reference), "reference");
    EXPECT_FALSE(has_entry(candidate));
}

// A file that is gone, or is not the file that was scanned any more, is left and said so; the others
// move. The same list again moves nothing: every file has left its scanned place.
TEST_F(FileActionsTest, FilesChangedSinceTheScanAreLeftAndTheRestMove) {
    PathList files = {write_file("src/a.jpg", "a"), write_file("src/gone.jpg", "g"), write_file("src/c.jpg", "c")};
    const ScanResult result = result_over(root, files);
    // Removed after the result was built, so the result still lists the file as scanned and the
    // move itself has to notice that it is gone.
    fs::remove(files[1]);
    ActionReport report = move_findings(result);
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    EXPECT_EQ(report.moved_count(), 2);
    ASSERT_EQ(report.left.size(), 1U);
    EXPECT_EQ(report.left[0].path, files[1]);
    EXPECT_EQ(report.left[0].reason, LeftReason::changed);
    EXPECT_EQ(names_in(path("Duplicates/Images")), (std::vector<std::string>{"a.jpg", "c.jpg"}));

    report = move_findings(result);
    EXPECT_EQ(report.moved_count(), 0);
    // The two files moved by the first call count as changed along with the removed one, which
    // makes three.
    EXPECT_EQ(report.changed_count(), 3);
    EXPECT_EQ(names_in(path("Duplicates/Images")), (std::vector<std::string>{"a.jpg", "c.jpg"}));
}

TEST_F(FileActionsTest, FileStandingForTheCategoryFolderFailsTheMove) {
    std::string source = write_file("src/a.jpg", "a");
    // A regular file now holds the path where the category folder would have to be, so the folder
    // can be neither created nor used.
    write_file("Duplicates/Images", "not a folder");
    const ActionReport report = move_findings(result_over(root, {source}));
    EXPECT_EQ(report.ending, ActionEnding::failed);
    EXPECT_NE(report.message.find("is not a folder; nothing was moved into it"), std::string::npos)
        << report.message;
    EXPECT_EQ(read_file(source), "a");
}

TEST_F(FileActionsTest, ReadOnlyDestinationFailsTheMove) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    std::string source = write_file("src/a.jpg", "a");
    fs::create_directories(path("Duplicates/Images"));
    // Without the write permission the folder can still be listed and entered, but no entry can be
    // created in it.
    fs::permissions(path("Duplicates/Images"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(move_findings(result_over(root, {source})).ending, ActionEnding::failed);
    EXPECT_EQ(read_file(source), "a");
}

TEST_F(FileActionsTest, NameThatIsNotUtf8ArrivesByteForByte) {
    // Neither byte is valid UTF-8 here: 0xE9 would need continuation bytes after it, and 0xFF
    // never occurs. The space and the dot also end the hex escapes, which would otherwise swallow
    // any hex digit that followed.
    const std::string name = "caf\xe9 \xff.jpg";
    std::string first = write_file("src1/" + name, "first");
    std::string second = write_file("src2/" + name, "second");
    move_findings(result_over(root, {first, second}));
    EXPECT_EQ(read_file(path("Duplicates/Images/" + name)), "first");
    EXPECT_EQ(read_file(path("Duplicates/Images/caf\xe9 \xff_1.jpg")), "second");
}

// Renames refused with EXDEV make the move a copy, as between two disks, on the test's one disk.
class CrossDeviceMoveTest : public TempDirTest {
protected:
    // As a member, the hook lasts as long as the fixture, so it covers the whole test body.
    // Returning 0 lets every other call through.
    sys::ScopedFaultHook force_copies{
        [](sys::CallInfo& info) { return info.call == sys::Call::rename ? EXDEV : 0; }};
};

TEST_F(CrossDeviceMoveTest, CopyKeepsDataModeAndTimes) {
    const std::string data(300000, 'x');
    std::string source = write_file("src/clip.mp4", data);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The first entry is the access time, the second the modification time. They differ in seconds
    // and nanoseconds, so a copy that swapped them or dropped the fraction would fail below.
    const struct timespec times[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
    // Has to come after the file is written, since writing sets the modification time anew, and
    // before the scan result is built.
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    const MoveResult result = move_findings(result_over(root, {source})).duplicates;

    fs::path moved = root / "Duplicates" / "Videos" / "clip.mp4";
    EXPECT_EQ(result.recovered_bytes, static_cast<std::int64_t>(data.size()));
    EXPECT_FALSE(has_entry(source));
    EXPECT_EQ(read_file(moved.string()), data);
    struct stat info {};
    ASSERT_EQ(::stat(moved.c_str(), &info), 0);
    // The mask strips the file type bits from st_mode. What remains is 0640: read and write for
    // the owner, read for the group.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 987654321);
}

TEST_F(CrossDeviceMoveTest, TakenNameGetsTheNextNumber) {
    write_file("For Review/Images/a.jpg", "present");
    // A folder takes the first number, so the copy has to pass over both a.jpg and a_1.jpg and
    // ends as a_2.jpg, just as a rename would.
    fs::create_directory(root / "For Review" / "Images" / "a_1.jpg");
    std::string reference = write_file("ref.jpg", "reference");
    std::string source = write_file("src/a.jpg", "moved");
    move_findings(result_over(root, {}, {{source, reference}}), false, true);
    EXPECT_EQ(read_file(path("For Review/Images/a_2.jpg")), "moved");
    EXPECT_EQ(read_file(path("For Review/Images/a.jpg")), "present");
    EXPECT_FALSE(has_entry(source));
}

}  // namespace
}  // namespace pairwick::test
