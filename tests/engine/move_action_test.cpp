// The one move path against a hostile world: links planted in the tree, files swapped between scan and
// move, one file under two paths, a process killed mid-move; then undo, dry runs and long names.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "moves/action_lock.h"
#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

class MoveActionTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        tree = root / "tree";
        outside = root / "outside";
        fs::create_directories(tree);
        fs::create_directories(outside);
        keeper = write_file("tree/keep.jpg", "keeper");
    }
    // An empty outside folder and a tree holding only the kept file, for the next case of a table.
    void start_afresh() {
        fs::remove_all(tree);
        fs::remove_all(outside);
        fs::create_directories(outside);
        keeper = add("keep.jpg", "keeper");
    }
    std::string in_tree(const std::string& relative) const { return (tree / relative).string(); }
    std::string add(const std::string& relative, const std::string& content) const {
        return write_file("tree/" + relative, content);
    }

    fs::path tree;
    fs::path outside;
    std::string keeper;
};

// Every file under `folder`, relative, sorted; the logs folder left out.
std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> files;
    for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path().filename() == "logs") {
            entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_directory()) {
            files.push_back(fs::relative(entry->path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(MoveActionTest, ADestinationThatIsALinkToOutsideStopsTheActionAndNothingLeaves) {
    const struct {
        std::string link;  // made a link to the outside folder
        bool review;
    } cases[] = {{"Duplicates", false}, {"Duplicates/Images", false}, {"For Review", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        start_afresh();
        const std::string copy = add("sub/copy.jpg", "copy");
        fs::create_directories((tree / c.link).parent_path());
        fs::create_directory_symlink(outside, tree / c.link);
        const ScanResult result =
            c.review ? result_over(tree, {}, {{copy, keeper}}) : result_over(tree, {copy}, {}, keeper);
        const ActionReport report = move_findings(result, !c.review, c.review);
        EXPECT_EQ(report.ending, ActionEnding::failed);
        EXPECT_NE(report.message.find("is a symbolic link; nothing was moved into it"), std::string::npos)
            << report.message;
        EXPECT_EQ(read_file(copy), "copy");
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

// Waits until the file system's clock has moved past `file`'s status-change time, so that a change made
// now shows in it (the kernel stamps files from a clock that ticks every few milliseconds).
void let_status_time_move_on(const std::string& file) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    timespec now{};
    do {
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == info.st_ctim.tv_sec && now.tv_nsec <= info.st_ctim.tv_nsec);
}

// Writes other content of the same length into `file` and puts its modification time back, as
// `touch -r` would: only the status-change time tells.
void rewrite_keeping_size_and_time(const std::string& file) {
    let_status_time_move_on(file);
    const auto time = fs::last_write_time(file);
    std::string content = read_file(file);
    std::reverse(content.begin(), content.end());
    content[0] = content[0] == 'X' ? 'Y' : 'X';
    std::ofstream(file, std::ios::trunc) << content;
    fs::last_write_time(file, time);
}

TEST_F(MoveActionTest, ACopyWhoseKeptFileChangedStaysAndSaysWhy) {
    const struct {
        std::string label;
        std::function<void(const std::string& kept)> change;
    } cases[] = {
        {"kept file deleted", [](const std::string& kept) { fs::remove(kept); }},
        {"kept file replaced by another picture",
         [](const std::string& kept) {
             fs::remove(kept);
             std::ofstream(kept) << "another picture";
         }},
        {"kept file rewritten at its size and time", rewrite_keeping_size_and_time},
        {"kept file swapped for a link",
         [this](const std::string& kept) {
             std::ofstream(outside / "keep.jpg") << "keeper";
             fs::remove(kept);
             fs::create_symlink(outside / "keep.jpg", kept);
         }},
    };
    for (const bool review : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label + (review ? ", review" : ", duplicates"));
            start_afresh();
            const std::string copy = add("sub/copy.jpg", "copy");
            const std::string other_keeper = add("other/keep.jpg", "other keeper");
            const std::string other = add("other/copy.jpg", "other copy");
            ScanResult result = review ? result_over(tree, {}, {{copy, keeper}, {other, other_keeper}})
                                       : result_over(tree, {copy}, {}, keeper);
            if (!review) {
                const ScanResult second = result_over(tree, {other}, {}, other_keeper);
                result.duplicates.push_back(other);
                result.dup_groups.insert(*second.dup_groups.begin());
                for (const auto& [path, file] : second.scanned) {
                    result.scanned.insert(path, file);
                }
            }
            c.change(keeper);

            ActionRequest request;
            request.selection = default_selection(result, !review, review);
            const std::vector<PlannedStep> plan = plan_action(result, request);
            ASSERT_EQ(plan.size(), 2U);
            ASSERT_TRUE(plan[0].left.has_value());
            EXPECT_EQ(plan[0].left->reason, LeftReason::kept_changed);

            const ActionReport report = move_findings(result, !review, review);
            EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
            EXPECT_EQ(report.moved_count(), 1);  // the other group's copy, whose kept file is untouched
            ASSERT_EQ(report.kept_changed_count(), 1);
            EXPECT_EQ(report.left[0].path, copy);
            EXPECT_EQ(report.left[0].detail.rfind("its kept file changed since the scan: " + keeper, 0), 0U)
                << report.left[0].detail;
            EXPECT_EQ(read_file(copy), "copy");
        }
    }
}

// A file put in place of the checked one between the check and the rename is taken by the rename; it is
// found at once at its new place, moved back where it was and left, and the log does not call it moved.
TEST_F(MoveActionTest, AFileSwappedInJustBeforeTheRenameGoesBack) {
    const std::string copy = add("sub/copy.jpg", "copy");
    const std::string other = add("other/b.jpg", "b");
    const ScanResult result = result_over(tree, {copy, other}, {}, keeper);
    bool swapped = false;
    const sys::ScopedFaultHook swap([&](sys::CallInfo& call) {
        if (call.call == sys::Call::rename && !swapped && call.path != nullptr &&
            std::string(call.path).find("/Duplicates/") != std::string::npos) {
            swapped = true;
            fs::remove(copy);
            std::ofstream(copy) << "impostor";
        }
        return 0;
    });
    const ActionReport report = move_findings(result);
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    EXPECT_EQ(read_file(copy), "impostor");
    EXPECT_EQ(report.moved_count(), 1);
    ASSERT_EQ(report.changed_count(), 1);
    EXPECT_EQ(report.left[0].detail, "another file took its place just before the move; put back");
    EXPECT_EQ(files_under(tree / "Duplicates"), std::vector<std::string>{"Images/b.jpg"});
    const std::string log = read_file(report.log_path);
    EXPECT_NE(log.find("Not moved: another file took its place just before the move; put back"), std::string::npos)
        << log;
    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.put_back, 1) << undo.message;
    EXPECT_EQ(read_file(copy), "impostor");
    EXPECT_EQ(read_file(other), "b");
}

// A folder moved out of the tree during a run and replaced by a link is never written into again, through
// the descriptor held since it was first walked or through the link.
// A move that became a copy (a bind-mounted folder, on one device) gives the file a new inode; that is
// the copy's own doing, not a file swapped in, and the file is moved like any other.
TEST_F(MoveActionTest, ACopyAcrossMountsOnOneDeviceIsNotTakenForASwap) {
    const std::string copy = add("sub/copy.jpg", "copy");
    const sys::ScopedFaultHook across_mounts([](sys::CallInfo& call) {
        return call.call == sys::Call::rename && call.path != nullptr &&
                       std::string(call.path).find("/Duplicates/") != std::string::npos
                   ? EXDEV
                   : 0;
    });
    const ActionReport report = move_findings(result_over(tree, {copy}, {}, keeper));
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    EXPECT_EQ(report.moved_count(), 1);
    EXPECT_TRUE(report.left.empty()) << report.left.front().detail;
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/copy.jpg")), "copy");
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(MoveActionTest, AFolderMovedOutDuringTheRunIsNotUsedAgain) {
    const struct {
        std::string label;
        std::string folder;  // moved out and replaced by a link as the second file's checks begin
    } cases[] = {{"destination", "Duplicates"}, {"source folder", "sub"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start_afresh();
        const std::string first = add("sub/a.jpg", "a");
        const std::string second = add("sub/b.jpg", "b");
        const ScanResult result = result_over(tree, {first, second}, {}, keeper);
        bool swapped = false;
        int keeper_checks = 0;
        // The second file's checks begin with its kept file's.
        const sys::ScopedFaultHook swap([&](sys::CallInfo& call) {
            if (call.call == sys::Call::stat && call.path != nullptr && call.path == keeper &&
                ++keeper_checks == 2) {
                swapped = true;
                fs::rename(tree / c.folder, outside / "moved");
                fs::create_directory_symlink(outside / "moved", tree / c.folder);
            }
            return 0;
        });
        const ActionReport report = move_findings(result);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(report.moved_count(), 1);
        EXPECT_EQ(read_file((outside / "moved" / (c.folder == "sub" ? "b.jpg" : "Images/a.jpg")).string()),
                  c.folder == "sub" ? "b" : "a");
        EXPECT_EQ(files_under(outside).size(), 1U) << "nothing more went outside the tree";
    }
}

// A file name may hold line breaks and backslashes; written into the journal it can neither end its
// record nor forge a heading, and the undo reads every name back as it was.
TEST_F(MoveActionTest, NamesThatLookLikeJournalLinesAreUndoneLikeAnyOther) {
    const std::string forged = add("sub/evil\n\n===== MOVED FILES =====\n\nFolder: x\n.jpg", "evil");
    const std::string slashes = add("sub/back\\slash\\n\r.jpg", "slashes");
    const std::string plain = add("sub/plain.jpg", "plain");
    const ActionReport report = move_findings(result_over(tree, {forged, slashes, plain}, {}, keeper));
    ASSERT_EQ(report.ending, ActionEnding::done) << report.message;
    ASSERT_EQ(report.moved_count(), 3);
    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.put_back, 3) << undo.message;
    EXPECT_TRUE(undo.not_put_back.empty());
    EXPECT_EQ(read_file(forged), "evil");
    EXPECT_EQ(read_file(slashes), "slashes");
    EXPECT_EQ(read_file(plain), "plain");
}

TEST_F(MoveActionTest, AFileChangedBetweenScanAndMoveIsLeftWhereItIs) {
    const struct {
        std::string label;
        std::function<void(const std::string& copy)> change;
    } cases[] = {
        {"swapped for a folder",
         [](const std::string& copy) {
             fs::remove(copy);
             fs::create_directories(fs::path(copy) / "inside");
         }},
        {"swapped for another picture",
         [this](const std::string& copy) {
             fs::remove(copy);
             std::ofstream(copy) << "other";
         }},
        {"parent swapped for a link to outside",
         [this](const std::string& copy) {
             std::ofstream(outside / "copy.jpg") << "outsider";
             fs::remove_all(fs::path(copy).parent_path());
             fs::create_directory_symlink(outside, fs::path(copy).parent_path());
         }},
        {"swapped for a link",
         [this](const std::string& copy) {
             fs::remove(copy);
             std::ofstream(outside / "target.jpg") << "target";
             fs::create_symlink(outside / "target.jpg", copy);
         }},
        {"rewritten at its size with its time put back", rewrite_keeping_size_and_time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start_afresh();
        const std::string copy = add("sub/copy.jpg", "copy");
        const std::string other = add("other/b.jpg", "b");
        const ScanResult result = result_over(tree, {copy, other}, {}, keeper);
        const std::vector<std::string> outside_before = files_under(outside);
        c.change(copy);
        const std::vector<std::string> outside_after_change = files_under(outside);
        const ActionReport report = move_findings(result);
        EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
        EXPECT_EQ(report.moved_count(), 1);
        ASSERT_EQ(report.changed_count(), 1);
        EXPECT_EQ(report.left[0].path, copy);
        EXPECT_EQ(files_under(tree / "Duplicates"), std::vector<std::string>{"Images/b.jpg"});
        EXPECT_EQ(files_under(outside), outside_after_change);
    }
}

TEST_F(MoveActionTest, TheSameFileUnderTwoPathsIsNeverMovedAway) {
    const std::string alias = in_tree("other/keep.jpg");
    fs::create_directories(tree / "other");
    fs::create_hard_link(keeper, alias);
    const ActionReport report = move_findings(result_over(tree, {alias}, {}, keeper));
    EXPECT_EQ(report.moved_count(), 0);
    ASSERT_EQ(report.kept_file_count(), 1);
    EXPECT_EQ(read_file(keeper), "keeper");
    EXPECT_EQ(read_file(alias), "keeper");
    EXPECT_FALSE(fs::exists(tree / "Duplicates" / "Images"));
}

// A folder bind-mounted inside the tree shows each of its files twice. The scan finds each to be its own
// duplicate; moving the alias would cross the mount, copy the one file and delete it. The mount is made
// in a mount namespace of a child process, so it never outlives the test.
TEST_F(MoveActionTest, AFileSeenTwiceThroughABindMountStaysWhereItIs) {
    fs::create_directories(tree / "photos");
    fs::create_directories(tree / "mnt");
    const std::string photo = add("photos/a.jpg", "the only copy");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((tree / "photos").c_str(), (tree / "mnt").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(77);
        }
        const ActionReport report = move_findings(result_over(tree, {in_tree("mnt/a.jpg")}, {}, photo));
        ::_exit(report.moved_count() == 0 && report.kept_file_count() == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "this machine lets no test mount; the hard-link case covers the rule";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(photo), "the only copy");
    EXPECT_FALSE(fs::exists(tree / "Duplicates" / "Images" / "a.jpg"));
}

TEST_F(MoveActionTest, A255ByteNameGetsAFreeNameThatFits) {
    // 251 bytes of stem, "é" split across the cut point, and ".jpg".
    const std::string stem = std::string(248, 'a') + "\xc3\xa9" + "b";
    const std::string name = stem + ".jpg";
    ASSERT_EQ(name.size(), 255U);
    const std::string first = add("one/" + name, "1");
    const std::string second = add("two/" + name, "2");
    const std::string third = add("three/" + name, "3");
    const ActionReport report = move_findings(result_over(tree, {first, second, third}, {}, keeper));
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    ASSERT_EQ(report.moved_count(), 3);
    const std::vector<std::string> names = names_in(tree / "Duplicates" / "Images");
    ASSERT_EQ(names.size(), 3U);
    for (const std::string& moved : names) {
        EXPECT_LE(moved.size(), 255U);
        // Never half a UTF-8 sequence: a lead byte is followed by its continuation.
        const std::size_t lead = moved.find('\xc3');
        EXPECT_TRUE(lead == std::string::npos || moved[lead + 1] == '\xa9') << moved;
    }
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/" + std::string(248, 'a') + "_1.jpg")), "2");
}

TEST_F(MoveActionTest, UndoPutsEveryFileBackByteForByte) {
    const std::string a = add("2019/IMG_0001.jpg", "first picture");
    const std::string b = add("2020/IMG_0001.jpg", "second picture");
    const std::string c = add("2021/clip.mp4", "clip");
    const ActionReport report = move_findings(result_over(tree, {a, b, c}, {}, keeper));
    ASSERT_EQ(report.moved_count(), 3) << report.message;
    // The log says where each file went, so the two IMG_0001.jpg can be told apart.
    const std::string log = read_file(report.log_path);
    EXPECT_NE(log.find(a + " \u2192 " + in_tree("Duplicates/Images/IMG_0001.jpg") + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(b + " \u2192 " + in_tree("Duplicates/Images/IMG_0001_1.jpg") + "\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.rfind("===== DUPLICATE GROUPS =====", 0), 0U);

    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.ending, ActionEnding::done) << undo.message;
    EXPECT_EQ(undo.put_back, 3);
    EXPECT_TRUE(undo.not_put_back.empty());
    EXPECT_EQ(read_file(a), "first picture");
    EXPECT_EQ(read_file(b), "second picture");
    EXPECT_EQ(read_file(c), "clip");
    EXPECT_TRUE(files_under(tree / "Duplicates").empty());

    // The undo's own log is a journal too: undoing it moves the files again.
    EXPECT_EQ(undo_action(undo.log_path).put_back, 3);
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/IMG_0001_1.jpg")), "second picture");
}

// Files an undo put back are the files the scan read: the same result can move them again, once told.
TEST_F(MoveActionTest, FilesPutBackCanBeMovedAgain) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    ScanResult result = result_over(tree, {a, b}, {}, keeper);
    const ActionReport first = move_findings(result);
    ASSERT_EQ(first.moved_count(), 2) << first.message;
    const UndoReport undo = undo_action(first.log_path);
    ASSERT_EQ(undo.put_back, 2) << undo.message;
    ASSERT_EQ(undo.returned_as.size(), 2U);
    EXPECT_EQ(move_findings(result).moved_count(), 0);  // their status-change times moved
    note_put_back(result, undo);
    const ActionReport again = move_findings(result);
    EXPECT_EQ(again.moved_count(), 2) << again.message;
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/x.jpg")), "x");
}

// A folder the undo cannot write keeps its file, named with the reason, and the undo goes on.
TEST_F(MoveActionTest, UndoGoesOnPastAFolderItCannotWrite) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    const std::string c = add("c/z.jpg", "z");
    const ActionReport report = move_findings(result_over(tree, {a, b, c}, {}, keeper));
    ASSERT_EQ(report.moved_count(), 3);
    UndoReport undo;
    {
        sys::ScopedFaultHook refuse_b([&](sys::CallInfo& info) {
            const bool into_b = info.path != nullptr && std::string(info.path).find("y.jpg") != std::string::npos;
            return (info.call == sys::Call::rename || info.call == sys::Call::link) && into_b ? EACCES : 0;
        });
        undo = undo_action(report.log_path);
    }
    EXPECT_EQ(undo.ending, ActionEnding::done) << undo.message;
    EXPECT_EQ(undo.put_back, 2);
    ASSERT_EQ(undo.not_put_back.size(), 1U);
    EXPECT_EQ(undo.not_put_back[0].path, in_tree("Duplicates/Images/y.jpg"));
    EXPECT_NE(undo.not_put_back[0].detail.find(std::strerror(EACCES)), std::string::npos)
        << undo.not_put_back[0].detail;
    EXPECT_EQ(read_file(a), "x");
    EXPECT_EQ(read_file(c), "z");
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/y.jpg")), "y");
}

TEST_F(MoveActionTest, UndoLeavesAFileWhoseOriginIsTakenOrThatChanged) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    const ActionReport report = move_findings(result_over(tree, {a, b}, {}, keeper));
    ASSERT_EQ(report.moved_count(), 2);
    add("a/x.jpg", "newcomer");
    std::ofstream(in_tree("Duplicates/Images/y.jpg"), std::ios::app) << " edited";
    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.put_back, 0);
    ASSERT_EQ(undo.not_put_back.size(), 2U);
    EXPECT_EQ(read_file(a), "newcomer");
    EXPECT_EQ(read_file(in_tree("Duplicates/Images/x.jpg")), "x");
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(MoveActionTest, UndoOfARunThatStoppedPartWay) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    const std::string c = add("c/z.jpg", "z");
    std::atomic<bool> keep_going{true};
    int renames = 0;
    sys::ScopedFaultHook stop_after_two([&](sys::CallInfo& info) {
        if (info.call == sys::Call::rename && ++renames == 2) {
            keep_going.store(false);
        }
        return 0;
    });
    const ActionReport report = move_findings(result_over(tree, {a, b, c}, {}, keeper), true, false, &keep_going);
    EXPECT_EQ(report.ending, ActionEnding::stopped);
    EXPECT_EQ(report.moved_count(), 2);
    EXPECT_EQ(read_file(c), "z");
    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.put_back, 2) << undo.message;
    EXPECT_EQ(read_file(a), "x");
    EXPECT_EQ(read_file(b), "y");
}

// The front-ends' bar and Stop: every file counts once, the one left too, and a stop asked from the
// progress call ends the run before the next file; the undo counts the same way.
TEST_F(MoveActionTest, ProgressCountsEveryFileAndAStopFromItEndsBeforeTheNext) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    const std::string c = add("c/z.jpg", "z");
    const ScanResult result = result_over(tree, {a, b, c}, {}, keeper);
    std::ofstream(b, std::ios::app) << " edited";
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    ActionRequest request;
    request.selection = default_selection(result, true, false);
    request.log_folder = tree;
    request.progress = [&told](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); };
    const ActionReport all = run_action(result, request);
    EXPECT_EQ(all.moved_count(), 2);
    EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}, {3, 3}}));

    told.clear();
    std::atomic<bool> keep_going{true};
    const UndoReport undo = undo_action(all.log_path, &keep_going, [&](std::int64_t done, std::int64_t total) {
        told.emplace_back(done, total);
        keep_going.store(false);
    });
    EXPECT_EQ(undo.ending, ActionEnding::stopped);
    EXPECT_EQ(undo.put_back, 1);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].first, 1);

    // Run again, the undo finishes: the file it put back is done, not missing.
    const UndoReport again = undo_action(all.log_path);
    EXPECT_EQ(again.ending, ActionEnding::done) << again.message;
    EXPECT_EQ(again.put_back, 1);
    EXPECT_EQ(again.already_home, 1);
    EXPECT_TRUE(again.not_put_back.empty()) << again.not_put_back.front().detail;
    EXPECT_EQ(read_file(a), "x");
    EXPECT_EQ(read_file(c), "z");
}

