// The headless scan tool, run as a real process on generated folders, and its report and option parts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>
#include <vips/vips8>

#include "cli_options.h"
#include "fingerprints/fingerprint_store.h"
#include "moves/sys_calls.h"
#include "progress_bar.h"
#include "scan_actions.h"
#include "scan_report.h"
#include "scan_summary.h"
#include "stop_signals.h"
#include "test_support.h"
#include "tool_texts.h"

// Runs the scan program as a child process on generated folders and checks its exit status, its
// two output streams, its JSON report and the files left on disk; other tests call the tool's
// option, progress, summary, report and move functions in this process. A child-process test fills
// a tree under the temporary root, start_tool sends the child's streams to files in out/, and
// finish_tool waits and reads them into a ToolRun. Runs under one name share those files, so
// finish one before starting the next. Children inherit this process's environment through
// environ, so variables must be set before the start.
extern char** environ;

namespace pairwick::test {
namespace {

using nlohmann::json;
using scan_tool::CliRequest;

// What one run left behind. A status of -1 means the tool could not be started; a run ended by a
// signal has 128 plus the signal's number, as a shell reports it. An ordinary exit with 130 would
// look the same as SIGINT in status, so signal is what tells the two apart.
struct ToolRun {
    int status = -1;
    int signal = 0;  // the signal that ended the tool, if one did
    std::string out;
    std::string err;
};

// Test fixture that knows where the program is and keeps captured output in root/out. Tests build
// what they scan in other folders, mostly root/tree, so that reports and streams are not among the
// files found.
class ScanToolTest : public TempDirTest {
protected:
    // The base SetUp runs first because root is used below. The ASSERT must come before the
    // assignment: building a std::string from a null pointer is undefined, and a fatal failure in
    // SetUp makes GoogleTest skip the test's body.
    void SetUp() override {
        TempDirTest::SetUp();
        const char* program = std::getenv("PAIRWICK_SCAN");
        ASSERT_NE(program, nullptr) << "PAIRWICK_SCAN must name the pairwick-scan program (ctest sets it)";
        tool = program;
        // Captured output lives outside the scanned tree, so the tool never counts it.
        fs::create_directories(root / "out");
    }

