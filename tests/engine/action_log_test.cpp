/*
 * Checks the text log that write_logs makes from duplicate groups, review groups and error lines.
 * The layout is compared as whole files, byte for byte, so a changed blank line fails as surely as
 * a changed path. The other tests cover a second write to the same path, paths that cannot be
 * opened and a device that refuses the data.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "moves/action_log.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using ActionLogTest = TempDirTest;

// Each group ends with a blank line and another stands before the next heading, so two separate
// the last group from it. Group numbers start again at 1 in the review section.
const char* const EXAMPLE_LOG =
    "===== DUPLICATE GROUPS =====\n"
    "\n"
    "--- GROUP 1 ---\n"
    "Kept:\n"
    "/photos/IMG_0001.jpg\n"
    "Moved:\n"
    "- /photos/Backup/IMG_0001.jpg\n"
    "- /photos/Backup/IMG_0001 copy.jpg\n"
    "\n"
    "--- GROUP 2 ---\n"
    "Kept:\n"
    "/photos/Phone/clip.mp4\n"
    "Moved:\n"
    "- /photos/Old/clip.mp4\n"
    "\n"
    "\n"
    "===== REVIEW GROUPS =====\n"
    "\n"
    "--- GROUP 1 ---\n"
    "Reference:\n"
    "/photos/beach.png\n"
    "Candidates:\n"
    "- /photos/Edited/beach.png\n"
    "\n"
    "\n"
    "===== ERRORS =====\n"
    "\n"
    "[ERROR] /photos/broken.jpg: image data is damaged\n";

// Both group headings stay when there is nothing to list, but the errors heading is left out.
// Cases with errors or reviews append their text to this.
const char* const EMPTY_LOG =
    "===== DUPLICATE GROUPS =====\n"
    "\n"
    "\n"
    "===== REVIEW GROUPS =====\n"
    "\n";

// Key and first field are both the kept path. Paths and order must agree with EXAMPLE_LOG, which
// numbers the groups 1 and 2 in this order.
OrderedMap<DuplicateGroup> example_duplicates() {
    return {{"/photos/IMG_0001.jpg",
             {"/photos/IMG_0001.jpg", {"/photos/Backup/IMG_0001.jpg", "/photos/Backup/IMG_0001 copy.jpg"}}},
            {"/photos/Phone/clip.mp4", {"/photos/Phone/clip.mp4", {"/photos/Old/clip.mp4"}}}};
}

struct LogCase {
    // Also the log's file name, so it must not contain a slash.
    std::string label;
    OrderedMap<DuplicateGroup> duplicates;
    OrderedMap<ReviewGroup> reviews;
    std::vector<std::string> errors;
    std::string expected;
};

TEST_F(ActionLogTest, WholeFileMatchesTheLayout) {
    // A lone \xe9 followed by a dot is not valid UTF-8. "/photos/" is 8 bytes long, so substr(8)
    // below gives the bare file name with the same raw byte.
    const std::string not_utf8 = "/photos/caf\xe9.jpg";
    const LogCase cases[] = {
        {"example",
         example_duplicates(),
         {{"/photos/beach.png", {"/photos/beach.png", {"/photos/Edited/beach.png"}}}},
         {"[ERROR] /photos/broken.jpg: image data is damaged"},
         EXAMPLE_LOG},
        {"nothing at all", {}, {}, {}, EMPTY_LOG},
        {"errors only",
         {},
         {},
         {"[ERROR] /a.jpg: one", "[ERROR] /b.jpg: two"},
         std::string(EMPTY_LOG) + "\n===== ERRORS =====\n\n[ERROR] /a.jpg: one\n[ERROR] /b.jpg: two\n"},
        {"duplicates only, three moved, raw bytes",
         {{not_utf8, {not_utf8, {"/x/1.jpg", "/x/2.jpg", "/x/" + not_utf8.substr(8)}}}},
         {},
         {},
         "===== DUPLICATE GROUPS =====\n\n--- GROUP 1 ---\nKept:\n" + not_utf8 +
             "\nMoved:\n- /x/1.jpg\n- /x/2.jpg\n- /x/caf\xe9.jpg\n\n\n===== REVIEW GROUPS =====\n\n"},
        {"reviews only, numbering from 1",
         {},
         {{"/r1.png", {"/r1.png", {"/c1.png"}}}, {"/r2.png", {"/r2.png", {"/c2.png", "/c3.png"}}}},
         {},
         std::string(EMPTY_LOG) + "--- GROUP 1 ---\nReference:\n/r1.png\nCandidates:\n- /c1.png\n\n"
                                  "--- GROUP 2 ---\nReference:\n/r2.png\nCandidates:\n- /c2.png\n- /c3.png\n\n"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string log = path(c.label + ".txt");
        write_logs(c.duplicates, c.reviews, c.errors, log);
        EXPECT_EQ(read_file(log), c.expected);
    }
}

TEST_F(ActionLogTest, SecondWriteReplacesTheFirst) {
    std::string log = path("log_20240101_120000.txt");
    // This log is the longer one, so a second write that did not cut the file first would leave
    // its tail behind.
    write_logs(example_duplicates(), {}, {"[ERROR] /long/enough/to/outlast/the/second/log.jpg: x"}, log);
    write_logs({}, {}, {}, log);
    EXPECT_EQ(read_file(log), EMPTY_LOG);
}

TEST_F(ActionLogTest, UnopenableLogThrowsAndMakesNoFile) {
    fs::create_directory(path("a folder"));
    // One path lacks its parent folder, the other is itself a folder.
    const std::string cases[] = {path("no such folder/log.txt"), path("a folder")};
    for (const std::string& log : cases) {
        SCOPED_TRACE(log);
        try {
            write_logs(example_duplicates(), {}, {}, log);
            // Reached only if write_logs returns normally. An exception of another type passes the
            // catch and fails the test as well.
            ADD_FAILURE() << "expected an error";
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(log), std::string::npos) << error.what();
        }
    }
    // The failed attempts must not create the missing parent or leave anything in the existing
    // folder.
    EXPECT_FALSE(fs::exists(path("no such folder")));
    EXPECT_TRUE(fs::is_empty(path("a folder")));
}

// /dev/full accepts the open and refuses every write, as a full disk does.
TEST_F(ActionLogTest, FullDiskThrows) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/full on this machine";
    }
    // A log this short can fit whole in a stream's buffer, so the refusal may come only at the
    // flush or close. It must still reach the caller.
    EXPECT_THROW(write_logs(example_duplicates(), {}, {}, "/dev/full"), std::system_error);
}

}  // namespace
}  // namespace pairwick::test
