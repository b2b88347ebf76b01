// The findings window at scale, offscreen, through the real window:
//   1. thumbnails of 12-MP JPEGs made by the window's loader: pictures a second;
//   2. opening the findings of a scan with GROUPS duplicate groups of two files: wall time from the
//      scan's result to the first paint of the list, and the memory it adds;
//   3. sorting that list each way and filtering it: the time until it is painted again;
//   4. scrolling that list end to end while thumbnails load: the longest gap between two ticks of a
//      10 ms timer on the GUI thread.
//   QT_QPA_PLATFORM=offscreen findings_bench [GROUPS [DISTINCT]]     defaults: 50000, 40
// DISTINCT different 12-MP JPEGs are written once; every path of the groups is a hard link to one of
// them, so each row still has a file (and a thumbnail) of its own without gigabytes of disk.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "bench_images.h"
#include "findings_window.h"
#include "fingerprints/fingerprint_store.h"
#include "gui_stall_watch.h"
#include "gui_test_v5.h"

namespace {

using pairwick::Path;

// Resident memory of this process, in MiB.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

std::vector<Path> write_photos(const pairwick::bench::ScratchFolder& scratch, int count) {
    std::vector<Path> photos;
    for (int i = 0; i < count; ++i) {
        photos.push_back(scratch.file("photo" + std::to_string(i) + ".jpg"));
        pairwick::bench::write_photo_like_jpeg(photos.back(), 4000, 3000, 90, i + 1);
    }
    return photos;
}

// GROUPS groups of a kept file and its copy, each path a hard link to one of `photos`.
pairwick::ScanResult make_result(const pairwick::bench::ScratchFolder& scratch, const std::vector<Path>& photos,
                                 int groups) {
    pairwick::ScanResult result;
    result.folder = scratch.file("tree");
    result.dup_folder = scratch.file("tree/Duplicates");
    result.review_folder = scratch.file("tree/For Review");
    result.recoverable_size = "1 GB";
    for (int group = 0; group < groups; ++group) {
        const std::string folder = scratch.file("tree/d" + std::to_string(group / 1000));
        ::mkdir(scratch.file("tree").c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        const Path kept = folder + "/IMG_" + std::to_string(group) + ".jpg";
        const Path copy = folder + "/IMG_" + std::to_string(group) + " (copy).jpg";
        for (const Path& path : {kept, copy}) {
            ::link(photos[static_cast<std::size_t>(group) % photos.size()].c_str(), path.c_str());
            struct stat info {};
            ::lstat(path.c_str(), &info);
            result.scanned.insert(path, {{12'000'000, info.st_size, 1.7e9 + group},
                                         pairwick::identity_of(info),
                                         static_cast<std::uint64_t>(group),
                                         static_cast<std::uint64_t>(group)});
            result.inventory.images.push_back(path);
        }
        result.duplicates.push_back(copy);
        result.dup_groups.insert({kept, {kept, {copy}}});
    }
    return result;
}

double thumbnails_per_second(const std::vector<Path>& photos) {
    pairwick::gui::ThumbnailLoader loader(200u << 20u);
    QElapsedTimer wall;
    wall.start();
    for (const Path& photo : photos) {
        loader.request(photo, pairwick::gui::FindingsModel::THUMBNAIL_BOX);
    }
    loader.wait_until_idle();
    return static_cast<double>(photos.size()) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    pairwick::init_image_decoding(argv[0]);
    const int groups = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int distinct = argc > 2 ? std::atoi(argv[2]) : 40;
    pairwick::bench::ScratchFolder scratch;

    const std::vector<Path> photos = write_photos(scratch, distinct);
    // Once to read the files into the page cache, as a scan just did; then timed.
    thumbnails_per_second(photos);
    std::printf("thumbnails of 12-MP JPEGs: %.1f a second (%d pictures, %d threads)\n",
                thumbnails_per_second(photos), distinct, QThread::idealThreadCount());

    const pairwick::ScanResult result = make_result(scratch, photos, groups);
    auto ui = pairwick::gui::build_main_window();
    ui->window->show();
    ui->folder_input->setText(QString::fromStdString(result.folder));
    // The scan's outcome reaching the window, as in the program, and the findings of it made there.
    QElapsedTimer wall;
    wall.start();
    const std::size_t made_groups = pairwick::findings_of(result).groups.size();
    const double findings_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    QApplication::processEvents();
    const double start_mib = resident_mib();
    wall.restart();
    pairwick::gui::scan_finished(*ui, result);
    const double finished_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    QApplication::processEvents();
    const double before_mib = resident_mib();
    wall.restart();
    pairwick::gui::open_findings(*ui);
    pairwick::gui::FindingsWindow& window = *ui->findings_window;
    auto* list = window.findChild<QTreeView*>(QStringLiteral("list"));
    auto* order_combo = window.findChild<QComboBox*>(QStringLiteral("order_combo"));
    auto* filter_edit = window.findChild<QLineEdit*>(QStringLiteral("filter_edit"));
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "findings_bench: the window was not shown\n");
        return 1;
    }
    list->viewport()->repaint();
    const double open_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double added_mib = resident_mib() - before_mib;
    std::printf("groups: %d (%zu in the findings), files: %zu\n", groups, made_groups, result.scanned.size());
    std::printf("findings made from the result: %.3f s\n", findings_s);
    std::printf("scan outcome shown (the result kept, the findings made): %.3f s, memory added: %.1f MiB\n",
                finished_s, before_mib - start_mib);
    std::printf("findings window opened and painted: %.3f s, memory added: %.1f MiB\n", open_s, added_mib);

