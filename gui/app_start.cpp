#include <QApplication>
#include <QIcon>

#include "gui_test_v5.h"

namespace pairwick::gui {

int run_application(int argc, char** argv) {
    set_taskbar_identity();
    QApplication app(argc, argv);
    init_image_decoding(argv[0]);
    qRegisterMetaType<pairwick::ScanResult>();
    // A missing icon file gives an empty icon: the platform's default shows and nothing is reported.
    QApplication::setWindowIcon(QIcon(resource_path(QStringLiteral("PWK-Icon.ico"))));
    QApplication::setStyle(QStringLiteral("Fusion"));
    std::unique_ptr<MainWindow> ui = build_main_window();
    ui->window->show();
    // The record goes before `app`: its destructor stops and waits for a scan still running.
    return QApplication::exec();
}

}  // namespace pairwick::gui
