#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include "gui_test_v5.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace pairwick::gui {

namespace {

// The program's data folder sits where an install puts it, "share/pairwick" beside the "bin" folder
// of the executable; the build tree lays itself out the same way, so a freshly built program finds its
// icon wherever it is started from.
QString data_folder() {
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    const QDir program_dir(QCoreApplication::applicationDirPath());
    const QString candidate = program_dir.absoluteFilePath(QStringLiteral("../share/pairwick"));
    return QFileInfo(candidate).isDir() ? QDir::cleanPath(candidate) : QString();
}

}  // namespace

QString resource_path(const QString& relative_path) {
    QString base = data_folder();
    if (base.isEmpty()) {
        base = QDir::current().absolutePath();
    }
    return base + QDir::separator() + relative_path;
}

void set_taskbar_identity() {
#ifdef Q_OS_WIN
    // Resolved at run time: older systems lack the call, and any failure is of no consequence.
    if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
        using SetIdFunction = HRESULT(WINAPI*)(PCWSTR);
        auto set_id = reinterpret_cast<SetIdFunction>(
            reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
        if (set_id != nullptr) {
            set_id(L"pwk.v1");
        }
    }
#endif
}

QIcon program_icon() {
    // The theme's icon of the installed entry, at every size the theme has; where Pairwick is not
    // installed (a build folder), the icon file in its data folder.
    return QIcon::fromTheme(QString::fromLatin1(DESKTOP_ID), QIcon(resource_path(QStringLiteral("PWK-Icon.ico"))));
}

}  // namespace pairwick::gui
