// The findings window's own actions: the moves, Secure Delete and Stop, with the progress bar, so that a
// library is cleaned where it is reviewed. The window only asks; the main window's handlers confirm
// and run each action, and set these controls through apply_control_states.
#include <QProgressBar>

#include "findings_window.h"
#include "findings_window_style.h"
#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

QHBoxLayout* FindingsWindow::build_action_row() {
    auto* row = new QHBoxLayout;
    action_bar_ = new QProgressBar;
    action_bar_->setAccessibleName(Texts::tr("Progress of the action"));
    action_bar_->setTextVisible(true);
    action_bar_->setRange(0, 100);
    action_bar_->setFixedHeight(22);
    // Kept in the layout while hidden, so the buttons do not jump when an action starts.
    QSizePolicy kept = action_bar_->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    action_bar_->setSizePolicy(kept);
    action_bar_->hide();
    row->addWidget(action_bar_, 1);
    row->addSpacing(12);
    move_dup_btn_ = small_button(Texts::tr("Move Duplicates"));
    move_review_btn_ = small_button(Texts::tr("Move Review"));
    move_all_btn_ = small_button(Texts::tr("Move All"));
    secure_delete_btn_ = small_button(Texts::tr("Secure Delete"));
    // The row's small size, in the warning colour the main window gives this action.
    secure_delete_btn_->setStyleSheet(themed(QStringLiteral(
        "QPushButton { background-color: transparent; color: @failure; border: 1px solid @failure_border; "
        "border-radius: 4px; font-size: 11px; font-weight: bold; padding: 2px 10px; }"
        "QPushButton:hover { background-color: @hover; border: 1px solid @failure; color: @failure_hover; }"
        "QPushButton:disabled { color: @failure_spent; border: 1px solid @failure_ground; }"
        "QPushButton:focus { border: 2px solid @focus; }")));
    stop_btn_ = small_button(Texts::tr("Stop"));
    for (QPushButton* button : {move_dup_btn_, move_review_btn_, move_all_btn_, secure_delete_btn_, stop_btn_}) {
        button->setEnabled(false);
        row->addWidget(button);
    }
    // The main window's keys for the same actions; Secure Delete has none, so that it is never pressed
    // by a slip of the fingers.
    give_shortcut(move_dup_btn_, QStringLiteral("Alt+D"));
    give_shortcut(move_review_btn_, QStringLiteral("Alt+R"));
    give_shortcut(move_all_btn_, QStringLiteral("Alt+A"));
    give_shortcut(stop_btn_, QStringLiteral("Alt+T"));
    connect(move_dup_btn_, &QPushButton::clicked, this, &FindingsWindow::move_duplicates_requested);
    connect(move_review_btn_, &QPushButton::clicked, this, &FindingsWindow::move_review_requested);
    connect(move_all_btn_, &QPushButton::clicked, this, &FindingsWindow::move_all_requested);
    connect(secure_delete_btn_, &QPushButton::clicked, this, &FindingsWindow::secure_delete_requested);
    connect(stop_btn_, &QPushButton::clicked, this, &FindingsWindow::stop_requested);
    return row;
}

void FindingsWindow::set_action_states(const ActionStates& states) {
    QWidget* focused = focusWidget();
    move_dup_btn_->setEnabled(states.move_duplicates);
    move_review_btn_->setEnabled(states.move_review);
    move_all_btn_->setEnabled(states.move_all);
    secure_delete_btn_->setEnabled(states.secure_delete);
    stop_btn_->setEnabled(states.stop);
    action_bar_->setVisible(states.bar);
    keep_focus_on_list(focused);
}

void FindingsWindow::set_progress(int percent) {
    action_bar_->setValue(percent);
}

}  // namespace pairwick::gui
