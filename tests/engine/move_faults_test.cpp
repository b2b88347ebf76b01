// Moves and their log under injected faults: each system call of the move and log code can be made to
// fail, to be raced by another program, or to meet a stop request. After each, the disk is checked: every
// file is whole at its source or at its destination, nothing is overwritten, no partial copy is left,
// and the log lists exactly the files that moved.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "moves/move_journal.h"
#include "moves/sys_calls.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

using sys::Call;

// One fault: the `nth` call (from 1) of kind `call` fails with `error`, or, with `before`, first runs
// `before` (which may return an errno to fail the call with).
struct Fault {
    Call call;
    int nth;
    int error = 0;
    std::function<int(sys::CallInfo&)> before = nullptr;
};

// Counts the calls of each kind and applies the faults. `every` rules apply to every call of a kind.
class FaultScript {
public:
    std::vector<Fault> faults;
    std::map<Call, std::function<int(sys::CallInfo&)>> every;
    std::map<Call, int> counts;
    int total = 0;
    std::function<void(int)> on_each_call;  // told the running count of all calls

    sys::FaultHook hook() {
        return [this](sys::CallInfo& info) {
            ++total;
            if (on_each_call) {
                on_each_call(total);
            }
            const int nth = ++counts[info.call];
            if (auto rule = every.find(info.call); rule != every.end()) {
                if (const int error = rule->second(info); error != 0) {
                    return error;
                }
            }
            for (const Fault& fault : faults) {
                if (fault.call == info.call && fault.nth == nth) {
                    return fault.before ? fault.before(info) : fault.error;
                }
            }
            return 0;
        };
    }
};

struct SourceFile {
    std::string path;
    std::string content;
};

// Every file under `folder`, as paths.
std::vector<std::string> paths_under(const fs::path& folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

class MoveFaultsTest : public TempDirTest {
protected:
    // Three files of distinct content; the video is large enough to need several copy chunks when the
    // script shrinks them.
    void SetUp() override {
        TempDirTest::SetUp();
        sources = {{write_file("src/a.jpg", std::string(3000, 'a')), std::string(3000, 'a')},
                   {write_file("src/sub/b.mp4", std::string(20000, 'b')), std::string(20000, 'b')},
                   {write_file("src/c.jpg", std::string(5000, 'c')), std::string(5000, 'c')}};
    }

    PathList source_paths() const {
        PathList paths;
        for (const SourceFile& file : sources) {
            paths.push_back(file.path);
        }
        return paths;
    }

    // Runs the moves under `script`; returns the moved count the run reported.
    std::int64_t run_moves(FaultScript& script, std::atomic<bool>* keep_going = nullptr) {
        const ScanResult result = result_over(root, source_paths());
        failure.clear();
        fs::create_directories(root / "logs");
        ActionReport report;
        {
            sys::ScopedFaultHook hook(script.hook());
            report = move_findings(result, true, false, keep_going);
        }
        log_path = report.log_path;
        if (report.ending != ActionEnding::done) {
            failure = report.message;
        }
        return report.moved_count();
    }

    // The disk after a run that reported `moved` files moved: each file whole at its source, or at a
    // destination its journal record names.
    void expect_consistent(std::int64_t moved, const std::vector<std::string>& intruders = {}) {
        std::map<std::string, std::string> recorded_to;
        if (!log_path.empty() && fs::exists(log_path)) {
            for (const detail::JournalRecord& record : detail::read_move_journal(log_path).records) {
                if (!record.not_moved) {
                    recorded_to[record.from] = record.to;
                }
            }
        }
        std::int64_t destinations = 0;
        for (const SourceFile& file : sources) {
            SCOPED_TRACE(file.path);
            if (!fs::exists(fs::symlink_status(file.path))) {
                const auto record = recorded_to.find(file.path);
                ASSERT_NE(record, recorded_to.end()) << "moved, yet not on record";
                EXPECT_EQ(read_file(record->second), file.content) << "the moved copy is not whole";
                ++destinations;
            } else {
                EXPECT_EQ(read_file(file.path), file.content) << "not moved, yet not intact at its source";
            }
        }
        EXPECT_EQ(destinations, moved);
        // Nothing else in the destination: no partial copy, no stray temporary file.
        EXPECT_EQ(paths_under(root / "Duplicates").size(),
                  static_cast<std::size_t>(destinations) + intruders.size());
        for (const std::string& intruder : intruders) {
            EXPECT_EQ(read_file(intruder), "intruder") << "an entry made by another program was replaced";
        }
        for (const auto& entry : fs::directory_iterator(root / "logs")) {
            EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos) << entry.path();
        }
    }

    std::vector<SourceFile> sources;
    std::string log_path;
    std::string failure;
};