// The finished log lists as moved only what moved: a copy changed since the scan stays, and says so.
TEST_F(MoveActionTest, TheLogListsAsMovedOnlyWhatMoved) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/y.jpg", "y");
    const ScanResult result = result_over(tree, {a, b}, {}, keeper);
    std::ofstream(b, std::ios::app) << " edited";
    const ActionReport report = move_findings(result);
    ASSERT_EQ(report.moved_count(), 1) << report.message;
    const std::string log = read_file(report.log_path);
    EXPECT_NE(log.find("Moved:\n- " + a + "\nStayed:\n- " + b + "\n\n"), std::string::npos) << log;
}

// One action at a time in a tree: while another holds it, a move or an undo there touches nothing.
TEST_F(MoveActionTest, ASecondActionInTheSameTreeWaitsItsTurn) {
    const std::string a = add("a/x.jpg", "x");
    const ScanResult result = result_over(tree, {a}, {}, keeper);
    const ActionReport first = move_findings(result);
    ASSERT_EQ(first.moved_count(), 1);
    {
        std::optional<std::string> refused;
        const detail::ActionLock other_run = detail::ActionLock::take(tree.string(), refused);
        ASSERT_FALSE(refused);
        const UndoReport undo = undo_action(first.log_path);
        EXPECT_EQ(undo.ending, ActionEnding::busy);
        EXPECT_NE(undo.message.find("Another Pairwick action is moving files in " + tree.string()),
                  std::string::npos)
            << undo.message;
        EXPECT_TRUE(fs::exists(in_tree("Duplicates/Images/x.jpg")));
    }
    EXPECT_EQ(undo_action(first.log_path).put_back, 1);
    {
        std::optional<std::string> refused;
        const detail::ActionLock other_run = detail::ActionLock::take(tree.string(), refused);
        const ActionReport second = move_findings(result_over(tree, {a}, {}, keeper));
        EXPECT_EQ(second.ending, ActionEnding::busy);
        EXPECT_EQ(second.moved_count(), 0);
        EXPECT_TRUE(fs::exists(a));
    }
}

