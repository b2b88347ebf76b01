/*
 * Shows the program's two information boxes, one about the program and one for support. Each
 * public function only fills an InfoBox with its values and hands it to show_info_box, which
 * builds a message box over the main window and runs it until the user closes it. Nothing is kept
 * between calls.
 */
#include <QLayout>
#include <QMessageBox>

#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

// Lives only for one call. The two `const char*` members are not owned and are read as UTF-8; the
// callers pass string literals, which outlive the box.
struct InfoBox {
    const char* title;
    bool no_icon;
    const char* style_sheet;
    QMargins margins;
    QString text;
};

// Both boxes are made the same way and differ only in their values. Text interaction flag 5 lets the
// user select and copy the text (1) and use its links (4).
void show_info_box(MainWindow& ui, const InfoBox& info) {
    QMessageBox box(ui.window.get());
    box.setWindowTitle(QString::fromUtf8(info.title));
    if (info.no_icon) {
        box.setIcon(QMessageBox::NoIcon);
    }
    box.setStyleSheet(QString::fromUtf8(info.style_sheet));
    if (QLayout* layout = box.layout()) {
        layout->setSpacing(0);
        layout->setContentsMargins(info.margins);
    }
    box.setText(info.text);
    // The texts are HTML, so the format is set outright and not left to Qt's guess from the
    // content.
    box.setTextFormat(Qt::RichText);
    box.setStandardButtons(QMessageBox::Ok);
    // The button exists only once setStandardButtons has made it, so this has to come after that
    // call.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setFixedSize(60, 24);
        ok->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: bold; padding: 0px;"));
    }
    // Blocks until the box is closed, which is why the box can live on the stack.
    box.exec();
}

}  // namespace

void show_about(MainWindow& ui) {
    show_info_box(ui,
                  {"About PWK", false, "QMessageBox { messagebox-text-interaction-flags: 5; min-width: 300px; }",
                   QMargins(15, 15, 15, 25),
                   Texts::tr("<b style='font-size: 13px;'>Pairwick v1.0</b><br>Professional File Management "
                             "Utility.<br><br>Made by the Pairwick developers with the Qt toolkit, which is "
                             "available under the LGPLv3.<br><br>\u00A9 2026\u20132027 The Pairwick developers. "
                             "Pairwick is free software under the GNU General Public License, version 3 "
                             "or later (GPL-3.0-or-later); it comes with NO WARRANTY.")});
}

void show_support(MainWindow& ui) {
    // The two-argument arg() fills both places in one pass: %1 is the address, %2 the link colour,
    // though %2 comes first in the text.
    show_info_box(
        ui, {"Contact Support", true, "QMessageBox { messagebox-text-interaction-flags: 5; min-width: 280px; }",
             QMargins(15, 15, 15, 10),
             Texts::tr("<b style='font-size: 13px;'>PWK Support</b><br>Need help or have a feature "
                       "request?<br><span style='color: %2;'>%1</span><br><br>We reply within "
                       "48 hours.")
                 .arg(QString::fromUtf8(SUPPORT_ADDRESS), QString::fromLatin1(colours::LINK))});
}

}  // namespace pairwick::gui
