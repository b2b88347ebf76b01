#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fingerprints/fingerprint_store.h"
#include "moves/sys_calls.h"
#include "moves/trash_entry.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

// The freedesktop.org trash keeps the original path percent-encoded, all but unreserved bytes and "/".
std::string uri_escape(const std::string& path) {
    std::string escaped;
    for (unsigned char c : path) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            escaped.push_back(static_cast<char>(c));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

std::string uri_unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            plain.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            plain.push_back(text[i]);
        }
    }
    return plain;
}

struct TrashEntry {
    fs::path info;         // the .trashinfo file
    fs::path file;         // the trashed file itself
    std::string path_key;  // the Path= value as written
    std::string deletion_date;
};

// Trash tests need a private trash on the same disk as the temp folder; ctest provides both. Without
// them the tests skip rather than fill the developer's own trash.
class TrashTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const char* data_home = std::getenv("XDG_DATA_HOME");
        if (data_home == nullptr || fs::path(g_get_user_data_dir()) != fs::path(data_home)) {
            GTEST_SKIP() << "XDG_DATA_HOME must name a private folder (ctest sets it)";
        }
        trash = fs::path(data_home) / "Trash";
        fs::create_directories(data_home);
        struct stat data {};
        struct stat temp {};
        if (::stat(data_home, &data) != 0 || ::stat(root.c_str(), &temp) != 0 || data.st_dev != temp.st_dev) {
            GTEST_SKIP() << "XDG_DATA_HOME and PAIRWICK_TEST_TMP must be on the same disk";
        }
    }

    // Empties what this test put in the trash, so that runs do not pile up.
    void TearDown() override {
        if (!trash.empty() && fs::is_directory(trash / "info")) {
            for (const auto& item : fs::directory_iterator(trash / "info")) {
                if (std::optional<TrashEntry> entry = read_entry(item.path());
                    entry && uri_unescape(entry->path_key).rfind(root.string(), 0) == 0) {
                    fs::remove_all(entry->file);
                    fs::remove(entry->info);
                }
            }
        }
        TempDirTest::TearDown();
    }

    std::optional<TrashEntry> read_entry(const fs::path& info) const {
        TrashEntry entry{info, trash / "files" / info.stem(), {}, {}};
        std::ifstream in(info);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Path=", 0) == 0) {
                entry.path_key = line.substr(5);
            } else if (line.rfind("DeletionDate=", 0) == 0) {
                entry.deletion_date = line.substr(13);
            }
        }
        return entry.path_key.empty() ? std::nullopt : std::optional<TrashEntry>(entry);
    }

    std::optional<TrashEntry> find_in_trash(const std::string& original) const {
        if (!fs::is_directory(trash / "info")) {
            return std::nullopt;
        }
        for (const auto& item : fs::directory_iterator(trash / "info")) {
            std::optional<TrashEntry> entry = read_entry(item.path());
            if (entry && entry->path_key == uri_escape(original)) {
                return entry;
            }
        }
        return std::nullopt;
    }

    fs::path trash;
};

TEST_F(TrashTest, TrashedFileCanBeRestored) {
    std::string file = write_file("holiday photo 100%.jpg", "picture");
    EXPECT_TRUE(stage_for_deletion({file}).empty());
    EXPECT_FALSE(fs::exists(file));

    std::optional<TrashEntry> entry = find_in_trash(file);
    ASSERT_TRUE(entry) << "no .trashinfo names " << file;
    EXPECT_NE(entry->path_key.find("holiday%20photo%20100%25.jpg"), std::string::npos);
    EXPECT_FALSE(entry->deletion_date.empty());

    // Restore as a desktop would: the .trashinfo says where the file came from.
    fs::rename(entry->file, uri_unescape(entry->path_key));
    fs::remove(entry->info);
    EXPECT_EQ(read_file(file), "picture");
}

// Secure Delete's journal names the trash entry each file became, so undo can bring each back: two
// files of one name go to the trash as "a.jpg" and "a.2.jpg", and each returns to its own folder.
TEST_F(TrashTest, TrashingThroughTheMovePathIsUndoneFromItsLog) {
    const std::string keeper = write_file("tree/keep.jpg", "keeper");
    const std::string first = write_file("tree/one/a.jpg", "first");
    const std::string second = write_file("tree/two/a.jpg", "second");
    const ScanResult result = result_over(root / "tree", {first, second}, {}, keeper);
    ActionRequest request;
    request.kind = ActionKind::trash;
    request.selection = default_selection(result, true, true);
    request.log_folder = path("tree");
    const ActionReport report = run_action(result, request);
    ASSERT_EQ(report.ending, ActionEnding::done) << report.message;
    ASSERT_EQ(report.moved_count(), 2);
    EXPECT_FALSE(fs::exists(first) || fs::exists(second));
    for (const MovedFile& moved : report.moved) {
        EXPECT_EQ(fs::path(moved.to).parent_path(), trash / "files") << moved.to;
    }

    const UndoReport undo = undo_action(report.log_path);
    EXPECT_EQ(undo.put_back, 2) << undo.message;
    EXPECT_EQ(read_file(first), "first");
    EXPECT_EQ(read_file(second), "second");
    EXPECT_FALSE(find_in_trash(first) || find_in_trash(second)) << "a .trashinfo outlived its restored file";
}

