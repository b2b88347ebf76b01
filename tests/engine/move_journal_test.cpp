#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "photo_tool_v16.h"
#include "sys_calls.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using MoveJournalTest = TempDirTest;

const OrderedMap<DuplicateGroup> GROUPS{{"/p/a.jpg", {"/p/a.jpg", {"/p/b.jpg"}}}};
const std::vector<std::string> ERRORS{"[ERROR] /p/bad.jpg: damaged"};

TEST_F(MoveJournalTest, RecordsEachMoveThenBecomesTheCompleteLog) {
    MoveJournal journal = open_move_journal(path("log.txt"), LogNaming::replace, {"/p/b.jpg"});
    EXPECT_EQ(read_file(journal.path), "===== MOVED FILES =====\n\n");
    record_move(journal, "/p/b.jpg", "/p/Duplicates/Images/b.jpg");
    record_move(journal, "/p/new\nline.jpg", "/p/Duplicates/Images/new\nline.jpg");
    EXPECT_EQ(read_file(journal.path),
              "===== MOVED FILES =====\n\nMoved: /p/b.jpg\nTo: /p/Duplicates/Images/b.jpg\n\n"
              "Moved: /p/new\nline.jpg\nTo: /p/Duplicates/Images/new\nline.jpg\n\n");

    complete_move_journal(journal, GROUPS, {}, ERRORS);

    write_logs(GROUPS, {}, ERRORS, path("expected.txt"));
    EXPECT_EQ(read_file(path("log.txt")), read_file(path("expected.txt")));
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"expected.txt", "log.txt"}));
}

TEST_F(MoveJournalTest, UnfinishedRunEndsWithItsReason) {
    MoveJournal journal = open_move_journal(path("log.txt"), LogNaming::replace, {});
    record_move(journal, "/p/b.jpg", "/q/b.jpg");
    close_unfinished_move_journal(journal, "Cannot move /p/c.jpg to /q/c.jpg: No space left on device");
    EXPECT_EQ(read_file(path("log.txt")),
              "===== MOVED FILES =====\n\nMoved: /p/b.jpg\nTo: /q/b.jpg\n\n===== NOT FINISHED =====\n\n"
              "1 files moved, then: Cannot move /p/c.jpg to /q/c.jpg: No space left on device\n");
    EXPECT_EQ(journal.fd, -1);
}

TEST_F(MoveJournalTest, NamingDecidesWhetherAnEarlierLogIsReplaced) {
    write_file("log_20240101_120000.txt", "first run");
    write_file("log_20240101_120000_1.txt", "second run");
    write_file("plain", "third run");
    const struct {
        std::string asked;
        LogNaming naming;
        std::string opened;
    } cases[] = {
        {"log_20240101_120000.txt", LogNaming::next_free, "log_20240101_120000_2.txt"},
        {"plain", LogNaming::next_free, "plain_1"},
        {"plain", LogNaming::replace, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        MoveJournal journal = open_move_journal(path(c.asked), c.naming, {});
        EXPECT_EQ(journal.path, path(c.opened));
        EXPECT_EQ(read_file(journal.path), "===== MOVED FILES =====\n\n");
    }
    EXPECT_EQ(read_file(path("log_20240101_120000.txt")), "first run");
    EXPECT_EQ(read_file(path("log_20240101_120000_1.txt")), "second run");
}

// The complete log replaces the journal in one rename; when it cannot, the journal is still the record.
TEST_F(MoveJournalTest, FailedCompletionKeepsTheJournal) {
    // The journal's own sync comes first; the second fsync is the new file's.
    const struct {
        sys::Call call;
        int nth;
    } cases[] = {{sys::Call::open, 1}, {sys::Call::write, 1}, {sys::Call::fsync, 2}, {sys::Call::rename, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        MoveJournal journal = open_move_journal(path("log.txt"), LogNaming::replace, {});
        record_move(journal, "/p/b.jpg", "/q/b.jpg");
        const std::string before = read_file(journal.path);
        {
            int seen = 0;
            sys::ScopedFaultHook full_disk(
                [&](sys::CallInfo& info) { return info.call == c.call && ++seen == c.nth ? ENOSPC : 0; });
            EXPECT_THROW(complete_move_journal(journal, GROUPS, {}, {}), std::system_error);
        }
        EXPECT_EQ(read_file(path("log.txt")), before);
        EXPECT_EQ(names_in(root), std::vector<std::string>{"log.txt"});
    }
}

}  // namespace
}  // namespace pairwick::test
