#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tool_texts.h"

namespace pairwick::scan_tool {

namespace {

constexpr int BAR_WIDTH = 30;

// Redrawing on every call would make a terminal the bottleneck of a fast scan of small files.
constexpr std::chrono::milliseconds REDRAW_INTERVAL{100};

}  // namespace

std::string progress_line(std::int64_t scanned, std::int64_t total, std::int64_t duplicates, int width) {
    const std::int64_t done = total > 0 ? std::clamp<std::int64_t>(scanned, 0, total) : 0;
    const std::int64_t percent = total > 0 ? done * 100 / total : 0;
    const std::string counts = fill(duplicates == -1 ? tr("Scanning: %1/%2") : tr("Analyzing: %1/%2"),
                                    {std::to_string(scanned), std::to_string(total)});
    const std::string percent_text = std::to_string(percent);
    const std::string tail =
        std::string(3 - std::min<std::size_t>(3, percent_text.size()), ' ') + percent_text + "%";
    // The bar takes what the terminal has left, one column short of its edge (a line that fills the
    // last column makes some terminals wrap); too narrow a bar is left out, and the rest cut if need be.
    constexpr int MIN_BAR = 5;
    const int room = width > 0 ? width - 1 - static_cast<int>(counts.size() + 4 + tail.size()) : BAR_WIDTH;
    const int bar = std::min(BAR_WIDTH, room);
    std::string line = counts;
    if (bar >= MIN_BAR) {
        const auto filled = static_cast<std::size_t>(total > 0 ? done * bar / total : 0);
        line += " [" + std::string(filled, '#') + std::string(static_cast<std::size_t>(bar) - filled, '-') + "] ";
    } else {
        line += " ";
    }
    line += tail;
    if (width > 0 && line.size() > static_cast<std::size_t>(width - 1)) {
        line.resize(static_cast<std::size_t>(std::max(width - 1, 0)));
    }
    return line;
}

namespace {

// The terminal's width in columns, or 0 when it cannot be told.
int terminal_width(std::FILE* stream) {
    struct winsize size {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    const char* columns = std::getenv("COLUMNS");
    return columns != nullptr ? std::max(0, std::atoi(columns)) : 0;
}

// A terminal that can take the bar: one that returns the carriage and clears a line, which a "dumb"
// one (an editor's shell buffer, a serial console) cannot.
bool can_draw_on(std::FILE* stream) {
    const char* term = std::getenv("TERM");
    return ::isatty(::fileno(stream)) == 1 && term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

ProgressBarWorker::ProgressBarWorker(std::FILE* stream, bool show_diagnostics)
    : stream_(stream), show_diagnostics_(show_diagnostics), is_terminal_(can_draw_on(stream)) {}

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
    std::fprintf(stream_, "\r%s\033[K",
                 progress_line(scanned, total, duplicates, terminal_width(stream_)).c_str());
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
