// A journal read back by the undo is input, not an order: a log that names another tree than the one it
// lies in, no folder or a relative one is refused whole, and a trash record whose entry lies outside the user's
// trash is left.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fingerprints/fingerprint_store.h"
#include "moves/journal_trust.h"
#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

// "dev ino size mtime_ns" of `file` now, as a journal records it.
std::string identity_line(const std::string& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    const FileIdentity identity = identity_of(info);
    return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           std::to_string(identity.size) + " " + std::to_string(identity.mtime_ns);
}

// A finished move of `from` to `to` (where the file is now), in a journal naming `folder`.
std::string journal_of_move(const std::string& folder, const std::string& from, const std::string& to) {
    struct stat info {};
    EXPECT_EQ(::lstat(to.c_str(), &info), 0) << to;
    return "===== MOVED FILES =====\n\nFolder: " + folder + "\n\nMoving: " + from + "\nTo: " + to +
           "\nIdentity: " + identity_line(to) + "\nMoved: " + std::to_string(info.st_dev) + " " +
           std::to_string(info.st_ino) + "\n\n";
}

class JournalTrust : public TempDirTest {};

TEST_F(JournalTrust, ALogActsOnlyInTheAbsoluteFolderThatHoldsIt) {
    // A planted log in the shared tree would move a download of the user's into autostart.
    const std::string download = write_file("home/Downloads/evil.desktop", "[Desktop Entry]");
    const std::string autostart = path("home/.config/autostart/evil.desktop");
    const struct {
        const char* label;
        std::string folder;
        const char* why;
    } cases[] = {
        {"another tree", path("home"), "the log does not lie in the folder it names"},
        {"the folder above it", path("shared/.."), "the log does not lie in the folder it names"},
        {"the root", "/", "the log does not lie in the folder it names"},
        {"a link leading up", path("shared/up"), "the log does not lie in the folder it names"},
        {"no folder", "", "does not name an absolute folder"},
        {"a relative folder", "home", "does not name an absolute folder"},
    };
    fs::create_directories(root / "shared");
    fs::create_directory_symlink(root, root / "shared" / "up");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string log =
            write_file("shared/log_20260101_000000.txt", journal_of_move(c.folder, autostart, download));
        const UndoReport report = undo_action(log);
        EXPECT_EQ(report.ending, ActionEnding::log_not_made);
        EXPECT_NE(report.message.find(c.why), std::string::npos) << report.message;
        EXPECT_EQ(report.put_back, 0);
        EXPECT_TRUE(fs::exists(download));
        EXPECT_FALSE(fs::exists(path("home/.config")));
        EXPECT_EQ(names_in(root / "shared"), (std::vector<std::string>{"log_20260101_000000.txt", "up"}))
            << "no undo log is written for a refused journal";
    }

    // The same move, logged inside the folder it names, is put back.
    const std::string moved = write_file("home/Duplicates/Images/a.jpg", "a");
    const std::string log =
        write_file("home/log_20260101_000001.txt", journal_of_move(path("home"), path("home/a.jpg"), moved));
    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 1) << report.message;
    EXPECT_EQ(read_file(path("home/a.jpg")), "a");
}

// A record whose origin climbs out of the folder with ".." names a place outside it, however its text
// begins: the file stays where it is, and nothing is made outside.
TEST_F(JournalTrust, AnOriginThatClimbsOutOfTheFolderIsLeft) {
    const std::string moved = write_file("tree/Duplicates/Images/evil.desktop", "[Desktop Entry]");
    const std::string log =
        write_file("tree/log_20260101_000000.txt",
                   journal_of_move(path("tree"), path("tree/../home/.config/autostart/evil.desktop"), moved));
    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 0);
    ASSERT_EQ(report.not_put_back.size(), 1U);
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(path("home")));
}

// A run killed between a move's intent and its outcome: the file untouched at its origin needs nothing;
// a finished copy across disks whose source is gone comes back; a file in neither place is said.
// A record without an inode is none of a run's: left unread, however well its size and time match.
TEST_F(JournalTrust, ARecordWithoutAFullIdentityIsNotActedOn) {
    const std::string download = write_file("tree/Downloads/evil.desktop", "[Desktop Entry]");
    struct stat info {};
    ASSERT_EQ(::lstat(download.c_str(), &info), 0);
    const std::string log =
        write_file("tree/log_20260101_000000.txt",
                   "===== MOVED FILES =====\n\nFolder: " + path("tree") + "\n\nMoving: " +
                       path("tree/.config/autostart/evil.desktop") + "\nTo: " + download + "\nIdentity: 0 0 " +
                       std::to_string(info.st_size) + " " + std::to_string(identity_of(info).mtime_ns) + "\n\n");
    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 0);
    ASSERT_EQ(report.not_put_back.size(), 1U);
    EXPECT_NE(report.not_put_back[0].detail.find("could not be read"), std::string::npos);
    EXPECT_TRUE(fs::exists(download));
    EXPECT_FALSE(fs::exists(path("tree/.config")));
}

