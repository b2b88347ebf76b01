// A camera card as a desktop mounts one: exFAT through FUSE, on a block device. The card numbers its
// files afresh at every mount, so an undo after the card was unplugged and plugged in again must know
// each file by what the card keeps of it. The card is a loop device over an image in the test's folder;
// a machine that cannot make one (not root, no loop devices, no exFAT tools) skips.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

// The command's first line of output, or nothing when it fails.
std::string first_output_line(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !got) {
        return {};
    }
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string inode_of(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? std::to_string(info.st_ino) : "";
}

class CameraCardTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (::geteuid() != 0 || ::access("/usr/sbin/mount.exfat-fuse", X_OK) != 0 ||
            ::access("/usr/sbin/mkfs.exfat", X_OK) != 0) {
            GTEST_SKIP() << "needs root and the exFAT tools (exfat-fuse, exfatprogs)";
        }
        const std::string image = path("card.img");
        fs::create_directories(path("card"));
        if (!runs("truncate -s 32M '" + image + "' && mkfs.exfat '" + image + "'")) {
            GTEST_SKIP() << "cannot make an exFAT image";
        }
        loop_device = first_output_line("losetup -f --show '" + image + "'");
        if (loop_device.empty()) {
            GTEST_SKIP() << "this machine lends no loop device";
        }
        if (!mount_card()) {
            GTEST_SKIP() << "cannot mount the card through FUSE";
        }
    }

    void TearDown() override {
        if (mounted) {
            runs("umount '" + path("card") + "'");
        }
        if (!loop_device.empty()) {
            runs("losetup -d " + loop_device);
        }
        TempDirTest::TearDown();
    }

    bool mount_card() {
        mounted = runs("mount.exfat-fuse " + loop_device + " '" + path("card") + "'");
        return mounted;
    }

    // As when the card is taken out and put back.
    void plug_in_again() {
        ASSERT_TRUE(runs("umount '" + path("card") + "'"));
        mounted = false;
        ASSERT_TRUE(mount_card());
    }

    std::string loop_device;
    bool mounted = false;
};

TEST_F(CameraCardTest, AnUndoAfterTheCardWasPluggedInAgainPutsEveryFileBack) {
    const std::string kept = write_file("card/DCIM/kept.jpg", "the file kept");
    const PathList copies = {write_file("card/DCIM/IMG_0001.jpg", std::string(40000, 'a')),
                             write_file("card/DCIM/100PHOTO/IMG_0002.jpg", std::string(90000, 'b'))};
    const ActionReport moved = move_findings(result_over(path("card/DCIM"), copies, {}, kept));
    ASSERT_EQ(moved.ending, ActionEnding::done) << moved.message;
    ASSERT_EQ(moved.moved_count(), 2);
    const std::string inode_before = inode_of(path("card/DCIM/Duplicates/Images/IMG_0001.jpg"));

    plug_in_again();
    ASSERT_NE(inode_of(path("card/DCIM/Duplicates/Images/IMG_0001.jpg")), inode_before)
        << "the card kept its inode numbers; this test shows nothing here";

    const UndoReport undone = undo_action(moved.log_path);
    EXPECT_EQ(undone.ending, ActionEnding::done) << undone.message;
    EXPECT_EQ(undone.put_back, 2);
    EXPECT_TRUE(undone.not_put_back.empty()) << undone.not_put_back.front().detail;
    EXPECT_EQ(read_file(copies[0]), std::string(40000, 'a'));
    EXPECT_EQ(read_file(copies[1]), std::string(90000, 'b'));
}

// A card takes no unnamed files, so a move to another disk copies under the final name, and a run
// killed after the copy was whole, before its source went, leaves the file at both places; on the card
// both bear the same size and time. The undo keeps the original and clears the copy.
TEST_F(CameraCardTest, AnUndoOfAMoveKilledBeforeItsSourceWentClearsTheWholeCopy) {
    const std::string kept = write_file("card/DCIM/kept.jpg", "the file kept");
    const std::string copy = write_file("card/DCIM/IMG_0001.jpg", std::string(40000, 'a'));
    const ActionReport moved = move_findings(result_over(path("card/DCIM"), {copy}, {}, kept));
    ASSERT_EQ(moved.moved_count(), 1) << moved.message;
    const std::string at_destination = path("card/DCIM/Duplicates/Images/IMG_0001.jpg");
    // The state the kill leaves: the source back beside its whole copy, the move's outcome never written.
    ASSERT_TRUE(runs("cp -p '" + at_destination + "' '" + copy + "'"));
    std::string log = read_file(moved.log_path);
    const std::size_t outcome = log.find("Moved: ");
    ASSERT_NE(outcome, std::string::npos);
    log.erase(outcome, log.find('\n', outcome) + 1 - outcome);
    write_file(fs::relative(moved.log_path, root).string(), log);

    plug_in_again();
    const UndoReport undone = undo_action(moved.log_path);
    EXPECT_EQ(undone.put_back, 0) << undone.message;
    EXPECT_TRUE(undone.not_put_back.empty()) << undone.not_put_back.front().detail;
    EXPECT_EQ(undone.removed_cut_off_copies, PathList{at_destination});
    EXPECT_FALSE(fs::exists(at_destination));
    EXPECT_EQ(read_file(copy), std::string(40000, 'a'));
}

}  // namespace
}  // namespace pairwick::test
