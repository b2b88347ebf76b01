// Protected folders: the scan keeps their files first, the findings never choose them, and no action
// moves or trashes them, however the folder was named.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "matching/findings.h"
#include "paths/mount_table.h"
#include "paths/protected_folders.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::ImageSpec;
using test::write_image;

// Keeps the engine's notices instead of printing them.
struct NoticeWorker : ScanWorker {
    void progress_update(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
    void notice(std::string_view line) override { notices.emplace_back(line); }
    std::vector<std::string> notices;
};

class ProtectedFolders : public test::TempDirTest {
protected:
    // One picture in three places: the best copy (largest) outside any archive, a copy in archive/ and
    // one in archive/old/ (nested), each an exact copy so that only the keeper rule tells them apart.
    void make_tree() {
        fs::create_directories(root / "tree/archive/old");
        write_image(path("tree/best.png"), {640, 480, 21});
        write_image(path("tree/archive/small.png"), {600, 450, 21});
        write_image(path("tree/archive/old/smaller.png"), {560, 420, 21});
        write_image(path("tree/other.png"), {640, 480, 22});
    }

    ScanResult scan(const PathList& protect, ScanWorker* worker = nullptr) {
        ScanOptions options;
        options.use_fingerprint_store = false;
        options.protected_folders = protect;
        return run_cleaner(path("tree"), 2, worker, options);
    }

