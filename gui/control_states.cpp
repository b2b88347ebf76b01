// The one place the window's controls turn on and off: every handler changes what the window is doing
// or holds, and this table says what follows for each control.
#include <algorithm>

#include "findings_controls.h"
#include "findings_window.h"
#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

// Whether the actions would find a file of this kind to act on: the findings' choice, or the scan's
// own lists before any findings were made.
bool chosen_of_kind(const MainWindow& ui, GroupKind kind) {
    if (ui.findings.has_value()) {
        return std::any_of(ui.findings->groups.begin(), ui.findings->groups.end(),
                           [kind](const FindingGroup& group) {
                               return group.kind == kind &&
                                      std::find(group.move.begin(), group.move.end(), true) != group.move.end();
                           });
    }
    if (!ui.scan_result.has_value()) {
        return false;
    }
    return kind == GroupKind::duplicates ? !ui.scan_result->duplicates.empty() : !ui.scan_result->review.empty();
}

}  // namespace

ControlStates control_states(const MainWindow& ui) {
    const bool idle = !ui.scan_in_progress && !ui.scan_stopping && !ui.action_in_progress;
    ControlStates states;
    states.start = idle;
    states.stop = ui.scan_in_progress || (ui.action_in_progress && ui.action != nullptr && !ui.action->stopping());
    // A scan being stopped has left its partial counts on display, and they can be cleared at once.
    states.clear = ui.results_shown && !ui.scan_in_progress && !ui.action_in_progress;
    states.actions = ui.actions_offered && idle;
    states.move_duplicates = states.actions && chosen_of_kind(ui, GroupKind::duplicates);
    states.move_review = states.actions && chosen_of_kind(ui, GroupKind::review);
    // Undo Last Move lives in the findings window, so the way there stays open while there is a move to
    // undo, even after Secure Delete has spent the actions.
    states.review_findings = (ui.actions_offered || !ui.last_action_log.empty()) && idle;
    states.choosing = idle;
    states.undo = !ui.last_action_log.empty() && idle;
    states.bar = !idle;
    return states;
}

FindingsControls findings_controls(const FindingsShown& shown) {
    const bool choosing = shown.has_groups && !shown.busy;
    FindingsControls controls;
    controls.keep_rules = choosing;
    controls.keep_instead = choosing && shown.on_other_copy;
    controls.undo = shown.undo_available && !shown.busy;
    return controls;
}

namespace {

// A button the user stood on that turns off would hand the focus to whatever comes next in the chain
// (after Start Scan, that was Exit: one more Space quit). It goes to the control of the next step
// instead: Stop while a scan or action runs, then the findings, or Start Scan again.
void keep_focus_in_step(MainWindow& ui, QWidget* focused) {
    if (focused == nullptr || focused->isEnabled() || !ui.window->isAncestorOf(focused)) {
        return;
    }
    for (QPushButton* next : {ui.stop_btn, ui.review_findings_btn, ui.start_btn}) {
        if (next->isEnabled() && next->isVisible()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace

void apply_control_states(MainWindow& ui) {
    const ControlStates states = control_states(ui);
    QWidget* focused = ui.window->focusWidget();
    ui.start_btn->setEnabled(states.start);
    ui.stop_btn->setEnabled(states.stop);
    ui.clear_btn->setEnabled(states.clear);
    const bool any = states.move_duplicates || states.move_review;
    ui.move_dup_btn->setEnabled(states.move_duplicates);
    ui.move_review_btn->setEnabled(states.move_review);
    ui.move_all_btn->setEnabled(any);
    ui.secure_delete_btn->setEnabled(any);
    ui.review_findings_btn->setEnabled(states.review_findings);
    ui.progress_bar->setVisible(states.bar);
    if (ui.findings_window != nullptr) {
        ui.findings_window->set_busy(!states.choosing);
        ui.findings_window->set_undo_available(states.undo);
        ui.findings_window->set_action_states(
            {states.move_duplicates, states.move_review, any, any, states.stop, states.bar});
    }
    keep_focus_in_step(ui, focused);
}

void set_action_buttons_enabled(MainWindow& ui, bool enabled) {
    ui.actions_offered = enabled;
    apply_control_states(ui);
}

}  // namespace pairwick::gui