    // Starts the tool with stdin empty and stdout/stderr in files named after `name`, so that neither
    // pipe can fill up and several runs can go at once.
    pid_t start_tool(const std::vector<std::string>& args, const std::string& name = "std") const {
        // The name is glued directly to the ending: the default "std" gives out/stdout.txt and
        // out/stderr.txt, while "first" gives out/firstout.txt and out/firsterr.txt. finish_tool
        // builds the same paths, and the signal test reads out/stderr.txt by its full name while
        // the tool is still running.
        const std::string out_file = path("out/" + name + "out.txt");
        const std::string err_file = path("out/" + name + "err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // O_TRUNC matters because tests run the tool repeatedly under one name: a short output
        // written over a longer one would otherwise keep the old text's tail. The 0644 mode counts
        // only when the file is created.
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn wants an array of non-const char pointers, hence the casts; it does not
        // write to the strings. The pointers borrow from tool and args, which outlive the call. By
        // convention the first entry is the program itself.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // The null pointer marks the end of the argument list; without it the call would read on
        // past the vector.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself, and 0 on success. It takes the path as
        // given, without searching PATH, and the child starts in the current folder of this
        // process, which the test of typed folders relies on.
        int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns a pid. The failure is passed on as -1, which
        // finish_tool turns into an empty ToolRun with status -1.
        EXPECT_EQ(spawned, 0) << "cannot start " << tool;
        return spawned == 0 ? pid : -1;
    }

    // Waits for the child and collects its result. The name must be the one given to start_tool,
    // or another run's output is read. Call it once for a pid, since waiting reaps the child and
    // the number may then be used again.
    ToolRun finish_tool(pid_t pid, const std::string& name = "std") const {
        ToolRun run;
        if (pid < 0) {
            return run;
        }
        int wait_status = 0;
        // A signal handled by this process can interrupt waitpid before the child has ended; only
        // that error is retried. Another error leaves wait_status at 0, which reads as a normal
        // exit with status 0.
        while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
        // WEXITSTATUS has a meaning only after WIFEXITED, so the two cases are kept apart. A tool
        // ended by SIGTERM, signal 15, gives 128 + 15 = 143.
        run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
        // Read after the wait, when the child can write no more, so the texts are whole. They are
        // copied into the result, and a later run under the same name does not change them.
        run.out = read_file(path("out/" + name + "out.txt"));
        run.err = read_file(path("out/" + name + "err.txt"));
        return run;
    }

    // Starts and finishes under the default name, so calls must follow one another. Tests that
    // need two tools at once use start_tool and finish_tool with names of their own.
    ToolRun run_tool(const std::vector<std::string>& args) const { return finish_tool(start_tool(args)); }

    // Two byte-identical copies of one picture, one different picture and a text file.
    void make_tree() const {
        // The tree holds four files: three pictures, which make one duplicate group of two and one
        // picture apart, and the text file, which counts among the others. Creating sub creates
        // tree as well.
        fs::create_directories(root / "tree" / "sub");
        write_image(path("tree/a.jpg"), {.seed = 1});
        // The copy is made after a.jpg is written and from its bytes, so both its content and its
        // size match. The later time set below makes the copy the newer one.
        fs::copy_file(path("tree/a.jpg"), path("tree/sub/a_copy.jpg"));
        // The file system's clock is coarse: written in one tick, the two would tie, and a tie keeps
        // whichever was read first, which differs from scan to scan.
        fs::last_write_time(path("tree/sub/a_copy.jpg"),
                            fs::last_write_time(path("tree/a.jpg")) + std::chrono::minutes(1));
        // Another seed gives another picture, so b.png joins neither the duplicates nor the review
        // list that the tests expect.
        write_image(path("tree/b.png"), {.seed = 2});
        write_file("tree/notes.txt", "not a picture\n");
    }

    std::string tool;
};

// Compares a list without regard to order; duplicates in the list collapse too. The entries must
// be plain strings: a name that is not UTF-8 is reported as an object, and the conversion would
// throw on it.
std::set<std::string> as_set(const json& list) {
    return list.get<std::set<std::string>>();
}

// A report with every list in sorted order and no duration: what two scans of one tree on several
// threads, which finish files in different orders, must agree on when no keeper depends on that order.
json canonical(json report) {
    // nlohmann's json values have an ordering of their own, so one helper sorts lists of strings,
    // of pairs and of whole group objects.
    auto sort_list = [](json& list) { std::sort(list.begin(), list.end()); };
    // The time a scan took differs between runs of the same tree, so it is dropped before
    // comparing.
    report.erase("duration");
    sort_list(report["duplicates"]);
    sort_list(report["review"]);
    for (auto& [kind, paths] : report["inventory"].items()) {
        sort_list(paths);
    }
    for (json& group : report["dup_groups"]) {
        sort_list(group["moved"]);
    }
    for (json& group : report["review_groups"]) {
        sort_list(group["candidates"]);
    }
    // The groups are sorted last, after the lists inside them. Objects are ordered by their
    // content, so with the inner lists still unsorted, two equal groups could land in different
    // places.
    sort_list(report["dup_groups"]);
    sort_list(report["review_groups"]);
    return report;
}

// Sets an environment variable for the tools a test starts, and puts it back afterwards.
class ScopedEnvironment {
public:
    // Remembers the old value as a copy before setting the new one, because the pointer getenv
    // returns need not survive a setenv. The change holds for the whole process, so tools started
    // while the object lives inherit it.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Tells a variable that was unset from one that was set to an empty text: the first is removed
    // again, the second gets its empty value back.
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly after something else had changed
    // it, so copying is ruled out.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object; the callers here
    // pass string literals.
    const char* name_;
    // No value means that the variable was not set before.
    std::optional<std::string> old_;
};

TEST_F(ScanToolTest, ReportsEveryFieldOfACompleteScanAndMovesNothing) {
    make_tree();
    const std::string tree = path("tree");
    const std::string report_file = path("out/report.json");

    ToolRun run = run_tool({"--json", report_file, tree});

    ASSERT_EQ(run.status, 0) << run.err;
    json report = json::parse(read_file(report_file));
    std::set<std::string> keys;
    for (const auto& item : report.items()) {
        keys.insert(item.key());
    }
    // The sets must be equal, so a field that is added to the report fails here just as a missing
    // one does, and this list has to change along with the report.
    EXPECT_EQ(keys, (std::set<std::string>{"schema",
                                           "duplicates",
                                           "review",
                                           "inventory",
                                           "true_total",
                                           "dup_groups",
                                           "review_groups",
                                           "errors",
                                           "dup_folder",
                                           "review_folder",
                                           "duration",
                                           "skipped_log",
                                           "aborted",
                                           "empty",
                                           "recoverable_size",
                                           "recoverable_bytes",
                                           "review_pairs",
                                           "files",
                                           "resized",
                                           "similar_videos",
                                           "protected_folders",
                                           "ending"}));
    EXPECT_EQ(report["schema"], 1);
    EXPECT_EQ(report["ending"], "complete");
    EXPECT_EQ(report["resized"], false);
    EXPECT_EQ(report["similar_videos"], false);
    // Either of the two files may be the one kept: the checks below ask that the one duplicate is
    // one of the pair, and that the master and the moved file together are exactly the pair.
    const std::set<std::string> copies{path("tree/a.jpg"), path("tree/sub/a_copy.jpg")};
    ASSERT_EQ(report["duplicates"].size(), 1u);
    EXPECT_TRUE(copies.contains(report["duplicates"][0].get<std::string>()));
    ASSERT_EQ(report["dup_groups"].size(), 1u);
    const json& group = report["dup_groups"][0];
    EXPECT_EQ((std::set<std::string>{group["master"].get<std::string>(), group["moved"].at(0).get<std::string>()}),
              copies);
    // Nothing displaced this group's master, so the file finally kept is the master itself. The
    // hand-made report further down shows the two differing.
    EXPECT_EQ(group["kept"], group["master"]);
    // One entry for the one moved file: byte-identical pictures have equal fingerprints, so both
    // distances are 0.
    EXPECT_EQ(group["distances"], json::parse(R"([{"p": 0, "d": 0}])"));
    // One copy of two can go, so the space to win back is the size of a single file. Both copies
    // have that size, so it does not matter here which one stays.
    const auto copy_size = static_cast<std::int64_t>(fs::file_size(path("tree/a.jpg")));
    EXPECT_EQ(report["recoverable_bytes"], copy_size);
    // Of the four files found, only the two in the group are listed here; b.png and notes.txt
    // appear in the inventory alone.
    ASSERT_EQ(report["files"].size(), 2u);
    EXPECT_EQ(report["files"][0]["path"], path("tree/a.jpg"));
    EXPECT_EQ(report["files"][0]["size"], copy_size);
    EXPECT_EQ(report["files"][0]["pixels"], 320 * 240);
    EXPECT_EQ(report["review"], json::array());
    EXPECT_EQ(report["review_pairs"], json::array());
    // Counts the whole tree: a.jpg, sub/a_copy.jpg, b.png and notes.txt, the last though it is not
    // compared with anything.
    EXPECT_EQ(report["true_total"], 4);
    EXPECT_EQ(report["empty"], false);
    EXPECT_EQ(report["aborted"], false);
    EXPECT_EQ(report["errors"], json::array());
    EXPECT_EQ(report["recoverable_size"],
              format_size(static_cast<std::int64_t>(fs::file_size(path("tree/a.jpg")))));
    EXPECT_EQ(report["dup_folder"], path("tree/Duplicates"));
    EXPECT_EQ(report["review_folder"], path("tree/For Review"));
    const json& inventory = report["inventory"];
    EXPECT_EQ(as_set(inventory["images"]),
              (std::set<std::string>{path("tree/a.jpg"), path("tree/sub/a_copy.jpg"), path("tree/b.png")}));
    EXPECT_EQ(inventory["videos"], json::array());
    EXPECT_EQ(inventory["audio"], json::array());
    EXPECT_EQ(inventory["others"], json::array({path("tree/notes.txt")}));
    // A scan that only reads writes nothing into the scanned folder, not even the skipped-files log.
    EXPECT_TRUE(report["skipped_log"].is_null());

    // A report and nothing else: no files moved, no folders made, no temporary report left.
    for (const char* file : {"tree/a.jpg", "tree/sub/a_copy.jpg", "tree/b.png", "tree/notes.txt"}) {
        EXPECT_TRUE(fs::exists(path(file))) << file;
    }
    // Compares all the names in the folder, so a stray log or a leftover file would show up as
    // well as a missing one.
    EXPECT_EQ(names_in(root / "tree"), (std::vector<std::string>{"a.jpg", "b.png", "notes.txt", "sub"}));
    EXPECT_FALSE(fs::exists(path("tree/Duplicates")));
    EXPECT_FALSE(fs::exists(path("tree/For Review")));
    for (const auto& entry : fs::directory_iterator(root / "out")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    EXPECT_NE(run.out.find("Duplicates: 1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"true_total\""), std::string::npos) << "the report belongs in its file only";
    EXPECT_EQ(run.err.find("Scanning:"), std::string::npos) << "no progress bar when stderr is not a terminal";

    // One that acts writes it, beside its action log; the short options are the long ones.
    const ToolRun moved = run_tool({"-n", "-l", "-j", path("out/dry.json"), "-r", tree});
    // The run puts -n, -l, -j and -r on one command line and then looks for one effect of each: an
    // unchanged tree, a "kept" line, a parsable report, and resized set to true.
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("  kept  "), std::string::npos) << moved.out;
    EXPECT_TRUE(json::parse(read_file(path("out/dry.json")))["resized"].get<bool>());
    EXPECT_EQ(names_in(root / "tree"), (std::vector<std::string>{"a.jpg", "b.png", "notes.txt", "sub"}))
        << "a dry run writes nothing either";
    const ToolRun acted = run_tool({"--move-duplicates", "-j", path("out/acted.json"), tree});
    ASSERT_EQ(acted.status, 0) << acted.err;
    const json acted_report = json::parse(read_file(path("out/acted.json")));
    // Must hold before the next line, where get would throw on the null that a scan without a log
    // reports.
    ASSERT_TRUE(acted_report["skipped_log"].is_string());
    EXPECT_TRUE(fs::exists(acted_report["skipped_log"].get<std::string>()));
}

TEST_F(ScanToolTest, KeepsFingerprintsInTheCacheFolderUnlessToldNot) {
    make_tree();
    fs::remove(path("tree/notes.txt"));  // its skipped-files log would be counted by the second scan
    // The folder does not exist yet. It is set for both runs, so the first one shows that
    // --no-cache is what keeps the store from being made, and the second that the variable decides
    // where it goes.
    const ScopedEnvironment cache("XDG_CACHE_HOME", path("cache"));

    ToolRun fresh = run_tool({"--no-cache", "--json", path("out/fresh.json"), path("tree")});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists(path("cache"))) << "--no-cache neither reads nor makes the store";

