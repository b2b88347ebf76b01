// The main window's side of the findings window: it hands the window the findings and the busy state,
// and answers its undo request.
#include <QScreen>
#include <QStyle>

#include "findings_window.h"
#include "gui_test_v5.h"

namespace pairwick::gui {

void open_findings(MainWindow& ui) {
    if (ui.findings_window == nullptr) {
        ui.findings_window = std::make_unique<FindingsWindow>(ui.window.get());
        FindingsWindow& made = *ui.findings_window;
        QObject::connect(&made, &FindingsWindow::undo_requested, ui.window.get(), [&ui] { undo_last_move(ui); });
        QObject::connect(&made, &FindingsWindow::move_duplicates_requested, ui.window.get(),
                         [&ui] { move_duplicates(ui); });
        QObject::connect(&made, &FindingsWindow::move_review_requested, ui.window.get(),
                         [&ui] { move_review(ui); });
        QObject::connect(&made, &FindingsWindow::move_all_requested, ui.window.get(), [&ui] { move_all(ui); });
        QObject::connect(&made, &FindingsWindow::secure_delete_requested, ui.window.get(),
                         [&ui] { secure_delete_logic(ui); });
        QObject::connect(&made, &FindingsWindow::stop_requested, ui.window.get(), [&ui] { stop_scan(ui); });
        // What is chosen decides which actions have files to act on, in both windows.
        QObject::connect(&made, &FindingsWindow::choice_changed, ui.window.get(),
                         [&ui] { apply_control_states(ui); });
        if (ui.scan_result.has_value() && ui.findings.has_value()) {
            made.show_findings(&*ui.scan_result, &*ui.findings);
        }
        apply_control_states(ui);
    }
    FindingsWindow& window = *ui.findings_window;
    if (!window.isVisible()) {
        // Maximised, as the window manager lays it out with its title bar on screen: many groups at once
        // and room for the compare. Restored, it is most of the screen, centred on it.
        if (const QScreen* screen = ui.window->screen()) {
            const QRect available = screen->availableGeometry();
            const QSize restored = (available.size() * 9 / 10).expandedTo(window.minimumSize());
            window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, restored, available));
        }
        window.showMaximized();
    } else {
        window.show();
    }
    window.raise();
    window.activateWindow();
    // The list takes the keys at once: End, the arrows and Space work before any click.
    window.focus_list();
}

void follow_moves(MainWindow& ui, const std::vector<MovedFile>& moved) {
    if (moved.empty() || !ui.findings.has_value()) {
        return;
    }
    // The window's rows show ui.findings itself: through them, the rows change with the findings.
    if (ui.findings_window == nullptr || !ui.findings_window->follow_moves(moved)) {
        note_moved(*ui.findings, moved);
    }
}

void follow_put_back(MainWindow& ui, const PathList& put_back) {
    if (put_back.empty() || !ui.findings.has_value()) {
        return;
    }
    if (ui.findings_window == nullptr || !ui.findings_window->follow_put_back(put_back)) {
        note_put_back(*ui.findings, put_back);
    }
}

}  // namespace pairwick::gui
