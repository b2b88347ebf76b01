/*
 * Checks how a file name decides its media kind and how a folder walk sorts what it finds into the
 * lists of an Inventory. The name table calls media_category directly and needs no files. The walk
 * tests build a small real tree under root, run scan_files on it and compare the lists with full
 * paths. A file holding just "x" still counts as an image or a video, since the name decides and
 * not the content.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>

#include "decoding/media_category.h"
#include "photo_tool_v16.h"
#include "scan/inventory.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    MediaCategory category;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Without it a case would be printed as raw bytes, pointer value included.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << '"' << c.name << '"';
}

class MediaCategoryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MediaCategoryNames, FollowTheLastExtension) {
    EXPECT_EQ(media_category(GetParam().name), GetParam().category) << GetParam().name;
}

// What follows the last dot decides, in either letter case: "photo.zip.jpg" is an image,
// "archive.jpg.zip" is not. A name that is all extension, ".png", still counts, although
// std::filesystem sees no extension there; nothing after the dot, as in "photo.", gives others.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaCategoryNames,
    ::testing::Values(NameCase{"Holiday.JPG", MediaCategory::images}, NameCase{"scan.tif", MediaCategory::images},
                      NameCase{"anim.gif", MediaCategory::others},
                      // What phones, camcorders, discs and browsers write is video too.
                      NameCase{"clip.mpg", MediaCategory::videos}, NameCase{"movie.webm", MediaCategory::videos},
                      NameCase{"VID_0001.3gp", MediaCategory::videos},
                      NameCase{"00001.MTS", MediaCategory::videos}, NameCase{"00002.m2ts", MediaCategory::videos},
                      NameCase{"recording.ts", MediaCategory::videos}, NameCase{"talk.ogv", MediaCategory::videos},
                      NameCase{"photo.zip.jpg", MediaCategory::images},
                      NameCase{"archive.jpg.zip", MediaCategory::others},
                      NameCase{"README", MediaCategory::others}, NameCase{"photo.", MediaCategory::others},
                      NameCase{".png", MediaCategory::images}, NameCase{"scan.TIFF", MediaCategory::images},
                      NameCase{"clip.MPEG", MediaCategory::videos}, NameCase{"song.flac", MediaCategory::audio},
                      NameCase{"voice.WMA", MediaCategory::audio}));

// The underscore keeps the fixture's name apart from the Inventory type that the tests use.
class Inventory_ : public test::TempDirTest {};

TEST_F(Inventory_, RootFilesComeFirstThenEachSubtreeWhole) {
    write_file("root.jpg", "x");
    write_file("one/a.mp4", "x");
    write_file("one/deep/b.mp3", "x");
    write_file("two/c.png", "x");
    write_file("two/notes.txt", "x");
    Inventory inv = scan_files(root.string());
    EXPECT_EQ(inv.videos, PathList{path("one/a.mp4")});
    EXPECT_EQ(inv.audio, PathList{path("one/deep/b.mp3")});
    EXPECT_EQ(inv.others, PathList{path("two/notes.txt")});
    // Stops the test here on a wrong count, as the next lines index the list. It is left unsorted
    // because its order is what is tested.
    ASSERT_EQ(inv.images.size(), 2U);
    EXPECT_EQ(inv.images[0], path("root.jpg"));
    EXPECT_EQ(inv.images[1], path("two/c.png"));

    Inventory again = scan_files(root.string() + "/");
    EXPECT_EQ(again.images[0], root.string() + "/root.jpg");  // no doubled separator
}

TEST_F(Inventory_, PrunesDestinationFoldersAtEveryDepthButNotTheTop) {
    for (const char* pruned : {"Duplicates", "For Review", "Deleted Files"}) {
        write_file(std::string(pruned) + "/x.jpg", "x");
        write_file(std::string("a/b/") + pruned + "/y.jpg", "x");
    }
    // Pruning compares names with exact case, so these two folders are walked. They need a file
    // system that tells case apart, or they would be the pruned folders themselves.
    write_file("duplicates/walked.jpg", "x");
    write_file("For review/walked.jpg", "x");
    write_file("a/b/kept.jpg", "x");
    Inventory inv = scan_files(root.string());
    PathList images = inv.images;
    // Sorting takes the walk's order out of the comparison. Capitals sort before small letters,
    // hence "For review" ahead of "a/b".
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images,
              (PathList{path("For review/walked.jpg"), path("a/b/kept.jpg"), path("duplicates/walked.jpg")}));

    // A folder the caller names as the start is walked even when its name is one that is pruned
    // further down.
    Inventory top = scan_files(path("Duplicates"));
    EXPECT_EQ(top.images, PathList{path("Duplicates/x.jpg")});
}

TEST_F(Inventory_, LinksToDirectoriesAreNotEnteredAndFileLinksAreListed) {
    write_file("real/photo.jpg", "x");
    fs::create_directory_symlink(root / "real", root / "linked");
    // Points back at the top of the tree: a walk that entered it would meet real/photo.jpg again
    // at ever longer paths.
    fs::create_directory_symlink(root, root / "real" / "loop");
    fs::create_symlink(root / "real" / "photo.jpg", root / "link.jpg");
    // The target never exists; the link is still listed as an image by its own name.
    fs::create_symlink(root / "missing.jpg", root / "broken.jpg");
    Inventory inv = scan_files(root.string());
    PathList images = inv.images;
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (PathList{path("broken.jpg"), path("link.jpg"), path("real/photo.jpg")}));
    // The two directory links are dropped altogether, not filed under others as names without a
    // media extension.
    EXPECT_TRUE(inv.others.empty());
}

// The tree mounted into itself, as a bind mount or a disk mounted twice leaves it: each file is listed
// once, under the name it has without the mount.
TEST_F(Inventory_, AFolderMountedTwiceIsWalkedOnce) {
    write_file("tree/a.jpg", "a");
    write_file("tree/sub/b.jpg", "b");
    fs::create_directories(root / "tree" / "mirror");
    // Mounting needs privileges that an ordinary user lacks, so a refusal skips the test instead
    // of failing it.
    if (::mount(path("tree").c_str(), path("tree/mirror").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    }
    // Entering the mirror as well would give four images instead of two. The mount is taken away
    // before the checks, since a folder that is still a mount point cannot be removed.
    const Inventory inventory = scan_files(path("tree"));
    ::umount(path("tree/mirror").c_str());
    std::vector<std::string> images = inventory.images;
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{path("tree/a.jpg"), path("tree/sub/b.jpg")}));
}

TEST_F(Inventory_, MissingUnreadableOrFileFolderGivesNothing) {
    write_file("file.jpg", "x");
    // A start that does not exist, is a regular file or is an empty string gives four empty lists
    // and no exception; file.jpg is not listed even though it is an image by name.
    for (const std::string& folder : {path("missing"), path("file.jpg"), std::string()}) {
        Inventory inv = scan_files(folder);
        EXPECT_TRUE(inv.images.empty() && inv.videos.empty() && inv.audio.empty() && inv.others.empty()) << folder;
    }
}

}  // namespace
}  // namespace pairwick