    ToolRun cached = run_tool({"--json", path("out/cached.json"), path("tree")});
    ASSERT_EQ(cached.status, 0) << cached.err;
    EXPECT_TRUE(fs::is_regular_file(path("cache/pairwick/fingerprints.sqlite")));
    // The scan that used the store must reach the same findings as the one that worked without it,
    // apart from order and duration.
    EXPECT_EQ(canonical(json::parse(read_file(path("out/cached.json")))),
              canonical(json::parse(read_file(path("out/fresh.json")))));
    EXPECT_EQ((cached.out + cached.err).find("Fingerprint store"), std::string::npos) << cached.out << cached.err;
}

TEST_F(ScanToolTest, AStoreThatCannotBeUsedIsToldOnceAndChangesNothing) {
    make_tree();
    fs::remove(path("tree/notes.txt"));
    // No folder can be made below a regular file, so opening the store fails, while a.jpg stays an
    // ordinary picture of the scan.
    const ScopedEnvironment cache("XDG_CACHE_HOME", path("tree/a.jpg"));  // a file, not a folder

    ToolRun fresh = run_tool({"--no-cache", "--json", path("out/fresh.json"), path("tree")});
    ToolRun cached = run_tool({"--json", path("out/cached.json"), path("tree")});

    ASSERT_EQ(cached.status, 0) << cached.err;
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the message. The same form is used throughout these tests.
    EXPECT_EQ(cached.err.rfind("pairwick-scan: Fingerprint store ", 0), 0U) << cached.err;
    // Searches again from one character past the first hit. Without a first hit, npos + 1 wraps to
    // 0 and this check would pass, so the check above is what proves that the message is there.
    EXPECT_EQ(cached.err.find("Fingerprint store ", 1 + cached.err.find("Fingerprint store ")), std::string::npos)
        << "told more than once: " << cached.err;
    EXPECT_EQ(canonical(json::parse(read_file(path("out/cached.json")))),
              canonical(json::parse(read_file(path("out/fresh.json")))));
}

TEST_F(ScanToolTest, TwoScansAtOnceShareTheStore) {
    fs::create_directories(root / "tree" / "copies");
    // Forty different pictures, with a copy for seeds 4, 8 and so on to 40, give ten duplicate
    // groups. The copies are set one hour earlier than their originals, so no pair ties on time
    // and the keeper does not depend on reading order.
    for (int seed = 1; seed <= 40; ++seed) {
        const std::string name = "tree/p" + std::to_string(seed) + ".jpg";
        write_image(path(name), {.seed = seed});
        if (seed % 4 == 0) {
            const std::string copy = "tree/copies/p" + std::to_string(seed) + ".jpg";
            fs::copy_file(path(name), path(copy));
            fs::last_write_time(path(copy), fs::last_write_time(path(name)) - std::chrono::hours(1));
        }
    }
    // Taken after the last file is written, so the wait below is long enough for the newest one
    // too. The steady clock is not moved by changes to the system's time.
    const auto written = std::chrono::steady_clock::now();
    const ScopedEnvironment cache("XDG_CACHE_HOME", path("cache"));
    // The reference comes from a scan without the store, so nothing that the store does can have
    // shaped the expected report.
    ToolRun alone = run_tool({"--no-cache", "--json", path("out/alone.json"), path("tree")});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const json expected = canonical(json::parse(read_file(path("out/alone.json"))));
    // Guards the comparisons that follow: were nothing found, empty reports would agree with one
    // another and prove little.
    ASSERT_EQ(expected["duplicates"].size(), 10U);
    // The program goes by the system's clock: files younger than RACY_SECONDS are not stored, and both
    // scans must have records to write.
    std::this_thread::sleep_until(written + std::chrono::seconds(RACY_SECONDS) + std::chrono::milliseconds(200));

    // Both tools are started before either is waited for, so that they can overlap. Each has its
    // own name and report, so they share the tree and the store but no output file.
    const pid_t first = start_tool({"--json", path("out/first.json"), path("tree")}, "first");
    const pid_t second = start_tool({"--json", path("out/second.json"), path("tree")}, "second");
    for (const auto& [pid, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
        ToolRun run = finish_tool(pid, name);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ((run.out + run.err).find("Fingerprint store"), std::string::npos) << name << ": " << run.err;
        EXPECT_EQ(canonical(json::parse(read_file(path(std::string("out/") + name + ".json")))), expected) << name;
    }
    // A third scan, after both have ended, reads whatever records the two left behind and must
    // still find the same.
    ToolRun after = run_tool({"--json", path("out/after.json"), path("tree")});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(canonical(json::parse(read_file(path("out/after.json")))), expected);
}

// A misspelt folder must not pass for an empty one: refused before anything is scanned or written.
TEST_F(ScanToolTest, FolderThatIsMissingOrNoFolderIsAUsageError) {
    write_file("a file.jpg", "not a folder");
    const std::string report_file = path("out/report.json");
    // Three ways to fail: a path that does not exist, a path that is a file, and a path that goes
    // through a file. The first and last carry the system's own wording.
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {path("no-such-folder"), "No such file or directory"},
        {path("a file.jpg"), "not a folder"},
        {path("a file.jpg/below"), "Not a directory"},
    };
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(c.folder + (move ? " with --move-duplicates" : ""));
            std::vector<std::string> args{"--json", report_file};
            if (move) {
                args.push_back("--move-duplicates");
            }
            args.push_back(c.folder);
            ToolRun run = run_tool(args);
            // Status 2 marks a command that was refused, apart from 1, which the tests below
            // expect when the run itself fails.
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err.rfind("pairwick-scan: cannot scan '" + c.folder + "': " + c.reason, 0), 0u)
                << run.err;
            EXPECT_EQ(run.out, "");
            // The report's folder exists and could be written to, so a missing report shows that
            // the refusal came first.
            EXPECT_FALSE(fs::exists(report_file));
        }
    }
}

// Names that differ only in bytes that are not UTF-8 stay apart in the report and come back exactly.
TEST_F(ScanToolTest, NamesThatAreNotUtf8AreRecoverableByteForByte) {
    fs::create_directories(root / "tree");
    write_image(path("tree/a.jpg"), {.seed = 3});
    // The first two names have bytes that are not UTF-8 and differ in nothing else. If both were
    // written with replacement characters they would become one name, and the set below would hold
    // three entries instead of four. The third name is valid UTF-8.
    const std::vector<std::string> odd_names{path("tree/bad\xff\xfe.jpg"), path("tree/bad\xfd\xfc.jpg"),
                                             path("tree/caf\xc3\xa9.jpg")};
    for (const std::string& name : odd_names) {
        fs::copy_file(path("tree/a.jpg"), name);
    }
    const std::string report_file = path("out/report.json");

    ToolRun run = run_tool({"--json", report_file, path("tree")});

    ASSERT_EQ(run.status, 0) << run.err;
    // The parser rejects invalid UTF-8, so parsing at all shows the report is valid JSON.
    json report = json::parse(read_file(report_file));
    std::set<std::string> images;
    for (const json& entry : report["inventory"]["images"]) {
        // Entries come in two forms, a plain string or an object that also carries the bytes in
        // hex; text_from_json gives the original bytes back from either.
        images.insert(scan_tool::text_from_json(entry));
    }
    EXPECT_EQ(images, (std::set<std::string>{path("tree/a.jpg"), odd_names[0], odd_names[1], odd_names[2]}));
    const json& listed = report["inventory"]["images"];
    EXPECT_NE(std::find(listed.begin(), listed.end(), json(path("tree/caf\xc3\xa9.jpg"))), listed.end())
        << "a UTF-8 name stays a plain string";
}

TEST_F(ScanToolTest, UnwritableReportFailsWithoutScanning) {
    make_tree();

    ToolRun run = run_tool({"--json", path("no-such-folder/report.json"), path("tree")});

    EXPECT_EQ(run.status, 1);
    // Checks only the program's name at the start, since the rest of the message is not fixed
    // here.
    EXPECT_EQ(run.err.rfind("pairwick-scan: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(path("no-such-folder")));
}

TEST_F(ScanToolTest, AReportNamedAsAPipeIsWrittenIntoNotReplaced) {
    // A pipe (or /dev/stdout, or /dev/null) given as the report is written into: renaming a new file
    // over it would put a plain file where the pipe or the device was.
    make_tree();
    const std::string pipe = path("report.fifo");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    // The reader needs its own thread: opening a pipe for reading waits for a writer, and opening
    // it for writing waits for a reader, so a single thread would block before the tool was
    // started.
    std::thread reader([&] { received = read_file(pipe); });
    ToolRun run = run_tool({"--json", pipe, path("tree")});
    // A tool that never opened the pipe would leave the reader waiting for a writer for ever: one more
    // writer, opened and closed, lets it see the end, and the test fails instead of hanging.
    if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
        ::close(writer);
    }
    // Joined before the first ASSERT, which returns from the test on failure: destroying a
    // std::thread that is still joinable ends the whole test program. The join also makes it sound
    // to read what the thread stored in received.
    reader.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(received)["schema"], 1);
    struct stat info {};
    // lstat looks at the name itself, and the type check then shows that the pipe still stands
    // there, not a plain file put in its place.
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ScanToolTest, MovesKeepTheLinkedPhotoAndWriteTheActionLog) {
    // A photo, a symbolic link to it and a byte copy: the link must never be kept over its target.
    fs::create_directories(root / "tree");
    write_image(path("tree/photo.jpg"), {.seed = 3});
    fs::copy_file(path("tree/photo.jpg"), path("tree/copy.jpg"));
    // File times are coarse: without this the two could tie, and a tie keeps whichever was read first.
    fs::last_write_time(path("tree/copy.jpg"),
                        fs::last_write_time(path("tree/photo.jpg")) + std::chrono::minutes(1));
    fs::create_symlink(root / "tree" / "photo.jpg", root / "tree" / "link.jpg");

    ToolRun run = run_tool({"--move-duplicates", "--move-review", path("tree")});

    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // is_symlink looks at the link and exists follows it to the photo. Both are needed: a link
    // whose target had been moved away would still pass the first.
    EXPECT_TRUE(fs::is_symlink(path("tree/link.jpg")));
    EXPECT_TRUE(fs::exists(path("tree/link.jpg"))) << "the link's target was moved away";
    EXPECT_FALSE(fs::exists(path("tree/copy.jpg")));
    EXPECT_TRUE(fs::exists(path("tree/Duplicates/Images/copy.jpg")));
    // The folder is there although no file was found for review, as the empty review section of
    // the log below shows.
    EXPECT_TRUE(fs::is_directory(path("tree/For Review")));
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(root / "tree")) {
        if (std::regex_match(entry.path().filename().string(), std::regex(R"(log_\d{8}_\d{6}\.txt)"))) {
            logs.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(logs.size(), 1u) << run.out;
    // The groups as the window's log has them, why each copy went, then where each file went.
    const std::string log = read_file(logs[0]);
    // Compares the log's start in one piece, so the order of the sections and the blank lines
    // between them are fixed as well. The reason reads "newer" because the copy was set one minute
    // after the photo. What follows the listed move is left open.
    EXPECT_EQ(log.rfind("===== DUPLICATE GROUPS =====\n\n--- GROUP 1 ---\nKept:\n" + path("tree/photo.jpg") +
                            "\nMoved:\n- " + path("tree/copy.jpg") +
                            "\n\n\n===== REVIEW GROUPS =====\n\n\n===== WHY THE KEPT FILE IS KEPT =====\n\n--- "
                            "GROUP 1 ---\n- " +
                            path("tree/copy.jpg") + ": newer\n\n\n===== WHERE EACH FILE WENT =====\n\n" +
                            path("tree/copy.jpg") + " \u2192 " + path("tree/Duplicates/Images/copy.jpg") + "\n",
                        0),
              0U)
        << log;
}

// Returns names without their folder, in sorted order. The optional number covers a log whose
// plain name was already taken, as in a name ending in _1.txt. The pattern must match the whole
// name, so the undo_ files and other texts are left out.
std::vector<std::string> action_logs_in(const fs::path& folder) {
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (std::regex_match(entry.path().filename().string(), std::regex(R"(log_\d{8}_\d{6}(_\d+)?\.txt)"))) {
            logs.push_back(entry.path().filename().string());
        }
    }
    std::sort(logs.begin(), logs.end());
    return logs;
}

