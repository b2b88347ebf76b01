// The list of protected folders: the archive a user never wants touched, cleaned against.
#include <QDialog>
#include <QListWidget>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

// Brings the label and button in line with `ui.protected_folders`; to be called after each change
// to that list. The label is hidden at zero, while the button's description still tells a screen
// reader that no folder is protected.
void show_protected_count(MainWindow& ui) {
    const auto count = static_cast<std::int64_t>(ui.protected_folders.size());
    QStringList shown;
    for (const Path& folder : ui.protected_folders) {
        shown << to_display_path(folder);
    }
    ui.protected_label->setText(Texts::tr("%Ln folders protected", nullptr, count));
    ui.protected_label->setToolTip(shown.join(QLatin1Char('\n')));
    ui.protected_label->setVisible(count > 0);
    ui.protected_btn->setAccessibleDescription(count == 0 ? Texts::tr("No folder is protected")
                                                          : Texts::tr("%Ln folders protected: ", nullptr, count) +
                                                                shown.join(QStringLiteral(", ")));
}

// Rows follow the order of `ui.protected_folders`, so a row number is also an index into it; the
// Remove button relies on that. The first row is selected, or none when the list is empty.
void fill_list(QListWidget& list, const MainWindow& ui) {
    list.clear();
    for (const Path& folder : ui.protected_folders) {
        list.addItem(to_display_path(folder));
    }
    if (list.count() > 0) {
        list.setCurrentRow(0);
    }
}

// Saving and loading share this key; under another name, lists kept earlier would no longer be
// found.
constexpr const char* PROTECTED_KEY = "protected_folders";

// Each change is kept at once, so a crash or a killed session loses no protection. Names are kept as
// their bytes, which need not be UTF-8. Empty when kept, the reason otherwise.
QString save_protected_folders(const MainWindow& ui) {
    // With no store set, the list lasts for this run only, and that is not reported as a problem.
    if (ui.protected_store.isEmpty()) {
        return {};
    }
    QSettings store(ui.protected_store, QSettings::IniFormat);
    QVariantList folders;
    for (const Path& folder : ui.protected_folders) {
        folders << QByteArray::fromStdString(folder);
    }
    store.setValue(QString::fromLatin1(PROTECTED_KEY), folders);
    // Writes now and not at some later point, so that the status read next tells whether the write
    // worked.
    store.sync();
    return store.status() == QSettings::NoError
               ? QString()
               : Texts::tr("The protected folders could not be kept for the next start (%1).")
                     .arg(ui.protected_store);
}

}  // namespace

// The generic location is shared by all programs, hence the folder of its own below it.
QString default_protected_store() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pairwick/protected-folders.conf");
}

// Adds to what `ui.protected_folders` already holds and does not replace it. A missing key reads
// as an empty list.
void load_protected_folders(MainWindow& ui) {
    if (ui.protected_store.isEmpty()) {
        return;
    }
    // A folder of an unplugged disk stays on the list: once it is back, it is protected again.
    const QSettings store(ui.protected_store, QSettings::IniFormat);
    for (const QVariant& folder : store.value(QString::fromLatin1(PROTECTED_KEY)).toList()) {
        const QByteArray bytes = folder.toByteArray();
        // Only absolute paths are taken, and each once, compared byte by byte: stored entries
        // "/a", "b", "/a" add just "/a".
        if (!bytes.isEmpty() && bytes.front() == '/' &&
            std::find(ui.protected_folders.begin(), ui.protected_folders.end(), bytes.toStdString()) ==
                ui.protected_folders.end()) {
            ui.protected_folders.push_back(bytes.toStdString());
        }
    }
    show_protected_count(ui);
}

// Returns nothing when the folder was added and kept, otherwise a message for the user. A message
// does not always mean the list is unchanged: if only the saving failed, the folder stays in the
// list for this run.
std::optional<QString> add_protected_folder(MainWindow& ui, const QString& folder) {
    std::string why;
    const std::optional<ProtectedFolder> resolved = resolve_protected_folder(to_engine_path(folder), why);
    if (!resolved) {
        return Texts::tr("%1 cannot be protected: %2").arg(folder, to_display_text(why.c_str()));
    }
    for (const Path& known : ui.protected_folders) {
        std::string ignored;
        const std::optional<ProtectedFolder> other = resolve_protected_folder(known, ignored);
        // Device and inode together identify a folder, so the same one is recognised under a
        // different path. A known folder that cannot be resolved just now is passed over in this
        // check.
        if (other && other->device == resolved->device && other->inode == resolved->inode) {
            return Texts::tr("%1 is protected already.").arg(folder);
        }
    }
    // The path is stored as it was chosen, and before the save, which writes out the whole list
    // from `ui`.
    ui.protected_folders.push_back(to_engine_path(folder));
    show_protected_count(ui);
    if (const QString unsaved = save_protected_folders(ui); !unsaved.isEmpty()) {
        return unsaved;
    }
    return std::nullopt;
}