// Renames refused with EXDEV make every move a copy, as between two disks, on the test's one disk.
void force_copies(FaultScript& script) {
    script.every[Call::rename] = [](sys::CallInfo&) { return EXDEV; };
}

// Copies in chunks of at most 4 KiB, so that a copy has a middle to fail in.
void small_chunks(FaultScript& script) {
    for (Call call : {Call::copy_range, Call::write, Call::read}) {
        script.every[call] = [](sys::CallInfo& info) {
            info.size = std::min<std::size_t>(info.size, 4096);
            return 0;
        };
    }
}

// Makes the entry another program might create at the name a call is about to take.
int create_intruder(sys::CallInfo& info) {
    std::ofstream(info.path) << "intruder";
    return 0;
}

struct FaultCase {
    std::string label;
    bool across_disks;
    std::vector<Fault> faults;
    std::int64_t moved;
};

TEST_F(MoveFaultsTest, FailuresLeaveEveryFileWholeAndTheLogExact) {
    const FaultCase cases[] = {
        {"second rename refused", false, {{Call::rename, 2, EACCES}}, 1},
        {"second category folder cannot be made", false, {{Call::mkdir, 3, EROFS}}, 1},
        {"copy fails half-way with a full disk", true, {{Call::copy_range, 4, ENOSPC}}, 1},
        {"copy by reading fails half-way", true, {{Call::copy_range, 3, EOPNOTSUPP}, {Call::write, 6, EIO}}, 1},
        {"copy's mode cannot be set", true, {{Call::set_attributes, 1, EPERM}}, 0},
        {"copy cannot be synced", true, {{Call::fsync, 3, EIO}}, 0},
        {"copy cannot be named", true, {{Call::link, 1, EIO}}, 0},
        {"source cannot be removed after the copy", true, {{Call::unlink, 1, EACCES}}, 0},
        // The intent is written before the move, so a move whose outcome cannot be written is still
        // on record, and one whose intent cannot be written never happens.
        {"outcome of the second move cannot be written", false, {{Call::write, 5, ENOSPC}}, 2},
        {"intent of the second move cannot be written", false, {{Call::write, 4, ENOSPC}}, 1},
        {"outcome of a copy cannot be written", true, {{Call::write, 3, EIO}}, 1},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        FaultScript script;
        if (c.across_disks) {
            force_copies(script);
            small_chunks(script);
        }
        script.faults = c.faults;
        const std::int64_t moved = run_moves(script);
        EXPECT_EQ(moved, c.moved) << failure;
        EXPECT_FALSE(failure.empty());
        expect_consistent(moved);
        TearDown();
    }
}

// exFAT through FUSE, as a camera card is mounted: rename cannot refuse to replace, and there are no
// hard links to fall back on. Each file is then copied, checked and its original removed, as across disks.
TEST_F(MoveFaultsTest, ADiskWithoutSafeRenamesOrLinksMovesByCopying) {
    FaultScript script;
    script.every[Call::rename] = [](sys::CallInfo&) { return EINVAL; };
    // Each file is first linked in place, which the disk refuses; its copy is then named by a link of
    // the unnamed copy, which works.
    int links = 0;
    script.every[Call::link] = [&links](sys::CallInfo&) { return ++links % 2 == 1 ? EPERM : 0; };
    EXPECT_EQ(run_moves(script), 3) << failure;
    expect_consistent(3);
}

