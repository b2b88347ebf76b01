// One scan through the real window, offscreen: the Worker's signals are delivered to the window as in
// the program. Prints the scan's wall time and the longest gap between two ticks of a 10 ms timer on
// the GUI thread, which shows whether the window ever stalls during a scan.
//   QT_QPA_PLATFORM=offscreen gui_scan [--resized] FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gui_stall_watch.h"
#include "gui_test_v5.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool resized = argc == 3 && std::strcmp(argv[1], "--resized") == 0;
    if (argc != 2 && !resized) {
        std::fprintf(stderr, "usage: gui_scan [--resized] FOLDER\n");
        return 2;
    }
    pairwick::init_image_decoding(argv[0]);
    auto ui = pairwick::gui::build_main_window();
    ui->window->show();
    ui->resized_check->setChecked(resized);
    ui->folder_input->setText(QString::fromLocal8Bit(argv[argc - 1]));

    StallWatch stalls;

    QElapsedTimer wall;
    wall.start();
    stalls.start();
    ui->start_btn->click();
    const bool done = QTest::qWaitFor([&ui] { return ui->start_btn->isEnabled(); }, 3600 * 1000);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    stalls.stop();
    if (!done) {
        std::fprintf(stderr, "gui_scan: the scan did not finish\n");
        return 1;
    }
    std::printf("status: %s\nwall: %.3f s\nlongest gap between 10 ms ticks: %.1f ms\n",
                qPrintable(ui->status_label->text()), seconds, stalls.longest_gap_ms());
    return 0;
}
