// Helpers for driving the real window under the offscreen platform.
#pragma once

#include <QDir>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "gui_test_v5.h"

namespace pairwick::gui::test {

// A private folder on the build's disk (PAIRWICK_TEST_TMP), so that the trash works there.
std::unique_ptr<QTemporaryDir> make_temp_dir();

// A smooth photo-like picture (a sum of waves); different seeds look nothing alike.
void write_photo(const QString& file, int seed, int width = 320, int height = 240);
void write_bytes(const QString& file, const QByteArray& content);
QByteArray read_bytes(const QString& file);
QStringList file_names(const QString& folder);

// Answers the next modal message box from a timer, since exec() blocks the caller until it closes.
// `answer` gets the box and closes it (click a button, press Escape...). Returns the box's title and
// text as seen, through `seen` when given.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList labels;  // every QLabel text inside the box
};
void answer_next_box(std::function<void(QMessageBox*)> answer, SeenBox* seen = nullptr);
void click_button(QMessageBox* box, const QString& text);
// Answers a question box with its Yes button.
void yes(QMessageBox* box);

// The part of `window` named `name`, found as a user's tool finds it: by its object name. A part that
// is missing, or of another type, ends the test run with its name.
template <typename Part>
Part* part(const QObject& window, const char* name) {
    Part* found = window.findChild<Part*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("no %s named %s", Part::staticMetaObject.className(), name);
    }
    return found;
}

// A window built as the program builds it, shown offscreen.
std::unique_ptr<MainWindow> make_window();

// Runs a scan of `folder` to its outcome: clicks Start and waits until Start is enabled again.
bool scan_to_outcome(MainWindow& ui, const QString& folder);

// Waits until the running move, Secure Delete or undo has ended and its outcome is shown; true at
// once when none runs.
bool wait_for_action(MainWindow& ui);

}  // namespace pairwick::gui::test
