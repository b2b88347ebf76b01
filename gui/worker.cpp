#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "gui_test_v5.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace pairwick::gui {

namespace {

// The scan's threads yield to the window's: on a busy machine the GUI thread would otherwise wait
// behind the fingerprint pool for a whole time slice or more, and the window would stutter. On Linux a
// nice value belongs to the thread, and the pool's threads inherit it from the worker that creates
// them. A failure only means the scan runs at normal priority.
void lower_scan_priority() {
#ifdef Q_OS_LINUX
    constexpr int SCAN_NICENESS = 5;
    const auto thread_id = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread_id);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, thread_id, std::min(current + SCAN_NICENESS, 19));
    }
#endif
}

}  // namespace

Worker::Worker(Path scan_folder, int scan_threshold, bool resized, PathList protected_list, bool similar_videos)
    : folder(std::move(scan_folder)),
      threshold(scan_threshold),
      find_resized(resized),
      protected_folders(std::move(protected_list)),
      find_similar_videos(similar_videos) {}

void Worker::diagnostic(std::string_view line) {
    // The window's diagnostic lines go to its standard output, flushed per line so that they keep their
    // place among its other output.
    std::cout << line << std::endl;
}

void Worker::notice(std::string_view line) {
    diagnostic(line);
    emit noticed(to_display_text(std::string(line).c_str()));
}

void Worker::run() {
    // An exception must not leave the thread: it would end the whole program. The window learns of it
    // through `failed` instead and returns to a state from which a new scan can start.
    lower_scan_priority();
    try {
        ScanOptions options;
        options.find_resized = find_resized;
        options.protected_folders = protected_folders;
        options.find_similar_videos = find_similar_videos;
        emit finished(run_cleaner(folder, threshold, this, options));
    } catch (const std::exception& error) {
        emit failed(to_display_text(error.what()));
    } catch (...) {
        emit failed(Texts::tr("unknown error"));
    }
}

}  // namespace pairwick::gui
