// The window in German, as a user whose desktop speaks German sees it: every text translated, counts
// in German words and digit groups, and no label or button too narrow for its longer words. The
// group runs with LANGUAGE=de (see tests/CMakeLists.txt) and skips in any other language.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "findings_window.h"
#include "gui_test_support.h"
#include "gui_tests.h"

namespace pairwick::gui::test {

namespace {

bool speaks_german() {
    return QLocale::system().language() == QLocale::German;
}

// Visible texts narrower than they need, with the widget's name, so that a failure says which.
QStringList cut_texts(const QWidget& window) {
    QStringList cut;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(widget);
                   label != nullptr && !label->wordWrap()) {
            text = label->text();
        }
        if (!text.isEmpty() && widget->width() < widget->minimumSizeHint().width()) {
            cut << QStringLiteral("%1 (%2 < %3)")
                       .arg(text)
                       .arg(widget->width())
                       .arg(widget->minimumSizeHint().width());
        }
    }
    return cut;
}

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (!speaks_german()) {
            QSKIP("runs with LANGUAGE=de");
        }
    }

    void theMainWindowSpeaksGermanAndFits() {
        std::unique_ptr<MainWindow> ui = make_window();
        ui->window->resize(ui->window->minimumSizeHint());
        ui->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
        QCOMPARE(ui->start_btn->text(), QStringLiteral("Suchlauf starten"));
        QCOMPARE(ui->balanced_radio->text(), QStringLiteral("Ausgewogen"));
        QCOMPARE(display_count(10000), QStringLiteral("10.000"));
        // Qt's own buttons follow the language too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        const QStringList cut = cut_texts(*ui->window);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void countsAndTheFindingsWindowSpeakGerman() {
        auto dir = make_temp_dir();
        const QString folder = dir->filePath(QStringLiteral("photos"));
        QDir().mkpath(folder);
        write_photo(folder + "/a.jpg", 1);
        QFile::copy(folder + "/a.jpg", folder + "/b.jpg");
        write_photo(folder + "/c.jpg", 2);
        std::unique_ptr<MainWindow> ui = make_window();
        ui->window->show();
        QVERIFY(scan_to_outcome(*ui, folder));
        QVERIFY2(ui->action_result_label->text().startsWith(QStringLiteral("Gefunden: 3 Bilder")),
                 qPrintable(ui->action_result_label->text()));
        open_findings(*ui);
        FindingsWindow& findings = *ui->findings_window;
        QVERIFY(QTest::qWaitForWindowExposed(&findings));
        // The smallest screen the window is laid out for.
        findings.showNormal();
        findings.resize(1280, 800);
        QTest::qWait(50);
        QVERIFY2(part<QLabel>(findings, "summary_label")->text().startsWith(QStringLiteral("1 Gruppe, 1 Datei")),
                 qPrintable(part<QLabel>(findings, "summary_label")->text()));
        const QStringList cut = cut_texts(findings);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

}  // namespace

std::unique_ptr<QObject> make_language_test() {
    return std::make_unique<LanguageTest>();
}

}  // namespace pairwick::gui::test

#include "language_test.moc"