    // Each order, a filter narrowing to one folder in fifty, and back to every group: the time from the
    // choice to the list painted again.
    const auto timed = [&](const char* what, const std::function<void()>& change) {
        QElapsedTimer taken;
        taken.start();
        change();
        list->viewport()->repaint();
        std::printf("%s: %.3f s, %d groups shown\n", what, static_cast<double>(taken.nsecsElapsed()) / 1e9,
                    window.model()->rowCount());
    };
    using Order = pairwick::gui::FindingsModel::Order;
    timed("sorted by folder", [&] { order_combo->setCurrentIndex(static_cast<int>(Order::folder)); });
    timed("sorted by space freed", [&] { order_combo->setCurrentIndex(static_cast<int>(Order::space_freed)); });
    timed("sorted by distance", [&] { order_combo->setCurrentIndex(static_cast<int>(Order::distance)); });
    timed("filtered to one folder (\"/d7/\")", [&] { filter_edit->setText(QStringLiteral("/d7/")); });
    timed("filter cleared, scan order", [&] {
        filter_edit->clear();
        order_combo->setCurrentIndex(static_cast<int>(Order::scan));
    });

    // Scrolled end to end in 2,000 steps, one every 10 ms, while the rows' thumbnails load.
    StallWatch stalls;
    QScrollBar* bar = list->verticalScrollBar();
    const int steps = 2000;
    int step = 0;
    QTimer scroller;
    scroller.setInterval(10);
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        ++step;
        bar->setValue(static_cast<int>(static_cast<double>(bar->maximum()) * step / steps));
    });
    wall.restart();
    stalls.start();
    scroller.start();
    const bool scrolled = QTest::qWaitFor([&] { return step >= steps; }, 3600 * 1000);
    const double scroll_s = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    scroller.stop();
    if (!scrolled) {
        std::fprintf(stderr, "findings_bench: the scroll did not end\n");
        return 1;
    }
    QTest::qWait(200);
    stalls.stop();
    std::printf(
        "scrolled end to end in %d steps: %.1f s, longest gap between 10 ms ticks: %.1f ms, "
        "memory now %.0f MiB (thumbnail cache %.1f MiB)\n",
        steps, scroll_s, stalls.longest_gap_ms(), resident_mib(),
        static_cast<double>(
            window.findChild<pairwick::gui::ThumbnailLoader*>(QStringLiteral("loader"))->cached_bytes()) /
            (1 << 20));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "findings_bench: %s\n", error.what());
        return 1;
    }
}
