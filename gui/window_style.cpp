#include "gui_test_v5.h"

namespace pairwick::gui {

// Set on the window, so it also reaches every dialog and message box whose parent is the window.
QString window_style_sheet() {
    return QStringLiteral(R"(
QWidget { background-color: #0D1117; color: #FFFFFF; font-family: 'Segoe UI', sans-serif; }
QLabel { font-weight: 500; color: #8B949E; background: transparent; }
#TitleLabel { color: #FFFFFF; font-size: 30px; font-weight: bold; }
QLineEdit { background-color: #010409; border: 1px solid #30363D; border-radius: 6px; padding: 10px; color: #C9D1D9; }
QPushButton { background-color: #21262D; border: 1px solid #30363D; border-radius: 6px; padding: 10px 18px; color: #C9D1D9; font-weight: 600; font-size: 13px; }
QPushButton:hover { background-color: #30363D; border: 1px solid #484F58; color: #C9D1D9; }
QPushButton#primary { background-color: #26FFB1; color: #0D1117; border: none; font-weight: bold; font-size: 15px; letter-spacing: 0.5px; }
QPushButton#primary:hover { background-color: #1FE09B; }
QPushButton#secondary { background-color: #21262D; border: 1px solid #30363D; border-radius: 6px; color: #C9D1D9; font-weight: bold; font-size: 15px; letter-spacing: 0.5px; }
QPushButton#secondary:hover { background-color: #30363D; border-color: #8B949E; }
QPushButton:disabled { color: #484F58; border: 1px solid #21262D; }
QPushButton#primary:disabled { background-color: #1A5C45; color: #0D1117; border: none; }
QPushButton#secondary:disabled { color: #484F58; border: 1px solid #21262D; }
QRadioButton::indicator { width: 18px; height: 18px; border-radius: 11px; border: 2px solid #30363D; background-color: #161B22; }
QRadioButton::indicator:checked { background-color: #26FFB1; border: 2px solid #26FFB1; }
QCheckBox { background: transparent; color: #C9D1D9; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 2px solid #30363D; background-color: #161B22; }
QCheckBox::indicator:checked { background-color: #26FFB1; border: 2px solid #26FFB1; }
#Separator { border-top: 2px solid #26FFB1; max-height: 2px; }
QProgressBar { border: none; background-color: #161B22; height: 4px; }
QProgressBar::chunk { background-color: #26FFB1; }
QMessageBox { background-color: #0D1117; icon-size: 40px; border: 1px solid #30363D; }
QMessageBox QLabel { color: #C9D1D9; font-size: 13px; padding-left: 10px; }
QMessageBox QPushButton { min-width: 70px; font-size: 12px; }
)");
}

QString mini_style_sheet() {
    return QStringLiteral(R"(
QPushButton { background-color: #21262D; border: 1px solid #30363D; border-radius: 4px; color: #8B949E; font-size: 11px; font-weight: bold; padding: 2px 10px; }
QPushButton:hover { background-color: #30363D; color: #C9D1D9; }
QPushButton:disabled { color: #484F58; border: 1px solid #21262D; }
)");
}

// After Secure Delete the button must read as spent.
QString secure_delete_style_sheet() {
    return QStringLiteral(R"(
QPushButton { background-color: transparent; color: #FF6B6B; border: 1px solid #442D2D; border-radius: 6px; padding: 10px 18px; font-weight: 600; }
QPushButton:hover { background-color: #1A1F24; border: 1px solid #FF6B6B; color: #FF8787; }
QPushButton:pressed { background-color: #2A1A1A; border: 1px solid #FF8787; color: #FFB3B3; }
QPushButton:disabled { color: #5A2E2E; border: 1px solid #2A1A1A; }
)");
}

}  // namespace pairwick::gui