// Across disks, only the file that was checked is copied, and only while nothing writes to it: a file
// swapped in just before the copy, or written to during it, stays where it is, whole.
TEST_F(MoveFaultsTest, ACopyTakesOnlyTheCheckedFileAndLosesNoWrite) {
    const std::string source = sources[0].path;
    const struct {
        const char* label;
        Call when;
        std::string now;  // what the source holds afterwards
    } cases[] = {
        {"swapped just before the copy", Call::open, "swapped in"},
        {"written to during the copy", Call::copy_range, "written" + std::string(2993, 'a')},
        {"grown during the copy", Call::copy_range, std::string(3000, 'a') + "grown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        FaultScript script;
        force_copies(script);
        small_chunks(script);
        bool done = false;
        const auto interfere = [&c, &done, &source, this, when = c.when](sys::CallInfo& info) {
            const bool on_source = when != Call::open || (info.path != nullptr && info.path == source);
            if (!done && on_source) {
                done = true;
                if (when == Call::open) {
                    write_file("swap.tmp", "swapped in");
                    fs::rename(path("swap.tmp"), source);
                } else if (c.now.front() == 'w') {
                    std::fstream(source, std::ios::in | std::ios::out | std::ios::binary) << "written";
                } else {
                    std::ofstream(source, std::ios::app) << "grown";
                }
            }
            if (when == Call::copy_range) {
                info.size = std::min<std::size_t>(info.size, 4096);
            }
            return 0;
        };
        script.every[c.when] = interfere;
        EXPECT_EQ(run_moves(script), 2) << failure;
        EXPECT_EQ(read_file(source), c.now);
        EXPECT_FALSE(fs::exists(path("Duplicates/Images/a.jpg")));
        EXPECT_EQ(paths_under(root / "Duplicates").size(), 2U);
        TearDown();
    }
}

// A destination folder swapped for a link to a folder outside the tree at the instant of the rename: the
// file, which went through the folder's descriptor, comes back and stays where it was.
TEST_F(MoveFaultsTest, AFolderSwappedForALinkAtTheRenameGetsNoFile) {
    const fs::path outside = root.string() + "-outside";
    fs::create_directories(outside);
    FaultScript script;
    bool swapped = false;
    script.every[Call::rename] = [&](sys::CallInfo&) {
        if (!swapped && fs::is_directory(fs::symlink_status(path("Duplicates/Images")))) {
            swapped = true;
            fs::rename(path("Duplicates/Images"), outside / "Images");
            fs::create_directory_symlink(outside / "Images", path("Duplicates/Images"));
        }
        return 0;
    };
    run_moves(script);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(read_file(sources[0].path), sources[0].content);
    EXPECT_TRUE(fs::is_empty(outside / "Images")) << "a file was moved out of the tree";
    fs::remove_all(outside);
}

TEST_F(MoveFaultsTest, NameTakenAtTheLastMomentIsNeverReplaced) {
    for (const bool across_disks : {false, true}) {
        SCOPED_TRACE(across_disks ? "across disks" : "same disk");
        SetUp();
        FaultScript script;
        if (across_disks) {
            force_copies(script);
            script.faults = {{Call::link, 1, 0, create_intruder}};
        } else {
            script.faults = {{Call::rename, 1, 0, create_intruder}};
        }
        EXPECT_EQ(run_moves(script), 3) << failure;
        expect_consistent(3, {path("Duplicates/Images/a.jpg")});
        EXPECT_EQ(read_file(path("Duplicates/Images/a_1.jpg")), sources[0].content);
        TearDown();
    }
}

// A stop request at every single system call of a whole run, for a rename and for a copy: the file in
// hand is either moved whole or left in place, and the log says exactly which.
TEST_F(MoveFaultsTest, StopAtEveryStepLeavesAConsistentDisk) {
    for (const bool across_disks : {false, true}) {
        int calls_in_full_run = 0;
        {
            SetUp();
            FaultScript dry_run;
            if (across_disks) {
                force_copies(dry_run);
                small_chunks(dry_run);
            }
            EXPECT_EQ(run_moves(dry_run), 3) << failure;
            calls_in_full_run = dry_run.total;
            TearDown();
        }
        for (int step = 1; step <= calls_in_full_run; ++step) {
            SCOPED_TRACE((across_disks ? "across disks, stop at call " : "same disk, stop at call ") +
                         std::to_string(step));
            SetUp();
            FaultScript script;
            if (across_disks) {
                force_copies(script);
                small_chunks(script);
            }
            std::atomic<bool> keep_going{true};
            script.on_each_call = [&](int count) {
                if (count == step) {
                    keep_going.store(false);
                }
            };
            const std::int64_t moved = run_moves(script, &keep_going);
            expect_consistent(moved);
            TearDown();
        }
    }
}

TEST_F(MoveFaultsTest, LogThatCannotBeMadeStopsEverythingBeforeTheFirstMove) {
    const struct {
        std::string label;
        Fault fault;
    } cases[] = {
        {"log cannot be created", {Call::open, 1, EACCES}},
        {"no room for the log", {Call::allocate, 1, ENOSPC}},
        {"heading cannot be written", {Call::write, 1, EIO}},
        {"heading cannot be synced", {Call::fsync, 1, EIO}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        FaultScript script;
        script.faults = {c.fault};
        EXPECT_EQ(run_moves(script), 0);
        EXPECT_TRUE(fs::is_empty(root / "logs")) << "a log that failed to start was left behind";
        expect_consistent(0);
        TearDown();
    }
}

}  // namespace
}  // namespace pairwick::test