// An undo takes no file out of a protected folder: one the log names, or one the caller gives.
// Inside its own folder too, a log acts only on moves an action or its undo makes: into Duplicates or
// For Review, or out of them.
TEST_F(JournalTrust, ARecordOfAnyOtherMoveIsLeft) {
    const std::string download = write_file("tree/Downloads/evil.desktop", "[Desktop Entry]");
    const std::string log =
        write_file("tree/log_20260101_000000.txt",
                   journal_of_move(path("tree"), path("tree/.config/autostart/evil.desktop"), download));
    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 0);
    ASSERT_EQ(report.not_put_back.size(), 1U);
    EXPECT_EQ(report.not_put_back[0].detail,
              "neither moved into the Duplicates or For Review folder nor out of it");
    EXPECT_TRUE(fs::exists(download));
    EXPECT_FALSE(fs::exists(path("tree/.config")));
}

TEST_F(JournalTrust, AnUndoTakesNoFileOutOfAProtectedFolder) {
    const std::string kept = write_file("tree/archive/a.jpg", "a");
    // As an undo's own log records a file it put back: from Duplicates to where it had been.
    const std::string record = journal_of_move(path("tree"), path("tree/Duplicates/Images/a.jpg"), kept);
    const std::string heading = "Folder: " + path("tree") + "\n";
    const struct {
        const char* label;
        std::string journal;
        PathList given;
    } cases[] = {
        {"named by the log",
         std::string(record).replace(record.find(heading), heading.size(),
                                     heading + "Protected: " + path("tree/archive") + "\n"),
         {}},
        {"given to the undo", record, {path("tree/archive")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string log = write_file("tree/log_20260101_000000.txt", c.journal);
        const UndoReport report = undo_action(log, nullptr, {}, c.given);
        EXPECT_EQ(report.put_back, 0) << report.message;
        ASSERT_EQ(report.not_put_back.size(), 1U);
        EXPECT_EQ(report.not_put_back[0].detail, "it lies in a protected folder");
        EXPECT_TRUE(fs::exists(kept));
        fs::remove(report.log_path);
    }
    // Unprotected, the same record is obeyed.
    const std::string log = write_file("tree/log_20260101_000000.txt", record);
    EXPECT_EQ(undo_action(log).put_back, 1);
}

TEST_F(JournalTrust, AnIntentWithoutItsOutcomeIsResolvedOrSaid) {
    const std::string untouched = write_file("tree/a.jpg", "untouched");
    const std::string copied = write_file("tree/b.jpg", "copied across");
    const std::string lost = write_file("tree/c.jpg", "lost");
    // Copies made under their final name (exFAT, FAT), cut off by a kill: the first part of the file, and
    // a file another program put at that name.
    const std::string cut_off = write_file("tree/d.jpg", "whole original");
    const std::string beside_other = write_file("tree/e.jpg", "original");
    const std::string cut_off_copy = write_file("tree/Duplicates/Images/d.jpg", "whole o");
    const std::string other = write_file("tree/Duplicates/Images/e.jpg", "not a copy");
    // A copy across disks killed after it was whole, before its source went: the file at both places.
    const std::string both = write_file("tree/f.jpg", "at both places");
    const std::string whole_copy = write_file("tree/Duplicates/Images/f.jpg", "at both places");
    fs::last_write_time(whole_copy, fs::last_write_time(both));
    std::string journal = "===== MOVED FILES =====\n\nFolder: " + path("tree") + "\n\n";
    const auto intent = [&](const std::string& from, const std::string& to) {
        journal += "Moving: " + from + "\nTo: " + to + "\nIdentity: " + identity_line(from) + "\n\n";
    };
    const std::string copy_to = path("tree/Duplicates/Images/b.jpg");
    intent(untouched, path("tree/Duplicates/Images/a.jpg"));
    intent(copied, copy_to);
    intent(lost, path("tree/Duplicates/Images/c.jpg"));
    intent(cut_off, cut_off_copy);
    intent(beside_other, other);
    intent(both, whole_copy);
    fs::create_directories(fs::path(copy_to).parent_path());
    fs::copy_file(copied, copy_to);  // a new inode, as a copy to another disk has
    fs::last_write_time(copy_to, fs::last_write_time(copied));
    fs::remove(copied);
    fs::remove(lost);
    const std::string log = write_file("tree/log_20260101_000000.txt", journal + "===== NOT FINISHED =====\n");

    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 1) << report.message;
    EXPECT_EQ(read_file(copied), "copied across");
    EXPECT_EQ(read_file(untouched), "untouched");
    // Newest record first.
    EXPECT_EQ(report.removed_cut_off_copies, (PathList{whole_copy, cut_off_copy}));
    EXPECT_FALSE(fs::exists(cut_off_copy));
    EXPECT_FALSE(fs::exists(whole_copy));
    EXPECT_EQ(read_file(both), "at both places");
    EXPECT_EQ(read_file(cut_off), "whole original");
    EXPECT_EQ(read_file(other), "not a copy");
    EXPECT_EQ(read_file(beside_other), "original");
    ASSERT_EQ(report.not_put_back.size(), 2U);
    // Newest record first.
    EXPECT_EQ(report.not_put_back[0].path, other);
    EXPECT_NE(report.not_put_back[0].detail.find("not part of that copy"), std::string::npos);
    EXPECT_EQ(report.not_put_back[1].path, path("tree/Duplicates/Images/c.jpg"));
    EXPECT_NE(report.not_put_back[1].detail.find("neither where it was"), std::string::npos);
}

// Putting files back on one disk needs no room but the log's: a disk too full for the undo's log sends
// it to the user's state folder, and that log, lying there, can itself be undone.
TEST_F(JournalTrust, AnUndoOnAFullDiskKeepsItsLogInTheStateFolder) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state == nullptr) {
        GTEST_SKIP() << "XDG_STATE_HOME must name a private folder (ctest sets it)";
    }
    const std::string moved = write_file("tree/Duplicates/Images/a.jpg", "a");
    const std::string log =
        write_file("tree/log_20260101_000000.txt", journal_of_move(path("tree"), path("tree/a.jpg"), moved));
    UndoReport report;
    {
        bool full = true;  // until the first reservation has failed
        const sys::ScopedFaultHook full_disk([&full](sys::CallInfo& info) {
            return info.call == sys::Call::allocate && std::exchange(full, false) ? ENOSPC : 0;
        });
        report = undo_action(log);
    }
    EXPECT_EQ(report.ending, ActionEnding::done) << report.message;
    EXPECT_EQ(report.put_back, 1);
    EXPECT_EQ(fs::path(report.log_path).parent_path(), fs::path(state) / "pairwick");
    EXPECT_TRUE(fs::path(report.log_path).filename().string().starts_with("undo_tree_")) << report.log_path;
    EXPECT_EQ(read_file(path("tree/a.jpg")), "a");

    const UndoReport again = undo_action(report.log_path);
    EXPECT_EQ(again.put_back, 1) << again.message;
    EXPECT_EQ(read_file(moved), "a");
    fs::remove(report.log_path);
    fs::remove(again.log_path);
}

