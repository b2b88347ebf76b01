#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>

namespace pairwick::scan_tool {

namespace {

constexpr int BAR_WIDTH = 30;

// Redrawing on every call would make a terminal the bottleneck of a fast scan of small files.
constexpr std::chrono::milliseconds REDRAW_INTERVAL{100};

}  // namespace

std::string progress_line(std::int64_t scanned, std::int64_t total, std::int64_t duplicates) {
    std::int64_t done = total > 0 ? std::clamp<std::int64_t>(scanned, 0, total) : 0;
    std::int64_t percent = total > 0 ? done * 100 / total : 0;
    std::int64_t filled = total > 0 ? done * BAR_WIDTH / total : 0;
    std::string line = duplicates == -1 ? "Scanning: " : "Analyzing: ";
    line += std::to_string(scanned) + "/" + std::to_string(total) + " [";
    line += std::string(static_cast<std::size_t>(filled), '#');
    line += std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '-');
    std::string percent_text = std::to_string(percent);
    line += "] " + std::string(3 - std::min<std::size_t>(3, percent_text.size()), ' ') + percent_text + "%";
    return line;
}

ProgressBarWorker::ProgressBarWorker(std::FILE* stream, bool show_diagnostics)
    : stream_(stream), show_diagnostics_(show_diagnostics), is_terminal_(::isatty(::fileno(stream)) == 1) {}

ProgressBarWorker::~ProgressBarWorker() {
    finish();
}

void ProgressBarWorker::progress_update(std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                                        std::int64_t /*review*/) {
    if (!is_terminal_) {
        return;
    }
    bool reading = duplicates == -1;
    auto now = std::chrono::steady_clock::now();
    // The phase change and the last step are always shown, so the bar never ends short of the truth.
    bool due = !drawn_ || reading != last_reading_ || scanned >= total || now - last_draw_ >= REDRAW_INTERVAL;
    if (!due) {
        return;
    }
    // "\033[K" clears what a longer earlier line left behind.
    std::fprintf(stream_, "\r%s\033[K", progress_line(scanned, total, duplicates).c_str());
    std::fflush(stream_);
    drawn_ = true;
    last_reading_ = reading;
    last_draw_ = now;
}

void ProgressBarWorker::diagnostic(std::string_view line) {
    if (!show_diagnostics_) {
        return;
    }
    // The bar is wiped first and comes back at the next update, below the line.
    finish();
    std::fprintf(stream_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stream_);
}

void ProgressBarWorker::notice(std::string_view line) {
    finish();
    std::fprintf(stream_, "pairwick-scan: %.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stream_);
}

void ProgressBarWorker::finish() {
    if (drawn_) {
        std::fputs("\r\033[K", stream_);
        std::fflush(stream_);
        drawn_ = false;
    }
}

}  // namespace pairwick::scan_tool
