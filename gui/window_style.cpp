/*
 * Builds the style sheet texts for the window and its buttons, and ties keys to buttons. Each
 * sheet is written with colour names and passed through one shared substitution, so Qt only ever
 * parses plain hex values. The window's sheet reaches the widgets below it, while the two button
 * sheets are set on single buttons, where Qt ranks them above whatever is inherited. Nothing is
 * kept between calls except a constant table of names.
 */
#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

// The sheet is taken by value and edited in place, so the caller's string stays as it was.
QString themed(QString sheet) {
    // A colour added to the header needs an entry here too: a name without one stays in the sheet
    // as literal text, which Qt cannot read as a colour.
    static const std::pair<const char*, const char*> NAMED[] = {
        {"@deep", colours::DEEP},
        {"@background", colours::BACKGROUND},
        {"@panel", colours::PANEL},
        {"@raised", colours::RAISED},
        {"@hover", colours::HOVER},
        {"@border", colours::BORDER},
        {"@disabled", colours::DISABLED},
        {"@muted", colours::MUTED},
        {"@text", colours::TEXT},
        {"@white", colours::WHITE},
        {"@accent_hover", colours::ACCENT_HOVER},
        {"@accent_disabled", colours::ACCENT_DISABLED},
        {"@accent", colours::ACCENT},
        {"@selection", colours::SELECTION},
        {"@link", colours::LINK},
        {"@failure_hover", colours::FAILURE_HOVER},
        {"@failure_pressed", colours::FAILURE_PRESSED},
        {"@failure_ground", colours::FAILURE_GROUND},
        {"@failure_border", colours::FAILURE_BORDER},
        {"@failure_spent", colours::FAILURE_SPENT},
        {"@failure", colours::FAILURE},
        {"@differs_ground", colours::DIFFERS_GROUND},
        {"@differs", colours::DIFFERS},
        {"@focus", colours::FOCUS},
    };
    // Longer names first where one begins with another ("@accent_hover" before "@accent").
    for (const auto& [name, value] : NAMED) {
        // With "@accent" first, "@accent_hover" would turn into "#26FFB1_hover". The values hold
        // no "@", so a later pass never matches inside a colour already put in.
        sheet.replace(QLatin1String(name), QLatin1String(value));
    }
    return sheet;
}

// Set on the window, so it also reaches every dialog and message box whose parent is the window. A
// field's text is white because this Qt draws its placeholder in the text colour at half strength:
// from white that reads at 5.3 : 1 on the fields' ground. The focus ring stands out from every face.
QString window_style_sheet() {
    // The "#" selectors match object names set by the builder, so renaming a widget silently drops
    // its rules. An id outranks a plain state selector, which is why #primary and #secondary
    // repeat their :disabled rules. The radio indicator's radius is half its outer size: 18 + 2 +
    // 2 = 22 px, so 11 px gives a circle.
    return themed(QStringLiteral(R"(
QWidget { background-color: @background; color: @white; font-family: 'Segoe UI', sans-serif; }
QLabel { font-weight: 500; color: @muted; background: transparent; }
#TitleLabel { color: @white; font-size: 30px; font-weight: bold; }
QLineEdit { background-color: @deep; border: 1px solid @border; border-radius: 6px; padding: 10px; color: @white; }
QPushButton { background-color: @raised; border: 1px solid @border; border-radius: 6px; padding: 10px 18px; color: @text; font-weight: 600; font-size: 13px; }
QPushButton:hover { background-color: @border; border: 1px solid @disabled; color: @text; }
QPushButton#primary { background-color: @accent; color: @background; border: none; font-weight: bold; font-size: 15px; letter-spacing: 0.5px; }
QPushButton#primary:hover { background-color: @accent_hover; }
QPushButton#secondary { background-color: @raised; border: 1px solid @border; border-radius: 6px; color: @text; font-weight: bold; font-size: 15px; letter-spacing: 0.5px; }
QPushButton#secondary:hover { background-color: @border; border-color: @muted; }
QPushButton:disabled { color: @disabled; border: 1px solid @raised; }
QPushButton:focus, QLineEdit:focus, QComboBox:focus { border: 2px solid @focus; }
QPushButton#primary:focus { border: 3px solid @deep; }
QCheckBox:focus, QRadioButton:focus { border: 1px solid @focus; border-radius: 4px; }
QPushButton#primary:disabled { background-color: @accent_disabled; color: @background; border: none; }
QPushButton#secondary:disabled { color: @disabled; border: 1px solid @raised; }
QRadioButton::indicator { width: 18px; height: 18px; border-radius: 11px; border: 2px solid @border; background-color: @panel; }
QRadioButton::indicator:checked { background-color: @accent; border: 2px solid @accent; }
QCheckBox { background: transparent; color: @text; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 2px solid @border; background-color: @panel; }
QCheckBox::indicator:checked { background-color: @accent; border: 2px solid @accent; }
#Separator { border-top: 2px solid @accent; max-height: 2px; }
QProgressBar { border: none; background-color: @panel; height: 4px; }
QProgressBar::chunk { background-color: @accent; }
QMessageBox { background-color: @background; icon-size: 40px; border: 1px solid @border; }
QMessageBox QLabel { color: @text; font-size: 13px; padding-left: 10px; }
QMessageBox QPushButton { min-width: 70px; font-size: 12px; }
)"));
}

// Call it once per button, after its tooltip and text are set: a second call would append another
// key, a later setToolTip would drop the hint, and a later setText makes Qt replace the shortcut.
void give_shortcut(QPushButton* button, const QString& keys) {
    const QKeySequence sequence(keys);
    button->setShortcut(sequence);
    const QString shown = sequence.toString(QKeySequence::NativeText);
    // A button without a tooltip shows just "Alt+S"; one with a tooltip gets the key in brackets
    // after it. Passing both strings to one arg() keeps a "%2" inside the tooltip from being
    // filled in.
    button->setToolTip(button->toolTip().isEmpty() ? shown
                                                   : QStringLiteral("%1 (%2)").arg(button->toolTip(), shown));
}

QString mini_style_sheet() {
    // The small padding suits the 26 px height the header fixes: 26 less 2 px of border and 4 px
    // of padding leaves 20 px for the text.
    return themed(QStringLiteral(R"(
QPushButton { background-color: @raised; border: 1px solid @border; border-radius: 4px; color: @muted; font-size: 11px; font-weight: bold; padding: 2px 10px; }
QPushButton:hover { background-color: @border; color: @text; }
QPushButton:disabled { color: @disabled; border: 1px solid @raised; }
QPushButton:focus { border: 2px solid @focus; color: @text; }
)"));
}

// After Secure Delete the button must read as spent.
QString secure_delete_style_sheet() {
    // As the button's own sheet outranks the window's, each state is spelled out again here. Order
    // matters between rules of equal weight: a pressed button is also hovered, so :pressed follows
    // :hover, and :focus comes last to keep its ring in both.
    return themed(QStringLiteral(R"(
QPushButton { background-color: transparent; color: @failure; border: 1px solid @failure_border; border-radius: 6px; padding: 10px 18px; font-weight: 600; }
QPushButton:hover { background-color: @hover; border: 1px solid @failure; color: @failure_hover; }
QPushButton:pressed { background-color: @failure_ground; border: 1px solid @failure_hover; color: @failure_pressed; }
QPushButton:disabled { color: @failure_spent; border: 1px solid @failure_ground; }
QPushButton:focus { border: 2px solid @focus; }
)"));
}

}  // namespace pairwick::gui