TEST_F(JournalTrust, TrashEntriesComeOnlyFromTheUsersTrashFolders) {
    const std::string outsider = write_file("elsewhere/files/secret.txt", "secret");
    const std::string info = write_file("elsewhere/info/secret.txt.trashinfo", "[Trash Info]");
    const std::string log = write_file(
        "tree/log_20260101_000000.txt",
        "===== MOVED FILES =====\n\nFolder: " + path("tree") + "\n\nTrashing: " + path("tree/secret.txt") +
            "\nIdentity: " + identity_line(outsider) + "\nTrashed: " + outsider + "\n\n");
    const UndoReport report = undo_action(log);
    EXPECT_EQ(report.put_back, 0);
    ASSERT_EQ(report.not_put_back.size(), 1U);
    EXPECT_NE(report.not_put_back[0].detail.find("not in a trash folder of yours"), std::string::npos);
    EXPECT_TRUE(fs::exists(outsider));
    EXPECT_TRUE(fs::exists(info));
    EXPECT_FALSE(fs::exists(path("tree/secret.txt")));

    const std::string uid = std::to_string(::getuid());
    fs::create_directories(root / ("disk/.Trash-" + uid) / "files");
    fs::create_directories(root / "disk/.Trash" / uid / "files");
    for (const auto& [entry, taken] : {std::pair{path("disk/.Trash-" + uid + "/files/a.jpg"), true},
                                       {path("disk/.Trash/" + uid + "/files/a.jpg"), true},
                                       {path("disk/.Trash-" + uid + "/files/../files/a.jpg"), false},
                                       {path("disk/.Trash-0" + uid + "/files/a.jpg"), false},
                                       {path("elsewhere/files/secret.txt"), false},
                                       {"files/a.jpg", false}}) {
        EXPECT_EQ(detail::in_user_trash(entry), taken) << entry;
    }
}

}  // namespace
}  // namespace pairwick::test