// Builds the name that a log started at this time would get: log_, eight digits for the day, an
// underscore, six for the time, then .txt. It uses local time, and the tool inherits the same zone
// settings. The stamp takes 15 characters and the end mark, well within the buffer.
std::string log_name_at(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return std::string("log_") + stamp + ".txt";
}

// Two runs in one second once shared a name and the second log replaced the first run's record.
// The moves as a user drives them from a shell: a planted link stops them, a dry run and --list say what
// would happen and touch nothing, and --undo puts every file back byte for byte.
TEST_F(ScanToolTest, LinkedDestinationDryRunListAndUndo) {
    fs::create_directories(root / "tree" / "2019");
    fs::create_directories(root / "outside");
    write_image(path("tree/photo.jpg"), {.seed = 3});
    fs::copy_file(path("tree/photo.jpg"), path("tree/2019/photo.jpg"));
    fs::last_write_time(path("tree/2019/photo.jpg"),
                        fs::last_write_time(path("tree/photo.jpg")) + std::chrono::minutes(1));
    const std::string copy_bytes = read_file(path("tree/2019/photo.jpg"));

    // Here Duplicates already exists as a link to a folder outside the tree. Following it would
    // carry files out of the scanned folder, which the check for an empty "outside" would show.
    fs::create_directory_symlink(root / "outside", root / "tree" / "Duplicates");
    ToolRun run = run_tool({"--move-duplicates", path("tree")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Duplicates is a symbolic link; nothing was moved into it"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    // Removes the link alone; fs::remove does not follow it to the folder behind it. The steps
    // below need the name to be free.
    fs::remove(root / "tree" / "Duplicates");

    run = run_tool({"--move-duplicates", "--dry-run", "--list", path("tree")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  kept  " + path("tree/photo.jpg") + " ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  copy  " + path("tree/2019/photo.jpg") + " ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("): newer\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("would move " + path("tree/2019/photo.jpg") + " \u2192 " +
                           path("tree/Duplicates/Images/photo.jpg") + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(path("tree/Duplicates")));

    run = run_tool({"--move-duplicates", path("tree")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string log;
    for (const auto& entry : fs::directory_iterator(root / "tree")) {
        // The newest log: the refused run above left one of its own, naming no move.
        if (entry.path().filename().string().starts_with("log_")) {
            // The largest path is the newest log: the folder is the same, and the stamp has a
            // fixed width with the largest unit first. Within one second a numbered log still
            // wins, since "_" sorts after "." and so log_X_1.txt comes after log_X.txt.
            log = std::max(log, entry.path().string());
        }
    }
    ASSERT_FALSE(log.empty()) << run.out;
    run = run_tool({"--undo", log});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Put back 1 file.\n"), std::string::npos) << run.out;
    // Compared as one truth value, so a failure prints the short message and not the bytes of two
    // pictures.
    EXPECT_TRUE(read_file(path("tree/2019/photo.jpg")) == copy_bytes) << "not put back byte for byte";
    EXPECT_FALSE(fs::exists(path("tree/Duplicates/Images/photo.jpg")));
}

// A folder given relative to the shell's folder: the log names every file in full, so that --undo,
// which trusts no folder a log leaves open, can put them back from anywhere.
// However the folder is typed (relative, or with the slash a shell's completion leaves), its moves
// and its trash can be undone, and its log names it one way.
TEST_F(ScanToolTest, MovesOfAFolderTypedAnyWayCanBeUndone) {
    fs::create_directories(root / "tree" / "2019");
    write_image(path("tree/photo.jpg"), {.seed = 3});
    fs::copy_file(path("tree/photo.jpg"), path("tree/2019/photo.jpg"));
    fs::last_write_time(path("tree/2019/photo.jpg"),
                        fs::last_write_time(path("tree/photo.jpg")) + std::chrono::minutes(1));
    // One folder in four spellings, the last with its full path. That one goes to the trash, so
    // undoing is tried for both kinds of action.
    const struct {
        std::string folder;
        std::string action;
    } cases[] = {
        {"tree", "--move-duplicates"},
        {"tree/", "--move-duplicates"},
        {"tree//", "--move-duplicates"},
        {path("tree") + "/", "--trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.action);
        // The current folder belongs to the whole process and is inherited by the tool, which is
        // how "tree" is found. It is put back before the first ASSERT, so a failure cannot leave
        // later tests running in another folder.
        const fs::path before = fs::current_path();
        fs::current_path(root);
        ToolRun run = run_tool({c.action, c.folder});
        fs::current_path(before);
        ASSERT_EQ(run.status, 0) << run.err;
        // Shows that the file really went away, since otherwise finding it after the undo would
        // prove nothing.
        ASSERT_FALSE(fs::exists(path("tree/2019/photo.jpg")));
        std::string log;
        for (const auto& entry : fs::directory_iterator(root / "tree")) {
            if (entry.path().filename().string().starts_with("log_")) {
                log = entry.path().string();
            }
        }
        ASSERT_FALSE(log.empty());
        // The line is the same for all four spellings: the full path without a slash at its end.
        EXPECT_NE(read_file(log).find("Folder: " + path("tree") + "\n"), std::string::npos) << read_file(log);
        run = run_tool({"--undo", log});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        EXPECT_NE(run.out.find("Put back 1 file.\n"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists(path("tree/2019/photo.jpg")));
        // The next spelling starts from the folder as it was.
        for (const auto& entry : fs::directory_iterator(root / "tree")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("log_") || name.starts_with("undo_")) {
                fs::remove(entry.path());
            }
        }
        // For the --trash turn there may be no such folder; remove_all then does nothing and
        // reports no error.
        fs::remove_all(path("tree/Duplicates"));
    }
}

TEST_F(ScanToolTest, EarlierLogsOfTheSameSecondAreNeverReplaced) {
    make_tree();
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> earlier;
    // Takes the names of this second and of the 29 after it. Whenever the tool makes its log
    // within that half minute, the plain name is already in use and it has to pick another.
    for (std::time_t second = now; second < now + 30; ++second) {
        earlier.push_back(write_file("tree/" + log_name_at(second), "an earlier run's record\n"));
    }

    ToolRun run = run_tool({"--move-duplicates", path("tree")});

    ASSERT_EQ(run.status, 0) << run.err << run.out;
    for (const std::string& log : earlier) {
        EXPECT_EQ(read_file(log), "an earlier run's record\n") << log;
    }
    std::vector<std::string> numbered;
    for (const std::string& name : action_logs_in(root / "tree")) {
        // The underscore is part of the search, so a plain name whose seconds end in 1 does not
        // count as numbered.
        if (name.find("_1.txt") != std::string::npos) {
            numbered.push_back(name);
        }
    }
    ASSERT_EQ(numbered.size(), 1u) << run.out;
    EXPECT_NE(run.out.find("Action log: " + path("tree/" + numbered[0])), std::string::npos) << run.out;
    EXPECT_EQ(read_file(path("tree/" + numbered[0])).rfind("===== DUPLICATE GROUPS =====\n", 0), 0u);
}

// The listing keeps one file a line whatever its name, and -0 gives each file as a record a script can
// split without doubt.
TEST_F(ScanToolTest, TheListingKeepsEveryNameApart) {
    // The added name holds a line break, and a bracket such as the listing itself puts after a
    // name. As a byte copy of a.jpg it joins the same group, which now has three files.
    make_tree();
    const std::string odd = path("tree/two\nlines (1).jpg");
    fs::copy_file(path("tree/a.jpg"), odd);
    const ToolRun lines = run_tool({"--list", path("tree")});
    ASSERT_EQ(lines.status, 0) << lines.err;
    // The odd name is expected in quotes, with its line break written as a backslash and an n, so
    // it stays on one line. The check after it shows that an ordinary name gets no quotes.
    EXPECT_NE(lines.out.find("\"" + path("tree/two\\nlines (1).jpg") + "\" ("), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find(" " + path("tree/a.jpg") + " ("), std::string::npos) << "plain names stay plain";

    const ToolRun records = run_tool({"-l", "-0", path("tree")});
    ASSERT_EQ(records.status, 0) << records.err;
    std::set<std::string> names;
    // Standard output holds the records alone; the summary goes to standard error.
    EXPECT_EQ(records.out.rfind("Group 1\t", 0), 0U) << records.out;
    EXPECT_NE(records.err.find("Duplicates: "), std::string::npos) << records.err;
    std::istringstream in(records.out);
    // Splits at the zero byte, the one character besides the slash that a file name cannot
    // contain, so a line break inside a name does not end the record.
    for (std::string record; std::getline(in, record, '\0');) {
        std::size_t at = 0;
        for (int field = 0; field < 5; ++field) {
            // Steps past one tab. When no tab is left, npos + 1 wraps to 0, which the ASSERT
            // catches. After five fields the rest of the record is the name, taken whole whatever
            // it contains.
            at = record.find('\t', at) + 1;
            ASSERT_NE(at, 0U) << record;
        }
        names.insert(record.substr(at));
    }
    EXPECT_EQ(names, (std::set<std::string>{path("tree/a.jpg"), path("tree/sub/a_copy.jpg"), odd}));
    // Asking for zero-ended records without the listing is refused as a usage error.
    EXPECT_EQ(run_tool({"-0", path("tree")}).status, 2);
}

// The progress line fits the terminal it is drawn on: the bar narrows, then goes, then the line is cut.
TEST(ProgressLine, FitsTheTerminal) {
    // A width of 0 gives the full bar of 30 cells, as a wide terminal does. At 40 columns, 16
    // characters stand before the bar and 6 after it, so 17 cells make a line of 39; at 28, 5
    // cells make 27. Filled cells and percentages are rounded down: 3 of 40 is 7.5 percent, shown
    // as 7, and 30 * 3 / 40 gives 2 filled cells.
    const struct {
        int width;
        const char* line;
    } cases[] = {
        {0, "Scanning: 3/40 [##----------------------------]   7%"},
        {80, "Scanning: 3/40 [##----------------------------]   7%"},
        {40, "Scanning: 3/40 [#----------------]   7%"},
        {28, "Scanning: 3/40 [-----]   7%"},
        {24, "Scanning: 3/40   7%"},
        {12, "Scanning: 3"},
    };
    for (const auto& c : cases) {
        const std::string line = scan_tool::progress_line(3, 40, -1, c.width);
        EXPECT_EQ(line, c.line) << c.width;
        if (c.width > 0) {
            // Strictly shorter than the terminal, so the last column stays free.
            EXPECT_LT(line.size(), static_cast<std::size_t>(c.width)) << c.width;
        }
    }
    // Here the third argument is 2 instead of -1, and the line begins with "Analyzing". A full
    // count fills the 15 cells that fit: 18 characters before them and 6 after make 39 again.
    EXPECT_EQ(scan_tool::progress_line(40, 40, 2, 40), "Analyzing: 40/40 [###############] 100%");
}

// Stopped by a signal, the tool winds down, says so, and then ends by that very signal, as a shell expects
// of a program the user stopped (so that a loop of scans ends too): 130 for SIGINT, 143 for SIGTERM.
TEST_F(ScanToolTest, AScanStoppedByASignalEndsByIt) {
    // The picture is made once, outside the tree, and then copied 300 times, which gives the tool
    // enough to read that a signal can reach it in the middle of a scan.
    test::write_photo_like(path("photo.jpg"), 1024, 768, 3);
    fs::create_directories(root / "tree");
    for (int i = 0; i < 300; ++i) {
        fs::copy_file(path("photo.jpg"), path("tree/" + std::to_string(i) + ".jpg"));
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The loop below waits for a line that is printed only with --verbose. With --no-cache the
        // SIGTERM turn cannot finish early on fingerprints kept by the SIGINT turn.
        const pid_t pid = start_tool({"--verbose", "--no-cache", path("tree")});
        // This check has to stop the test: kill with a pid of -1 would signal all the processes
        // that this user may signal.
        ASSERT_GT(pid, 0);
        // Once the fingerprints are being made, the stop is the tool's to handle.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Watches the tool's standard error while it runs. The deadline keeps a tool that never
        // prints the line from holding up the test; the checks after it then show what went wrong.
        while (read_file(path("out/stderr.txt")).find("Building cache") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::kill(pid, signal);
        const ToolRun run = finish_tool(pid);
        // Checks that the signal itself ended the process. A tool that caught the signal and
        // exited with 130 would have the status expected below, but signal would be 0.
        EXPECT_EQ(run.signal, signal) << run.err;
        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_NE(run.out.find("Scan stopped."), std::string::npos) << run.out;
    }
}

// A scan that could not read some files finishes, names each on standard error and says so in its
// exit status; standard output keeps the report alone.
TEST_F(ScanToolTest, FilesThatCouldNotBeReadAreNamedAndGiveTheirOwnStatus) {
    make_tree();
    // The file has a picture's ending and content that cannot be read as one, so the scan meets a
    // failure without stopping.
    write_file("tree/broken.jpg", "\xff\xd8\xff\xe0 not a picture");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{path("tree")}, {"--json", "-", path("tree")}}) {
        SCOPED_TRACE(args.front());
        const ToolRun run = run_tool(args);
        // A status of its own, so a script can tell a finished scan with unread files from a run
        // that failed (1) and from a refused command (2).
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("pairwick-scan: " + path("tree/broken.jpg") + ": "), std::string::npos) << run.err;
        if (args.front() == "--json") {
            EXPECT_TRUE(json::accept(run.out)) << run.out;
        }
    }
    // With the broken file gone the same tree gives 0, so the 3 came from that file alone.
    fs::remove(path("tree/broken.jpg"));
    EXPECT_EQ(run_tool({path("tree")}).status, 0);
}

// A report lost on a full disk is a failure, for every way of writing one to standard output.
TEST_F(ScanToolTest, AReportThatCannotBeWrittenFails) {
    make_tree();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list", path("tree")}, {"--json", "-", path("tree")}, {"--help"}}) {
        SCOPED_TRACE(args.front());
        // Spawned by hand, because start_tool sends standard output to a file, and here the
        // writing itself has to fail.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // /dev/full accepts being opened and then fails writes with "No space left on device".
        // Output that is buffered meets this error only when it is flushed, so the tool has to
        // check for it before it chooses its exit status.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, path("out/fullerr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The exit status can be read only when the process ended by itself; a tool killed by a
        // signal fails here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(read_file(path("out/fullerr.txt")).find("pairwick-scan: write error: No space left on device"),
                  std::string::npos)
            << read_file(path("out/fullerr.txt"));
    }
}

// The moves of the tool under SIGINT and SIGTERM raised at every system call of the run, twice each time:
// neither signal ends the process, the file in hand is finished or undone, and the log lists exactly
// what moved.
TEST_F(ScanToolTest, SignalsAtEveryStepOfTheMovesStopThemCleanly) {
    // Writes the files anew and builds a result that names them as duplicates of a.jpg. Each
    // duplicate holds 6000 times the first letter of its own name, so the checks below can tell a
    // whole file from a partial one and from one that was put under another's name.
    const auto make_result = [this] {
        PathList duplicates;
        for (const char* name : {"b.jpg", "c.mp4", "d.jpg"}) {
            duplicates.push_back(write_file(std::string("tree/sub/") + name, std::string(6000, name[0])));
        }
        ScanResult result = result_over(root / "tree", duplicates, {}, write_file("tree/a.jpg", "a"));
        result.recoverable_size = "18 KB";
        return result;
    };
    scan_tool::CliOptions options;
    options.folder = path("tree");
    options.move_duplicates = true;

    // The first pass runs without signals and only counts the system calls that pass through the
    // hook; the count then says how many places there are to interrupt.
    int calls_in_full_run = 0;
    {
        fs::create_directories(root / "tree");
        const ScanResult result = make_result();
        RecordingWorker worker;
        std::ostringstream out;
        int calls = 0;
        // The comma expression adds one and returns 0, the value that lets the call go ahead. The
        // hook lasts until the end of this block, so the loop below starts without it.
        sys::ScopedFaultHook count([&](sys::CallInfo&) { return ++calls, 0; });
        ASSERT_EQ(scan_tool::run_actions(options, result, worker._is_running, out),
                  scan_tool::ActionOutcome::done);
        calls_in_full_run = calls;
    }
    // Starts at 1 because the hook counts a call before comparing: step 1 hits the first call, and
    // the last step hits the last call of the undisturbed run.
    for (int step = 1; step <= calls_in_full_run; ++step) {
        SCOPED_TRACE("signals at call " + std::to_string(step));
        // A new tree for each step, so that files moved and logs written by the step before cannot
        // be counted again.
        fs::remove_all(root / "tree");
        fs::create_directories(root / "tree");
        const ScanResult result = make_result();
        RecordingWorker worker;
        // Declared after the worker it refers to, so it is destroyed first and does not outlive
        // it.
        scan_tool::StopOnSignals stop_on_signals(worker);
        stop_on_signals.stop_on_every_signal();
        std::ostringstream out;
        int calls = 0;
        scan_tool::ActionOutcome outcome{};
        {
            sys::ScopedFaultHook signals([&](sys::CallInfo&) {
                // The count equals the step once, so the signals come at a single call and the
                // calls after it run undisturbed, showing how the moves wind down. raise returns
                // after the handler has run, so the request to stop is already made when this call
                // goes ahead.
                if (++calls == step) {
                    std::raise(SIGINT);
                    std::raise(SIGTERM);
                    std::raise(SIGINT);
                }
                return 0;
            });
            outcome = scan_tool::run_actions(options, result, worker._is_running, out);
        }
        // Exactly one log is expected whether the moves were stopped or not. The hook's block has
        // ended by now, so these checks run without it.
        const std::vector<std::string> logs = action_logs_in(root / "tree");
        ASSERT_EQ(logs.size(), 1u) << out.str();
        const std::string log = read_file(path("tree/" + logs[0]));
        std::size_t moved = 0;
        for (const std::string& file : result.duplicates) {
            const std::string name = fs::path(file).filename().string();
            const fs::path folder = name.ends_with(".mp4") ? "Videos" : "Images";
            const std::string destination = (root / "tree" / "Duplicates" / folder / name).string();
            // The destination decides which state to expect. If it exists, it must be complete and
            // the source gone; if not, the source must still be whole. A file in both places, in
            // neither or cut short fails.
            if (fs::exists(destination)) {
                ++moved;
                EXPECT_FALSE(fs::exists(file)) << file;
                EXPECT_EQ(read_file(destination), std::string(6000, name[0]));
                if (outcome == scan_tool::ActionOutcome::stopped) {
                    EXPECT_NE(log.find("Moving: " + file + "\nTo: " + destination + "\n"), std::string::npos)
                        << log;
                }
            } else {
                EXPECT_EQ(read_file(file), std::string(6000, name[0]));
            }
        }
        if (outcome == scan_tool::ActionOutcome::stopped) {
            // The log writes "files" even for a count of one, while the message on standard output
            // says "1 file"; hence the two different texts here.
            EXPECT_NE(log.find("===== NOT FINISHED =====\n\n" + std::to_string(moved) + " files moved, then: "),
                      std::string::npos)
                << log;
            const std::string count = moved == 1 ? "1 file" : std::to_string(moved) + " files";
            EXPECT_NE(out.str().find("Moved " + count + " before the moves stopped."), std::string::npos)
                << out.str();
        } else {
            // Signals near the end can come too late to stop anything. The run must then have
            // moved all three files and written the usual log.
            EXPECT_EQ(moved, result.duplicates.size());
            EXPECT_EQ(log.rfind("===== DUPLICATE GROUPS =====\n", 0), 0u) << log;
        }
    }
}

// A file the trash refuses is said on standard error when standard output carries the JSON report, so
// the report stays the only thing there.
TEST_F(ScanToolTest, TrashFailuresStayOutOfAReportOnStandardOutput) {
    make_tree();
    // A trash whose records folder is a file: neither our trash nor GIO's can take anything.
    write_file("data/Trash/info", "not a folder");
    write_file("data/Trash/files", "not a folder");
    // Copied before the variable is changed, as the pointer may not survive setenv. The pointer
    // itself is used afterwards only to tell whether there was a value, so that an unset variable
    // is removed again and not left empty.
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before != nullptr ? before : "";
    ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
    ToolRun run = run_tool({"--json", "-", "--trash", path("tree")});
    if (before != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(json::accept(run.out)) << run.out;
    EXPECT_NE(run.err.find("Error deleting "), std::string::npos) << run.err;
    // A file that could not go to the trash must stay where it was, so both copies are still in
    // the tree.
    EXPECT_TRUE(fs::exists(path("tree/a.jpg")) && fs::exists(path("tree/sub/a_copy.jpg")));
}

TEST_F(ScanToolTest, TrashSendsTheFindingsToTheTrash) {
    make_tree();
    ToolRun run = run_tool({"--trash", path("tree")});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    // The two answers must differ: exactly one of the copies is left, whichever it is.
    EXPECT_NE(fs::exists(path("tree/a.jpg")), fs::exists(path("tree/sub/a_copy.jpg")));
    EXPECT_NE(run.out.find("Sent 1 file to the trash."), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(path("tree/Duplicates")));
}

// A script pipes the report: standard output holds the JSON alone, the summary goes to standard error.
TEST_F(ScanToolTest, AReportToStandardOutputLeavesItToTheJson) {
    make_tree();
    ToolRun run = run_tool({"--json", "-", path("tree")});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_TRUE(report.contains("duplicates")) << run.out;
    EXPECT_NE(run.err.find("Files found: "), std::string::npos) << run.err;
    // "-" stands for standard output and must not be taken as the name of a file.
    EXPECT_FALSE(fs::exists(path("-")));
}

TEST(ScanSummary, ReadsAsEnglish) {
    // A duration of 0 seconds falls back on the measured time, so 0.43 reads as "0.4 s"; from one
    // second on the whole number is used, and 2.7 with a duration of 2 reads as "2 s". The unit
    // "Bytes" becomes "bytes", while "KB" stays as it is.
    const struct {
        std::string size;
        std::int64_t duration;
        double elapsed;
        std::string size_line;
        std::string duration_line;
    } cases[] = {
        {"0 Bytes", 0, 0.43, "Recoverable size: 0 bytes\n", "Duration: 0.4 s\n"},
        {"512 Bytes", 2, 2.7, "Recoverable size: 512 bytes\n", "Duration: 2 s\n"},
        {"1.5 KB", 0, 0.0, "Recoverable size: 1.5 KB\n", "Duration: 0 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ScanResult result;
        result.recoverable_size = c.size;
        result.duration = c.duration;
        result.elapsed_seconds = c.elapsed;
        std::ostringstream out;
        scan_tool::print_summary(out, result);
        EXPECT_EQ(out.str().rfind("Files found: ", 0), 0U) << out.str();
        EXPECT_NE(out.str().find(c.size_line), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.duration_line), std::string::npos) << out.str();
    }
    EXPECT_EQ(scan_tool::tr_count(1, "%1 file", "%1 files"), "1 file");
    EXPECT_EQ(scan_tool::tr_count(0, "%1 file", "%1 files"), "0 files");
    EXPECT_EQ(scan_tool::tr_count(12345, "%1 file", "%1 files"), "12345 files");
    // The places are filled in one pass: the "%1" that comes in with the second value is not
    // filled again, and a percent sign without a number stays as it is.
    EXPECT_EQ(scan_tool::fill("%2 in %1, 100%", {"a", "b%1"}), "b%1 in a, 100%");
}

TEST_F(ScanToolTest, DiagnosticsGoToStandardErrorOnlyWhenVerbose) {
    make_tree();
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "quiet");
        std::vector<std::string> args{path("tree")};
        if (verbose) {
            args.insert(args.begin(), "--verbose");
        }
        ToolRun run = run_tool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Standard output holds the summary alone, from its first line.
        EXPECT_EQ(run.out.rfind("Files found: ", 0), 0U) << run.out;
        EXPECT_EQ(run.out.find("[DEBUG]"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Building cache"), std::string::npos) << run.out;
        for (const char* line : {"\nBuilding cache (threaded)...\n", "\nCache complete.\n",
                                 "[DEBUG] Total groups created: ", "[DEBUG] Processing group img_0 with 3 files\n",
                                 "[DEBUG] Recoverable Size: "}) {
            // One check for both turns: the line must be there with --verbose and absent without
            // it. The three files of the group are the pictures of the tree, b.png among them.
            EXPECT_EQ(run.err.find(line) != std::string::npos, verbose) << line << " in:\n" << run.err;
        }
    }
}

TEST_F(ScanToolTest, ActionsAfterAScanOfNothingSayWhyNothingHappened) {
    fs::create_directories(root / "tree");
    write_file("tree/notes.txt", "no pictures here");
    const struct {
        const char* option;
        const char* message;
    } cases[] = {
        {"--move-duplicates", "No files were moved: there were no pictures, videos or audio to compare.\n"},
        {"--trash", "Nothing was sent to the trash: there were no pictures, videos or audio to compare.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ToolRun run = run_tool({c.option, path("tree")});
        // Having nothing to compare is not a failure, so the status stays 0 and the message alone
        // explains why nothing happened.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("did not complete"), std::string::npos) << run.out;
    }
}

TEST_F(ScanToolTest, UsageErrorsExitWithStatusTwo) {
    const std::string tree = path("tree");
    // Covers a missing folder, an unknown option, a second folder, an unknown level, options
    // without their value or with an empty one, a value given to an option that takes none, and
    // two actions that exclude each other. The tree is not created, so these must be refused on
    // their wording alone.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"--bogus", tree},
        {tree, path("other")},
        {"--level", "extreme", tree},
        {"--level"},
        {tree, "--json"},
        {"--json=", tree},
        {"--version=2"},
        {"--trash", "--move-duplicates", tree},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("pairwick-scan: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ScanToolTest, HelpAndVersionExitWithStatusZero) {
    const struct {
        std::string option;
        std::regex expected_out;
    } cases[] = {
        {"--help", std::regex("Usage: pairwick-scan [\\s\\S]*")},
        {"--version", std::regex("pairwick-scan [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright [\\s\\S]*\nLicense "
                                 "GPL-3\\.0-or-later: [\\s\\S]*NO WARRANTY[\\s\\S]*\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ToolRun run = run_tool({c.option});
        EXPECT_EQ(run.status, 0);
        // regex_match has to cover the whole output. The patterns use [\s\S] where text may run
        // over several lines, because a dot does not match a line break.
        EXPECT_TRUE(std::regex_match(run.out, c.expected_out)) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// A user whose desktop speaks German reads the tool in German, counts in German words; what scripts
// read (the listing, the JSON report) and the exit status stay the same in every language.
TEST_F(ScanToolTest, SpeaksTheUsersLanguageButScriptsReadTheSame) {
    make_tree();
    const std::string tree = path("tree");
    // Both runs write to the same report file, which is why the English report is read before the
    // German run starts.
    const std::vector<std::string> args{"-n", "--move-duplicates", "-l", "--json", path("out/report.json"), tree};
    const ToolRun english = run_tool(args);
    const std::string english_report = read_file(path("out/report.json"));
    ::setenv("LANGUAGE", "de", 1);
    const ToolRun german = run_tool(args);
    const std::string german_report = read_file(path("out/report.json"));
    const ToolRun usage = run_tool({"--bogus"});
    ::unsetenv("LANGUAGE");

    EXPECT_EQ(english.status, german.status);
    EXPECT_NE(english.out.find("Duplicates: 1\n"), std::string::npos) << english.out;
    EXPECT_NE(english.out.find("Dry run: nothing was moved and no log was written.\n"), std::string::npos);
    EXPECT_NE(german.out.find("Duplikate: 1\n"), std::string::npos) << german.out;
    EXPECT_NE(german.out.find("Probelauf: Es wurde nichts verschoben und kein Protokoll geschrieben.\n"),
              std::string::npos)
        << german.out;
    // The listing's records, from its first group to the dry run's lines, are the same bytes.
    const auto listing = [](const std::string& out, const std::string& after) {
        // Takes the text from the first group up to the words that begin the dry run's lines,
        // which differ by language and are therefore passed in. Without a first group the result
        // is empty, and the check against an empty text below keeps two missing listings from
        // counting as equal.
        const std::size_t start = out.find("Group 1\n");
        return start == std::string::npos ? std::string() : out.substr(start, out.find(after, start) - start);
    };
    EXPECT_NE(listing(english.out, "would move"), "");
    EXPECT_EQ(listing(english.out, "would move"), listing(german.out, "w\u00FCrde"));
    json english_json = json::parse(english_report);
    json german_json = json::parse(german_report);
    // The two scans may take different times; the other fields are compared as they stand,
    // language or not.
    english_json.erase("duration");
    german_json.erase("duration");
    EXPECT_EQ(english_json, german_json);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err,
              "pairwick-scan: unbekannte Option '--bogus'\n\u201Epairwick-scan --help\u201C liefert weitere "
              "Informationen.\n");
}

TEST(ScanToolOptions, LevelsGiveTheEngineThresholds) {
    // Without --level the threshold is 2, the same as for balanced. The rows also show that the
    // level may follow the folder, may be joined with an equals sign, and is not disturbed by
    // other options.
    const struct {
        std::vector<std::string> args;
        int threshold;
    } cases[] = {
        {{"dir"}, 2},
        {{"--level", "strict", "dir"}, 0},
        {{"--level", "balanced", "dir"}, 2},
        {{"--level=similar", "dir"}, 5},
        {{"dir", "--level", "broad"}, 10},
        {{"--no-cache", "dir"}, 2},
        {{"--resized", "--level", "broad", "dir"}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CliRequest request = scan_tool::parse_cli(c.args);
        ASSERT_EQ(request.action, CliRequest::Action::scan) << request.error;
        EXPECT_EQ(request.options.threshold, c.threshold);
        EXPECT_EQ(request.options.folder, "dir");
        // The expected value comes from the row itself: the flag must be set in the row that
        // begins with the option and clear in the others. The next check does the same for
        // --resized.
        EXPECT_EQ(request.options.no_cache, c.args.front() == "--no-cache");
        EXPECT_EQ(request.options.resized, c.args.front() == "--resized");
    }
}

// A half-size copy is found only with --resized, which the report records; the listing shows both
// pixel counts.
TEST_F(ScanToolTest, ResizedFindsTheSmallerCopyAndKeepsTheOriginal) {
    fs::create_directories(root / "tree" / "web");
    // 1200 by 900 is 1,080,000 pixels; the copy at half the width and height has 600 by 450, or
    // 270,000, the two numbers expected in the listing. The picture with the other seed must not
    // be taken for a copy of the first.
    test::write_photo_like(path("tree/photo.jpg"), 1200, 900, 3);
    test::write_photo_like(path("tree/other.jpg"), 1200, 900, 4);
    vips::VImage::new_from_file(path("tree/photo.jpg").c_str())
        .resize(0.5)
        .write_to_file(path("tree/web/photo.jpg").c_str());

    ToolRun plain = run_tool({"--json", path("out/plain.json"), path("tree")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const json plain_report = json::parse(read_file(path("out/plain.json")));
    EXPECT_EQ(plain_report["resized"], false);
    EXPECT_EQ(plain_report["duplicates"], json::array());

    ToolRun resized = run_tool({"--resized", "--json", path("out/resized.json"), path("tree")});
    ASSERT_EQ(resized.status, 0) << resized.err;
    const json report = json::parse(read_file(path("out/resized.json")));
    EXPECT_EQ(report["resized"], true);
    EXPECT_EQ(report["duplicates"], json::array({path("tree/web/photo.jpg")}));
    EXPECT_NE(resized.out.find("Resized copies: looked for"), std::string::npos) << resized.out;

    ToolRun listing = run_tool({"--resized", "--list", path("tree")});
    ASSERT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("  copy  " + path("tree/web/photo.jpg") + " (" +
                               std::to_string(fs::file_size(path("tree/web/photo.jpg"))) +
                               " bytes, 270000 pixels): fewer pixels (270000 against 1080000)\n"),
              std::string::npos)
        << listing.out;
}

// The archive's copy is kept over the better copy outside it, nothing in the archive moves, and the
// listing, the JSON report and the action log name what is protected; a mistyped folder is refused.
TEST_F(ScanToolTest, ProtectKeepsTheArchiveAndMovesOnlyWhatLiesOutsideIt) {
    fs::create_directories(root / "tree" / "archive");
    // The same picture at two qualities: by quality alone the one outside the archive would be
    // kept. The second archive file is a byte copy, so the group has two protected files and one
    // that may move.
    write_image(path("tree/archive/photo.jpg"), {.seed = 3}, "[Q=80]");
    write_image(path("tree/photo.jpg"), {.seed = 3}, "[Q=95]");
    fs::copy_file(path("tree/archive/photo.jpg"), path("tree/archive/photo again.jpg"));

    // The folder's name is misspelt on purpose: ignoring it would leave the archive without
    // protection, so the command is refused with status 2.
    ToolRun missing = run_tool({"--protect", path("tree/archve"), path("tree")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--protect " + path("tree/archve") + ": No such file or directory"),
              std::string::npos)
        << missing.err;

    // Given with a trailing slash: the same folder.
    ToolRun run = run_tool({"--protect", path("tree/archive/"), "--list", "--json", path("out/report.json"),
                            "--move-duplicates", path("tree")});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Protected folders: 1 (2 files of the groups stay there)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  kept  " + path("tree/archive/photo.jpg")), std::string::npos) << run.out;
    // The second archive file is a duplicate as well, yet it is listed as staying. 76800 is 320
    // times 240.
    EXPECT_NE(run.out.find(path("tree/archive/photo again.jpg") + " (" +
                           std::to_string(fs::file_size(path("tree/archive/photo again.jpg"))) +
                           " bytes, 76800 pixels) [protected]: stays: in a protected folder\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the kept file is in a protected folder"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(path("tree/archive/photo.jpg")));
    EXPECT_TRUE(fs::exists(path("tree/archive/photo again.jpg")));
    EXPECT_TRUE(fs::exists(path("tree/Duplicates/Images/photo.jpg")));

    const json report = json::parse(read_file(path("out/report.json")));
    // The folder is reported as it was typed, with the slash at its end.
    EXPECT_EQ(report["protected_folders"], json::array({path("tree/archive/")}));
    for (const json& file : report["files"]) {
        // The name is searched for with a slash on both sides, so the flag must be set for files
        // below the archive and clear for tree/photo.jpg.
        EXPECT_EQ(file["protected"], file["path"].get<std::string>().find("/archive/") != std::string::npos)
            << file;
    }
    const std::vector<std::string> logs = action_logs_in(root / "tree");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(read_file(path("tree/" + logs[0]))
                  .find("===== PROTECTED FOLDERS =====\n\n" + path("tree/archive/") +
                        "\n\nFiles in them, which stay where they are:\n"),
              std::string::npos);
}

// z.jpg kept z_copy.jpg until a.jpg displaced it; c.jpg looks like r.jpg.
ScanResult hand_made_result() {
    // Built by hand for what the generated trees do not give: a master that later moved itself, a
    // file that was not read, and a scan that was broken off.
    ScanResult result;
    result.review = {{"c.jpg", "r.jpg"}};
    // Added before the group of a.jpg, though "a" sorts first, so the report test can see that
    // groups keep the order they were added in.
    result.dup_groups["z.jpg"] = {"z.jpg", {"z_copy.jpg"}};
    // a.jpg and the oddly named file have no entry in scanned, so nothing is known of their
    // fingerprints. The odd name ends its first part in a byte that is not UTF-8.
    result.dup_groups["a.jpg"] = {"a.jpg", {"z.jpg", "caf\xe9.jpg"}};
    result.review_groups["r.jpg"] = {"r.jpg", {"c.jpg"}};
    // The two numbers after the empty braces are the fingerprints. 0b0111 and 0b0100 differ in two
    // bits and the second prints are equal, so the pair's distances are 2 and 0; 0xFF and 0x0F
    // below differ in four bits.
    result.scanned.insert("z.jpg", {{100, 10, 0.0}, {}, 0b0111, 0b1, false});
    result.scanned.insert("z_copy.jpg", {{100, 9, 0.0}, {}, 0b0100, 0b1, false});
    result.scanned.insert("c.jpg", {{50, 5, 0.0}, {}, 0xFF, 0, false});
    result.scanned.insert("r.jpg", {{50, 6, 0.0}, {}, 0x0F, 0, false});
    result.aborted = true;
    result.ending = ScanEnding::aborted;
    return result;
}

TEST(ScanToolReport, KeepsGroupOrderAndMarksAbsentFields) {
    json report = json::parse(scan_tool::scan_report_text(hand_made_result()));

    EXPECT_EQ(report["review"], json::parse(R"([["c.jpg", "r.jpg"]])"));
    // The first group names a.jpg as kept, since its master z.jpg moved on into the second group;
    // its distances are still measured to z.jpg. z_copy.jpg has 9 bytes against 10, hence "smaller
    // file". In the second group the master was not read, so both distances are null. The name
    // that is not UTF-8 appears as readable text plus its bytes in hex.
    EXPECT_EQ(report["dup_groups"], json::parse(R"([{"master": "z.jpg", "moved": ["z_copy.jpg"], "kept": "a.jpg",
                               "distances": [{"p": 2, "d": 0}], "reasons": ["smaller file"]},
                              {"master": "a.jpg", "moved": ["z.jpg", {"text": "caf\ufffd.jpg", "hex": "636166e92e6a7067"}],
                               "kept": "a.jpg", "distances": [null, null], "reasons": ["not read", "not read"]}])"));
    EXPECT_EQ(report["review_groups"], json::parse(R"([{"reference": "r.jpg", "candidates": ["c.jpg"]}])"));
    EXPECT_EQ(report["review_pairs"],
              json::parse(R"([{"candidate": "c.jpg", "reference": "r.jpg", "p": 4, "d": 0}])"));
    // Each file says why it moves or stays, as the window and --list say it.
    EXPECT_EQ(report["files"][0], json::parse(R"({"path": "c.jpg", "size": 5, "pixels": 50, "protected": false,
                              "reason": "looks alike: for review"})"));
    // Null, not 0: the result has no value set here, and a reader must be able to tell "not worked
    // out" from "nothing to win back".
    EXPECT_TRUE(report["recoverable_bytes"].is_null());
    EXPECT_EQ(report["aborted"], true);
    EXPECT_EQ(report["empty"], false);
    EXPECT_EQ(report["ending"], "aborted");
    EXPECT_TRUE(report["skipped_log"].is_null());
    EXPECT_TRUE(report["recoverable_size"].is_null());
}

TEST_F(ScanToolTest, ReportsFollowTheirPublishedSchema) {
    make_tree();
    // Puts a name that is not UTF-8 into a real report, so the schema is tried on the object form
    // of a name as well as on plain strings.
    fs::copy_file(path("tree/a.jpg"), path("tree/bad\xff.jpg"));
    fs::create_directories(root / "nothing");
    ASSERT_EQ(run_tool({"--json", path("out/complete.json"), path("tree")}).status, 0);
    ASSERT_EQ(run_tool({"--json", path("out/empty.json"), path("nothing")}).status, 0);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the validator opens it.
    std::ofstream(path("out/hand_made.json")) << scan_tool::scan_report_text(hand_made_result());

    const std::string command = "python3 " PAIRWICK_SOURCE_DIR "/tests/validate_json.py " PAIRWICK_SOURCE_DIR
                                "/docs/json-report.schema.json " +
                                path("out/complete.json") + " " + path("out/empty.json") + " " +
                                path("out/hand_made.json") + " > " + path("out/validation.txt") + " 2>&1";
    // Runs through the shell and needs python3 there. The validator's output, errors included,
    // goes to a file that is shown when the status is not 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << read_file(path("out/validation.txt"));
}

}  // namespace
}  // namespace pairwick::test