// The plan names what the moves will do: two files of one name from two folders get two names beside
// the one already taken, and nothing is touched.
TEST_F(MoveActionTest, DryRunTouchesNothing) {
    const std::string a = add("a/x.jpg", "x");
    const std::string b = add("b/x.jpg", "another x");
    add("Duplicates/Images/x.jpg", "present");
    const ScanResult result = result_over(tree, {a, b}, {}, keeper);
    ActionRequest request;
    request.selection = default_selection(result, true, false);
    const std::vector<std::string> before = files_under(tree);
    const std::vector<PlannedStep> steps = plan_action(result, request);
    ASSERT_EQ(steps.size(), 2U);
    EXPECT_EQ(steps[0].to, in_tree("Duplicates/Images/x_1.jpg"));
    EXPECT_EQ(steps[1].to, in_tree("Duplicates/Images/x_2.jpg"));
    EXPECT_EQ(files_under(tree), before);
}

// A process killed at any system call of its moves leaves every file either untouched at its place or
// named in the journal, which then puts it back.
TEST_F(MoveActionTest, AKillAtEveryStepLeavesEveryMovedFileInTheJournal) {
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at call " + std::to_string(step));
        fs::remove_all(tree);
        keeper = add("keep.jpg", "keeper");
        const PathList files{add("a/x.jpg", "x"), add("b/y.jpg", "y"), add("c/z.jpg", "z")};
        const ScanResult result = result_over(tree, files, {}, keeper);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int calls = 0;
            sys::ScopedFaultHook kill_here([&](sys::CallInfo&) {
                if (++calls == step) {
                    ::raise(SIGKILL);
                }
                return 0;
            });
            move_findings(result);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool finished = WIFEXITED(status);
        for (const std::string& name : names_in(tree)) {
            if (name.rfind("log_", 0) == 0) {
                undo_action((tree / name).string());
            }
        }
        for (const std::string& file : files) {
            EXPECT_EQ(read_file(file), std::string(1, file[file.size() - 5])) << file;
        }
        if (finished) {
            break;
        }
    }
}

}  // namespace
}  // namespace pairwick::test
