// The one place the window's controls turn on and off: every handler changes what the window is doing
// or holds, and this table says what follows for each control.
#include "findings_window.h"
#include "gui_test_v5.h"

namespace pairwick::gui {

ControlStates control_states(const MainWindow& ui) {
    const bool idle = !ui.scan_in_progress && !ui.scan_stopping && !ui.action_in_progress;
    ControlStates states;
    states.start = idle;
    states.stop = ui.scan_in_progress || (ui.action_in_progress && ui.action != nullptr && !ui.action->stopping());
    // A scan being stopped has left its partial counts on display, and they can be cleared at once.
    states.clear = ui.results_shown && !ui.scan_in_progress && !ui.action_in_progress;
    states.actions = ui.actions_offered && idle;
    // Undo Last Move lives in the findings window, so the way there stays open while there is a move to
    // undo, even after Secure Delete has spent the actions.
    states.review_findings = (ui.actions_offered || !ui.last_action_log.empty()) && idle;
    states.choosing = idle;
    states.undo = !ui.last_action_log.empty() && idle;
    states.bar = !idle;
    return states;
}

void apply_control_states(MainWindow& ui) {
    const ControlStates states = control_states(ui);
    ui.start_btn->setEnabled(states.start);
    ui.stop_btn->setEnabled(states.stop);
    ui.clear_btn->setEnabled(states.clear);
    for (QPushButton* button : {ui.move_dup_btn, ui.move_review_btn, ui.move_all_btn, ui.secure_delete_btn}) {
        button->setEnabled(states.actions);
    }
    ui.review_findings_btn->setEnabled(states.review_findings);
    ui.progress_bar->setVisible(states.bar);
    if (ui.findings_window != nullptr) {
        ui.findings_window->set_busy(!states.choosing);
        ui.findings_window->set_undo_available(states.undo);
    }
}

void set_action_buttons_enabled(MainWindow& ui, bool enabled) {
    ui.actions_offered = enabled;
    apply_control_states(ui);
}

}  // namespace pairwick::gui
