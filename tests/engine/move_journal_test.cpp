/*
 * Drives the move journal directly, with made-up paths and identities, and compares the exact text
 * on disk with what the reader returns. A journal is opened with its heading, takes an intent
 * before each move and an outcome after it, and ends either completed, with a report put in front
 * of its records, or closed as unfinished. No photo is moved: only the log files exist on disk.
 * The other cases cover logs with unescaped names, log names already taken, and system calls made
 * to fail during completion.
 */
#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "moves/move_journal.h"
#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using namespace pairwick::detail;
using MoveJournalTest = TempDirTest;

// The first four values appear in this order on an Identity line, "7 42 1000 1234567890", and the
// first two again on a Moved line. The last value is not written there.
const FileIdentity SCANNED{7, 42, 1000, 1234567890, 0};

TEST_F(MoveJournalTest, RecordsEachMoveAheadThenBecomesTheCompleteLog) {
    MoveJournal journal = open_move_journal(path("log.txt"), "/p", {"/p/b.jpg"});
    const std::string heading = "===== MOVED FILES =====\n\nNames: escaped\nFolder: /p\n\n";
    EXPECT_EQ(read_file(journal.path), heading);
    const Path to = "/p/Duplicates/Images/b.jpg";
    record_intent(journal, "Moving", "/p/b.jpg", &to, SCANNED);
    // On disk before the file is touched.
    EXPECT_EQ(read_file(journal.path),
              heading + "Moving: /p/b.jpg\nTo: " + to + "\nIdentity: 7 42 1000 1234567890\n");
    record_moved(journal, "/p/b.jpg", to, SCANNED);
    // Taken before completion, because the finished log must end with these same bytes, heading
    // included.
    const std::string records = read_file(journal.path);

    complete_move_journal(journal, "REPORT\n");
    EXPECT_EQ(read_file(path("log.txt")),
              "REPORT\n\n===== WHERE EACH FILE WENT =====\n\n/p/b.jpg \u2192 " + to + "\n\n" + records);
    // The new file was renamed over the journal, so no second name may remain.
    EXPECT_EQ(names_in(root), std::vector<std::string>{"log.txt"});

    // The same reader must find the records behind the report and the list of destinations.
    const ReadJournal read = read_move_journal(path("log.txt"));
    EXPECT_EQ(read.folder, "/p");
    ASSERT_EQ(read.records.size(), 1U);
    EXPECT_TRUE(read.records[0].done);
    EXPECT_EQ(read.records[0].from, "/p/b.jpg");
    EXPECT_EQ(read.records[0].to, to);
    EXPECT_EQ(read.records[0].identity.inode, 42U);
}

TEST_F(MoveJournalTest, AnUnfinishedRunReadsBackWithItsOpenIntent) {
    MoveJournal journal = open_move_journal(path("log.txt"), "/p", {});
    const Path to1 = "/q/b.jpg";
    const Path to2 = "/q/c.jpg";
    const Path to3 = "/q/new\nline.jpg";
    record_intent(journal, "Moving", "/p/b.jpg", &to1, SCANNED);
    record_moved(journal, "/p/b.jpg", to1, SCANNED);
    record_intent(journal, "Moving", "/p/new\nline.jpg", &to3, SCANNED);
    record_not_moved(journal, "Not moved: File exists");
    // Gets no outcome, as when a run ends between the intent and the result of a move.
    record_intent(journal, "Moving", "/p/c.jpg", &to2, SCANNED);
    close_unfinished_move_journal(journal, "killed");
    EXPECT_EQ(journal.fd, -1);
    const std::string text = read_file(path("log.txt"));
    // Only recorded moves count: three intents, one moved, one refused and one open give 1.
    EXPECT_NE(text.find("===== NOT FINISHED =====\n\n1 files moved, then: killed\n"), std::string::npos) << text;

    // The name with a line break is written escaped, so its record reads back whole.
    EXPECT_NE(text.find("Moving: /p/new\\nline.jpg\nTo: /q/new\\nline.jpg\n"), std::string::npos) << text;
    const ReadJournal read = read_move_journal(path("log.txt"));
    ASSERT_EQ(read.records.size(), 3U);
    EXPECT_TRUE(read.records[0].done);
    EXPECT_TRUE(read.records[1].not_moved);
    EXPECT_EQ(read.records[1].from, "/p/new\nline.jpg");
    EXPECT_EQ(read.records[1].to, to3);
    EXPECT_FALSE(read.records[2].done);
    EXPECT_FALSE(read.records[2].not_moved);
    EXPECT_EQ(read.records[2].to, to2);
    // An open intent is a valid record, not an unreadable one.
    EXPECT_EQ(read.unreadable, 0);
}