// A stop asked for during Secure Delete ends it before the next file, as it ends a move.
TEST_F(TrashTest, AStopEndsTheTrashingBeforeTheNextFile) {
    const std::string keeper = write_file("tree/keep.jpg", "keeper");
    const std::string first = write_file("tree/one/a.jpg", "first");
    const std::string second = write_file("tree/two/b.jpg", "second");
    const ScanResult result = result_over(root / "tree", {first, second}, {}, keeper);
    std::atomic<bool> keep_going{true};
    ActionRequest request;
    request.kind = ActionKind::trash;
    request.selection = default_selection(result, true, true);
    request.log_folder = path("tree");
    request.keep_going = &keep_going;
    int renames = 0;
    const sys::ScopedFaultHook stop_after_first([&](sys::CallInfo& call) {
        // The first file's journal outcome is written after GIO has moved it; stop there.
        if (call.call == sys::Call::write && fs::exists(path("tree/one")) && !fs::exists(first) &&
            ++renames == 1) {
            keep_going.store(false);
        }
        return 0;
    });
    const ActionReport report = run_action(result, request);
    EXPECT_EQ(report.ending, ActionEnding::stopped) << report.message;
    EXPECT_EQ(report.moved_count(), 1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(read_file(second), "second");
}

// The file trashed is the file checked: a parent folder swapped for a link to outside while the file is
// on its way sends the checked file to the trash, never the outside one, and the log names its entry.
TEST_F(TrashTest, AFolderSwappedDuringTrashingSendsTheCheckedFileOnly) {
    const std::string keeper = write_file("tree/keep.jpg", "keeper");
    const std::string copy = write_file("tree/one/.IMG.png", "checked");
    const std::string outsider = write_file("outside/.IMG.png", "outsider");
    const ScanResult result = result_over(root / "tree", {copy}, {}, keeper);
    ActionRequest request;
    request.kind = ActionKind::trash;
    request.selection = default_selection(result, true, true);
    request.log_folder = path("tree");
    bool swapped = false;
    const sys::ScopedFaultHook swap([&](sys::CallInfo& call) {
        if (call.call == sys::Call::open && !swapped && call.path != nullptr &&
            std::string(call.path).ends_with(".trashinfo")) {
            swapped = true;
            fs::rename(path("tree/one"), path("moved-away"));
            fs::create_directory_symlink(path("outside"), path("tree/one"));
        }
        return 0;
    });
    const ActionReport report = run_action(result, request);
    ASSERT_EQ(report.ending, ActionEnding::done) << report.message;
    ASSERT_EQ(report.moved_count(), 1);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(read_file(outsider), "outsider");
    EXPECT_EQ(report.moved[0].to, (trash / "files" / ".IMG.png").string());
    EXPECT_EQ(read_file(report.moved[0].to), "checked");
    const std::string info = read_file((trash / "info" / ".IMG.png.trashinfo").string());
    EXPECT_NE(info.find("Path=" + uri_escape(copy) + "\n"), std::string::npos) << info;
}

// An entry GIO named in a way we do not foresee is still found, by its device and inode.
TEST_F(TrashTest, AnEntryOfAnUnforeseenNameIsFoundByItsInode) {
    fs::create_directories(trash / "files");
    const fs::path entry = trash / "files" / ".IMG.png.2";
    std::ofstream(entry) << "second";
    struct stat info {};
    ASSERT_EQ(::lstat(entry.c_str(), &info), 0);
    const std::optional<Path> found = detail::find_trash_entry(path("tree/.IMG.png"), identity_of(info));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, entry.string());
}

TEST_F(TrashTest, MissingFileIsReportedAndTheOthersGo) {
    PathList files = {write_file("a.jpg", "a"), path("gone.jpg"), write_file("c.jpg", "c")};
    testing::internal::CaptureStdout();
    std::vector<TrashFailure> failures = stage_for_deletion(files);
    // The engine reports; a front-end decides where the line goes.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, files[1]);
    EXPECT_FALSE(failures[0].message.empty());
    EXPECT_TRUE(find_in_trash(files[0]));
    EXPECT_TRUE(find_in_trash(files[2]));
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_FALSE(fs::exists(files[2]));
}

// "no such folder/.." is resolved in the text alone, so the file is found although the folder is not.
TEST_F(TrashTest, PathIsNormalisedBeforeTrashingButReportedAsGiven) {
    std::string file = write_file("keep/b.jpg", "b");
    std::string roundabout = root.string() + "//keep/./no such folder/../b.jpg";
    std::string missing = root.string() + "/keep/no such folder/../missing.jpg";
    std::vector<TrashFailure> failures = stage_for_deletion({roundabout, missing});

    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(find_in_trash(file));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, missing);
}

TEST_F(TrashTest, FileOnTmpfsFailsAlone) {
    if (!fs::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm on this machine";
    }
    fs::path file = fs::path("/dev/shm") / ("pairwick-trash-" + std::to_string(::getpid()) + ".jpg");
    std::ofstream(file) << "x";
    std::string on_disk = write_file("d.jpg", "d");
    testing::internal::CaptureStdout();
    std::vector<TrashFailure> failures = stage_for_deletion({file.string(), on_disk});
    testing::internal::GetCapturedStdout();
    bool still_there = fs::exists(file);
    fs::remove(file);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, file.string());
    EXPECT_TRUE(still_there);
    EXPECT_FALSE(fs::exists(on_disk));
}

// GIO reads XDG_DATA_HOME once per process, so the missing trash is staged in a fresh child process, and
// this fixture must not ask GIO for the folder first.
using TrashFacilityDeathTest = TempDirTest;

TEST_F(TrashFacilityDeathTest, MissingTrashThrowsBeforeAnyFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string file = write_file("e.jpg", "e");
    write_file("blocker", "a file where the data folder's parent should be");
    auto try_to_trash = [&] {
        ::setenv("XDG_DATA_HOME", path("blocker/data").c_str(), 1);
        int code = 0;
        try {
            stage_for_deletion({file});
        } catch (const std::runtime_error&) {
            code = fs::exists(file) ? 3 : 4;
        }
        fs::remove_all(root);
        std::_Exit(code);
    };
    EXPECT_EXIT(try_to_trash(), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace pairwick::test
