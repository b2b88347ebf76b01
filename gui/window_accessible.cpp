// The two windows as screen readers expect them: a top-level QWidget reports itself as a plain client
// area (AT-SPI's "filler"), and a screen reader then finds no window to announce or to list. Each
// window of the program reports the role of a window (AT-SPI's "frame") instead.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QWidget>

#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

QAccessibleInterface* window_interface(const QString& class_name, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->isWindow() || qobject_cast<QDialog*>(widget) != nullptr) {
        return nullptr;
    }
    // Only widgets whose own class has no interface of its own: a plain QWidget, the findings window.
    if (class_name != QLatin1String("QWidget") && class_name != QLatin1String("pairwick::gui::FindingsWindow")) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void give_windows_their_role() {
    static const bool installed = [] {
        QAccessible::installFactory(window_interface);
        return true;
    }();
    (void)installed;
}

}  // namespace pairwick::gui