// Returns while the dialog is still open, so the handlers below copy the widget pointers and
// `refresh`; references to these locals would dangle. `ui` is held by reference and must outlive
// the dialog.
void edit_protected_folders(MainWindow& ui) {
    auto* dialog = new QDialog(ui.window.get());
    dialog->setObjectName(QStringLiteral("ProtectedFoldersDialog"));
    dialog->setWindowTitle(Texts::tr("Protected Folders"));
    dialog->setAccessibleName(Texts::tr("Protected Folders"));
    // The dialog deletes itself when closed, and its child widgets with it. The handlers use it as
    // their context object, so their connections end then too.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(560, 360);

    auto* layout = new QVBoxLayout(dialog);
    auto* intro = new QLabel(Texts::tr(
        "Files in these folders are never moved or sent to the trash. A group keeps a file from them before "
        "any other, so the rest of the library is cleaned against them. Changes apply to the next scan."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("protected_list"));
    list->setAccessibleName(Texts::tr("Protected folders"));
    layout->addWidget(list, 1);
    auto* problem = new QLabel;
    problem->setObjectName(QStringLiteral("protected_problem"));
    problem->setStyleSheet(themed(QStringLiteral("color: @failure;")));
    problem->setWordWrap(true);
    layout->addWidget(problem);

    auto* buttons = new QHBoxLayout;
    auto* add_btn = new QPushButton(Texts::tr("Add Folder\u2026"));
    add_btn->setObjectName(QStringLiteral("protected_add_btn"));
    auto* remove_btn = new QPushButton(Texts::tr("Remove"));
    remove_btn->setObjectName(QStringLiteral("protected_remove_btn"));
    auto* close_btn = new QPushButton(Texts::tr("Close"));
    close_btn->setObjectName(QStringLiteral("protected_close_btn"));
    buttons->addWidget(add_btn);
    buttons->addWidget(remove_btn);
    buttons->addStretch(1);
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);

    fill_list(*list, ui);
    const auto refresh = [list, remove_btn] { remove_btn->setEnabled(list->currentRow() >= 0); };
    // Called once by hand, because fill_list selected its row before the signal was connected.
    refresh();
    QObject::connect(list, &QListWidget::currentRowChanged, dialog, refresh);
    QObject::connect(add_btn, &QPushButton::clicked, dialog, [&ui, dialog, list, problem, refresh] {
        const QString folder = ui.choose_folder(dialog);
        if (folder.isEmpty()) {
            return;
        }
        const std::optional<QString> refused = add_protected_folder(ui, folder);
        // Success gives an empty text, which also clears the message of an earlier attempt.
        problem->setText(refused.value_or(QString()));
        fill_list(*list, ui);
        // New folders go to the end, so the last row is the one just added; fill_list had selected
        // the first.
        list->setCurrentRow(list->count() - 1);
        refresh();
    });
    QObject::connect(remove_btn, &QPushButton::clicked, dialog, [&ui, list, problem, refresh] {
        const int row = list->currentRow();
        // The row is checked against the folders themselves, not the widget, since erasing past
        // the end would be undefined.
        if (row < 0 || static_cast<std::size_t>(row) >= ui.protected_folders.size()) {
            return;
        }
        ui.protected_folders.erase(ui.protected_folders.begin() + row);
        show_protected_count(ui);
        // The folder is gone from the list even if saving fails; the message then says that the
        // change was not kept.
        problem->setText(save_protected_folders(ui));
        fill_list(*list, ui);
        refresh();
    });
    QObject::connect(close_btn, &QPushButton::clicked, dialog, &QDialog::accept);
    // Window-modal and returning at once: the main window waits, and a test can drive the dialog.
    dialog->open();
}

}  // namespace pairwick::gui