// Logs written before names were escaped still read back; one record that does not parse (an old log's
// name with a line break) is skipped alone.
TEST_F(MoveJournalTest, OlderLogsWithRawNamesStillReadBack) {
    // This heading has no "Names: escaped" line, so the backslash in back\slash.jpg must come back
    // as it stands and not be taken for the start of an escape.
    write_file("old.txt",
               "===== MOVED FILES =====\n\nFolder: /p\n\n"
               "Moving: /p/back\\slash.jpg\nTo: /q/back\\slash.jpg\nIdentity: 7 42 1000 1234567890\n"
               "Moved: 7 42\n\n"
               "Moving: /p/new\nline.jpg\nTo: /q/new\nline.jpg\nIdentity: 7 43 1000 1234567890\n"
               "Moved: 7 43\n\n"
               "Moving: /p/c.jpg\nTo: /q/c.jpg\nIdentity: 7 44 1000 1234567890\nMoved: 7 44\n\n");
    const ReadJournal read = read_move_journal(path("old.txt"));
    EXPECT_EQ(read.folder, "/p");
    // The raw line break splits the middle record's Moving line, so its To line does not follow
    // directly. That record counts as unreadable, and reading picks up again at c.jpg: two records
    // from three.
    ASSERT_EQ(read.records.size(), 2U);
    EXPECT_EQ(read.records[0].from, "/p/back\\slash.jpg");
    EXPECT_EQ(read.records[1].from, "/p/c.jpg");
    EXPECT_EQ(read.unreadable, 1);
}

// With the plain name and _1 both taken, the next free suffix is _2.
TEST_F(MoveJournalTest, AnEarlierLogIsNeverReplaced) {
    write_file("log_20240101_120000.txt", "first run");
    write_file("log_20240101_120000_1.txt", "second run");
    MoveJournal journal = open_move_journal(path("log_20240101_120000.txt"), "/p", {});
    EXPECT_EQ(journal.path, path("log_20240101_120000_2.txt"));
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
        // Frees the name for this pass; otherwise the journal would open under a suffixed name and
        // the checks below would read the previous pass's log. On the first pass there is nothing
        // to remove, which is no error.
        fs::remove(path("log.txt"));
        MoveJournal journal = open_move_journal(path("log.txt"), "/p", {});
        const Path to = "/q/b.jpg";
        record_intent(journal, "Moving", "/p/b.jpg", &to, SCANNED);
        record_moved(journal, "/p/b.jpg", to, SCANNED);
        const std::string before = read_file(journal.path);
        {
            // Starts at zero after the journal is opened and filled, so only calls made by the
            // completion count. It grows only on calls of the chosen kind: for fsync with nth 2,
            // the first sync passes at 1 and the second fails at 2.
            int seen = 0;
            sys::ScopedFaultHook full_disk(
                [&](sys::CallInfo& info) { return info.call == c.call && ++seen == c.nth ? ENOSPC : 0; });
            EXPECT_THROW(complete_move_journal(journal, "REPORT\n"), std::system_error);
        }
        EXPECT_EQ(read_file(path("log.txt")), before);
        // The half-made new file must be gone too, whichever step failed.
        EXPECT_EQ(names_in(root), std::vector<std::string>{"log.txt"});
    }
}

}  // namespace
}  // namespace pairwick::test
