// Shared test helpers: a private temporary folder per test and small generated fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "photo_tool_v16.h"

namespace pairwick::test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards. It lives on the build's disk (PAIRWICK_TEST_TMP) when
// that is set, so that trash tests do not land on a tmpfs.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of `relative` inside the temp folder, as text.
    std::string path(const std::string& relative) const;
    // Writes `content` to `relative`, creating parent folders.
    std::string write_file(const std::string& relative, const std::string& content) const;

    fs::path root;
};

// Test pictures are generated, so no binary fixtures are committed. Each seed gives a different smooth
// colour picture (a sum of random waves), so different seeds hash far apart.
struct ImageSpec {
    int width = 320;
    int height = 240;
    int seed = 1;
    bool mirrored = false;
};

// Writes the picture in the format the suffix of `file` names (".jpg", ".png", ".webp", ".tiff"...).
// Extra save options go in `save_options` as libvips option text, e.g. "[Q=70]".
void write_image(const std::string& file, const ImageSpec& picture, const std::string& save_options = "");

// Writes a width x height colour picture built like a photograph (broad soft shapes, mid-sized texture,
// fine grain) in the format the suffix of `file` names, JPEG with 4:2:0 chroma as cameras store it.
// Mirrored when asked. The same arguments give the same picture.
void write_photo_like(const std::string& file, int width, int height, int seed, bool mirrored = false);

// Recording worker: remembers every progress call and clears its running flag after `stop_after` calls
// (never when negative).
struct RecordingWorker : ScanWorker {
    struct Call {
        std::int64_t scanned, total, duplicates, review;
        bool operator==(const Call&) const = default;
    };
    // 0 stops before the first call.
    explicit RecordingWorker(int stop_after_calls = -1) : stop_after(stop_after_calls) {
        if (stop_after == 0) {
            stop();
        }
    }
    void progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                         std::int64_t review) override;
    void diagnostic(std::string_view line) override { diagnostics.emplace_back(line); }
    void notice(std::string_view line) override { notices.emplace_back(line); }

    int stop_after;
    std::vector<Call> calls;
    std::vector<std::string> diagnostics;
    std::vector<std::string> notices;
};

std::string read_file(const std::string& file);

// The names of the entries directly in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder);

// A scan result over the folder `root` as a scan would leave it for `duplicates` and `review`: each
// file's identity and size read now, each duplicate the copy of `keeper`, or of a file root/kept.jpg
// written for them when none is given.
ScanResult result_over(const fs::path& root, const PathList& duplicates,
                       const std::vector<ReviewPair>& review = {}, const Path& keeper = {});

// run_action moving what `result` lists (the review candidates too when `review`), with its log in
// root/logs, made when missing.
ActionReport move_findings(const ScanResult& result, bool duplicates = true, bool review = false,
                           const std::atomic<bool>* keep_going = nullptr);

// Whether `path` is in `list`.
bool contains(const PathList& list, const Path& path);

// A file changed less than RACY_SECONDS before a scan reads it is read afresh by the next scan too, and
// never stored. Tests of the fingerprint store hand the store this clock and move it on past that
// instead of waiting for the files they wrote to age.
std::int64_t store_clock();
void let_files_settle();   // moves store_clock() on by more than RACY_SECONDS
void reset_store_clock();  // back to the system's time, as every TempDirTest starts

}  // namespace pairwick::test
