// What the findings window's own controls allow, from what it shows. The rules are written beside the
// main window's (control_states.cpp), so the controls of both windows turn on and off in one place.
#pragma once

namespace pairwick::gui {

struct FindingsShown {
    bool has_groups = false;     // findings with at least one group are shown
    bool busy = false;           // a scan or an action runs
    bool on_other_copy = false;  // the current row is a file of a group that is not its kept file
    bool undo_available = false;
};

struct FindingsControls {
    bool keep_rules = false;    // Oldest, Largest, Most Pixels, From Folder…
    bool keep_instead = false;  // Keep This Instead
    bool undo = false;          // Undo Last Move
};

FindingsControls findings_controls(const FindingsShown& shown);

}  // namespace pairwick::gui
