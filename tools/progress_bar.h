// The worker handed to the engine by pairwick-scan: it draws the scan's progress on a terminal line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "photo_tool_v16.h"

namespace pairwick::scan_tool {

// "Scanning: 3/40 [###-----]   7%" while files are read (duplicates == -1), "Analyzing: ..." while they
// are compared. `total` 0 counts as nothing done. With `width` (the terminal's columns), the line fits
// in one column less: the bar narrows, then goes, then the line is cut.
std::string progress_line(std::int64_t scanned, std::int64_t total, std::int64_t duplicates, int width = 0);

// Draws only when `stream` is a terminal that can take it (not TERM=dumb), so that redirected output and
// logs stay clean. The engine's
// diagnostic lines go to `stream` too when `show_diagnostics` says so, each on a line of its own above
// the bar; otherwise they are dropped. The engine calls both on the scan's own thread only, so no
// locking is needed here.
struct ProgressBarWorker : ScanWorker {
    ProgressBarWorker(std::FILE* stream, bool show_diagnostics);
    ~ProgressBarWorker() override;

    void progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                         std::int64_t review) override;
    void diagnostic(std::string_view line) override;
    // Shown whether or not diagnostics are: the user should know when, say, the fingerprint store
    // cannot be used and rescans will be slow.
    void notice(std::string_view line) override;

    // Wipes the bar, so that what is printed next starts on a clean line. Safe to call more than once.
    void finish();

private:
    std::FILE* stream_;
    bool show_diagnostics_;
    bool is_terminal_;
    bool drawn_ = false;
    bool last_reading_ = true;
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace pairwick::scan_tool