    const FindingGroup& only_group(const Findings& findings) {
        EXPECT_EQ(findings.groups.size(), 1u);
        return findings.groups.front();
    }
};

TEST_F(ProtectedFolders, AGroupKeepsAProtectedFileFirstAndNeverChoosesOne) {
    make_tree();
    struct Case {
        const char* name;
        PathList protect;
        const char* kept;
        std::vector<const char*> chosen;  // files chosen to move
        bool all_protected;
    };
    const Case cases[] = {
        {"nothing protected", {}, "best.png", {"archive/small.png", "archive/old/smaller.png"}, false},
        // Among protected files the keeper rule decides: small.png has more pixels than smaller.png.
        {"the archive and the folder in it", {path("tree/archive")}, "archive/small.png", {"best.png"}, false},
        {"only the nested folder",
         {path("tree/archive/old")},
         "archive/old/smaller.png",
         {"best.png", "archive/small.png"},
         false},
        {"the whole tree", {path("tree")}, "best.png", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanResult result = scan(c.protect);
        const Findings findings = findings_of(result);
        const FindingGroup& group = only_group(findings);
        EXPECT_EQ(group.files[group.keeper], path("tree/") + c.kept);
        PathList chosen;
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (group.move[i]) {
                chosen.push_back(group.files[i]);
            }
        }
        ASSERT_EQ(chosen.size(), c.chosen.size());
        for (const char* file : c.chosen) {
            EXPECT_TRUE(contains(chosen, path("tree/") + file)) << file;
        }
        EXPECT_EQ(group.all_protected(), c.all_protected);
        // What the actions take by default is what the findings choose.
        EXPECT_EQ(default_selection(result, true, true).duplicates.size(), c.chosen.size());
        EXPECT_EQ(selection_of(findings, result, true, true).duplicates.size(), c.chosen.size());
    }
}

TEST_F(ProtectedFolders, AFolderNamedThroughALinkOrWithATrailingSlashIsTheSameFolder) {
    make_tree();
    fs::create_directory_symlink(path("tree/archive"), path("archive link"));
    for (const Path& given : {path("tree/archive/"), path("archive link"), path("tree/old/../archive")}) {
        SCOPED_TRACE(given);
        fs::create_directories(root / "tree/old");
        const ScanResult result = scan({given});
        ASSERT_EQ(result.protected_folders.size(), 1u);
        EXPECT_EQ(result.protected_folders[0].given, given);
        EXPECT_TRUE(is_protected(result, path("tree/archive/small.png")));
        EXPECT_TRUE(is_protected(result, path("tree/archive/old/smaller.png")));
        EXPECT_FALSE(is_protected(result, path("tree/best.png")));
        fs::remove(root / "tree/old");
    }
}

TEST_F(ProtectedFolders, AFolderOutsideTheTreeOrMissingProtectsNothing) {
    make_tree();
    fs::create_directories(root / "elsewhere");
    NoticeWorker worker;
    const ScanResult result = scan({path("elsewhere"), path("missing")}, &worker);
    ASSERT_EQ(result.protected_folders.size(), 1u);
    ASSERT_EQ(worker.notices.size(), 1u);
    EXPECT_NE(worker.notices[0].find("Protected folder " + path("missing") + " cannot be reached"),
              std::string::npos);
    const Findings findings = findings_of(result);
    const FindingGroup& group = only_group(findings);
    EXPECT_EQ(group.files[group.keeper], path("tree/best.png"));
    EXPECT_EQ(std::count(group.move.begin(), group.move.end(), true), 2);
}

TEST_F(ProtectedFolders, NoChoiceMovesAProtectedFileAndTheRulesChooseAmongThem) {
    make_tree();
    const ScanResult result = scan({path("tree/archive")});
    Findings findings = findings_of(result);
    FindingGroup& group = findings.groups.front();
    const auto at = [&group](const Path& file) {
        return static_cast<std::size_t>(std::find(group.files.begin(), group.files.end(), file) -
                                        group.files.begin());
    };
    const std::size_t best = at(path("tree/best.png"));
    const std::size_t nested = at(path("tree/archive/old/smaller.png"));
    EXPECT_FALSE(set_move(group, nested, true));
    EXPECT_EQ(reason_of(result, group, nested), "stays: in a protected folder");
    EXPECT_EQ(reason_of(result, group, best), "the kept file is in a protected folder");
    // Keeping the unprotected file instead leaves the protected one in place, not chosen to move.
    keep_instead(group, best);
    EXPECT_FALSE(group.move[at(path("tree/archive/small.png"))]);
    // A rule picks among the protected files only: the largest of them, not the largest of all.
    EXPECT_EQ(keep_by_rule(findings, result, KeepRule::largest), 1u);
    EXPECT_EQ(group.files[group.keeper], path("tree/archive/small.png"));
    EXPECT_EQ(keep_by_rule(findings, result, KeepRule::in_folder, path("tree")), 0u);
}

TEST_F(ProtectedFolders, EveryActionLeavesAProtectedFileEvenWhenAskedToMoveIt) {
    make_tree();
    const ScanResult result = scan({path("tree/archive")});
    for (const ActionKind kind : {ActionKind::move, ActionKind::trash}) {
        SCOPED_TRACE(kind == ActionKind::move ? "move" : "trash");
        ActionRequest request;
        request.kind = kind;
        request.log_folder = path("tree");
        // Asked by hand, against the findings: the protected copy beside the scan's own choice.
        request.selection.duplicates = {{path("tree/archive/old/smaller.png"), path("tree/archive/small.png")}};
        EXPECT_EQ(plan_action(result, request).front().left->reason, LeftReason::protected_folder);
        const ActionReport report = run_action(result, request);
        EXPECT_EQ(report.moved_count(), 0);
        EXPECT_EQ(report.left_count(LeftReason::protected_folder), 1);
        EXPECT_TRUE(fs::exists(path("tree/archive/old/smaller.png")));
        // The log names the protected folder and the files that stay in it.
        const std::string log = test::read_file(report.log_path);
        EXPECT_NE(log.find("===== PROTECTED FOLDERS =====\n\n" + path("tree/archive") + "\n"), std::string::npos);
        EXPECT_NE(log.find("- " + path("tree/archive/old/smaller.png") + "\n"), std::string::npos);
        // And so does its journal, for an undo, finished or not.
        EXPECT_NE(log.find("\nProtected: " + fs::canonical(path("tree/archive")).string() + "\n"),
                  std::string::npos)
            << log;
    }
}

TEST_F(ProtectedFolders, TheMovesCheckTheFolderItselfNotOnlyWhatTheScanSaw) {
    make_tree();
    // The scan knew of no protection, but the result names the folder: a result made otherwise (or a
    // folder now reached through another path) is still held to it by device and inode.
    ScanResult result = scan({});
    std::string why;
    result.protected_folders.push_back(*resolve_protected_folder(path("tree/archive"), why));
    ActionRequest request;
    request.log_folder = path("tree");
    request.selection = default_selection(result, true, false);
    ASSERT_EQ(request.selection.duplicates.size(), 2u);
    const ActionReport report = run_action(result, request);
    EXPECT_EQ(report.moved_count(), 0);
    EXPECT_EQ(report.left_count(LeftReason::protected_folder), 2);
    EXPECT_TRUE(fs::exists(path("tree/archive/small.png")));
}

// Where a folder lies on its disk, through the mount that shows it: a bind mount shows a folder of its
// disk at another place, and a later mount at one point covers an earlier one.
TEST(MountTable, AFolderIsPlacedThroughTheMountThatShowsIt) {
    const detail::MountTable table = detail::MountTable::parse(
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /data rw - ext4 /dev/sdb1 rw\n"
        "31 22 8:17 /photos/keep/album /home/me/tree/mnt rw - ext4 /dev/sdb1 rw\n"
        "32 22 8:33 / /media/My\\040Card rw - exfat /dev/sdc1 rw\n"
        "33 22 0:40 / /data/cover rw - tmpfs tmpfs rw\n"
        "34 22 0:41 / /data/cover rw - tmpfs tmpfs rw\n"
        "35 22 0:4 net:[4026531840] /run/netns rw - nsfs nsfs rw\n"
        "broken line\n");
    const auto device = [](unsigned major_number, unsigned minor_number) {
        return static_cast<std::uint64_t>(::makedev(major_number, minor_number));
    };
    const struct {
        const char* path;
        std::uint64_t device;
        const char* on_disk;
    } cases[] = {
        {"/home/me/a.jpg", device(8, 1), "/home/me/a.jpg"},
        {"/", device(8, 1), "/"},
        {"/data", device(8, 17), "/"},
        {"/data/photos/keep/album/a.jpg", device(8, 17), "/photos/keep/album/a.jpg"},
        {"/home/me/tree/mnt/a.jpg", device(8, 17), "/photos/keep/album/a.jpg"},
        {"/home/me/tree/mnt", device(8, 17), "/photos/keep/album"},
        {"/home/me/tree/mntx", device(8, 1), "/home/me/tree/mntx"},
        {"/media/My Card/DCIM", device(8, 33), "/DCIM"},
        {"/data/cover/x", device(0, 41), "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<detail::DiskLocation> location = table.location_of(c.path);
        ASSERT_TRUE(location.has_value());
        EXPECT_EQ(location->device, c.device);
        EXPECT_EQ(location->path, c.on_disk);
    }
    const detail::DiskLocation keep = *table.location_of("/data/photos/keep");
    EXPECT_TRUE(table.location_of("/home/me/tree/mnt/a.jpg")->lies_in(keep));
    EXPECT_FALSE(table.location_of("/data/photos/keeper/a.jpg")->lies_in(keep));
    EXPECT_FALSE(detail::MountTable::parse("").location_of("/a").has_value());
}

// A folder inside a protected one, bind-mounted into the tree, or the scanned folder itself reached
// through such a mount: inside the protected folder, whatever path leads there. The mounts are made in
// a mount namespace of a child process, so they never outlive the test.
TEST_F(ProtectedFolders, AFolderReachedThroughABindMountIsStillProtected) {
    fs::create_directories(root / "archive/keep/album");
    fs::create_directories(root / "tree/mnt");
    fs::create_directories(root / "view");
    write_file("archive/keep/album/a.jpg", "a");
    write_file("tree/b.jpg", "b");
    std::string why;
    const std::vector<ProtectedFolder> folders = {*resolve_protected_folder(path("archive/keep"), why)};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(path("archive/keep/album").c_str(), path("tree/mnt").c_str(), nullptr, MS_BIND, nullptr) !=
                0 ||
            ::mount(path("archive/keep/album").c_str(), path("view").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(77);
        }
        detail::ProtectionMap in_tree(path("tree"), folders);
        detail::ProtectionMap whole_view(path("view"), folders);
        const int found = (in_tree.holds(path("tree/mnt/a.jpg")) ? 1 : 0) |
                          (in_tree.holds(path("tree/b.jpg")) ? 0 : 2) |
                          (whole_view.holds(path("view/a.jpg")) ? 4 : 0);
        ::_exit(found == 7 ? 0 : 10 + found);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "this machine lets no test mount";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
}

}  // namespace
}  // namespace pairwick
