// Runs one group of window tests, named by the first argument, so that ctest can run the groups side by
// side; with no name it runs them all.
#include <QApplication>
#include <QTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gui_test_v5.h"
#include "gui_tests.h"
#include "private_folders.h"

int main(int argc, char** argv) {
    pairwick::test::keep_out_of_the_users_folders();
    QApplication app(argc, argv);
    pairwick::gui::install_translations(app);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Closing the window in a test must not end anything but that window.
    QApplication::setQuitOnLastWindowClosed(false);
    pairwick::init_image_decoding(argv[0]);
    qRegisterMetaType<pairwick::ScanResult>();

    const std::map<std::string, std::function<std::unique_ptr<QObject>()>> groups = {
        {"WindowTest", pairwick::gui::test::make_window_test},
        {"ScanControllerTest", pairwick::gui::test::make_scan_controller_test},
        {"ResultActionsTest", pairwick::gui::test::make_result_actions_test},
        {"FindingsTest", pairwick::gui::test::make_findings_test},
        {"ReviewLibraryTest", pairwick::gui::test::make_review_library_test},
        {"LanguageTest", pairwick::gui::test::make_language_test},
    };
    int failures = 0;
    const bool one_group = argc > 1 && groups.count(argv[1]) == 1;
    for (const auto& [name, make] : groups) {
        if (one_group && name != argv[1]) {
            continue;
        }
        std::unique_ptr<QObject> group = make();
        // The group name is ours, not Qt Test's: pass on only the arguments after it.
        failures += QTest::qExec(group.get(), one_group ? argc - 1 : 1, one_group ? argv + 1 : argv);
    }
    return failures == 0 ? 0 : 1;
}
