// The window as built: first states, layout proportions, the information boxes, Exit.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "gui_tests.h"

namespace pairwick::gui::test {

namespace {

// Checks a freshly built window from the outside: what it shows at first, how its layout divides
// space, what its message boxes say, and how command line arguments are parsed. Qt Test runs the
// private slots in the order declared; a slot named like another plus `_data` fills a table, and
// its partner then runs once for each row. Slots that need a window build their own with
// make_window(), so clicks and resizes in one do not reach the next. Q_OBJECT in a .cpp file is
// why the generated window_test.moc is included at the very end.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void first_state_data();
    void first_state();
    void window_title_size_and_level();
    void rows_share_width_by_stretch();
    void about_box();
    void support_box();
    void exit_closes_the_window();
    void icon_comes_from_the_data_folder();
    void sheets_are_in_effect_and_the_window_never_shrinks();
    void counts_fit_their_label_data();
    void counts_fit_their_label();
    void disabled_buttons_look_disabled();
    void failures_show_in_the_error_colour_data();
    void failures_show_in_the_error_colour();
    void command_line_data();
    void command_line();
    void docks_can_match_the_window_to_its_entry();
};

void WindowTest::first_state_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    // A default-constructed QString is null, and first_state() skips the text comparison only for
    // null. A literal in a row, even an empty one, is not null and so is compared.
    const QString any;  // text not checked
    QTest::newRow("start") << "start_btn" << true << true << "Start Scan";
    QTest::newRow("browse") << "browse_btn" << true << true << "Browse";
    QTest::newRow("folder") << "folder_input" << true << true << "";
    QTest::newRow("strict") << "strict_radio" << true << true << "Strict";
    QTest::newRow("balanced") << "balanced_radio" << true << true << "Balanced";
    QTest::newRow("similar") << "similar_radio" << true << true << "Similar";
    QTest::newRow("broad") << "broad_radio" << true << true << "Broad";
    QTest::newRow("resized") << "resized_check" << true << true << "Also find resized copies";
    QTest::newRow("videos") << "similar_videos_check" << true << true << "Also find re-encoded videos";
    QTest::newRow("about") << "about_btn" << true << true << "ABOUT";
    QTest::newRow("support") << "support_btn" << true << true << "SUPPORT";
    QTest::newRow("exit") << "exit_btn" << true << true << "Exit";
    QTest::newRow("stop") << "stop_btn" << false << true << "Stop Scan";
    QTest::newRow("clear") << "clear_btn" << false << true << "Clear Results";
    QTest::newRow("move dup") << "move_dup_btn" << false << true << "Move Duplicates";
    QTest::newRow("move review") << "move_review_btn" << false << true << "Move Review";
    QTest::newRow("move all") << "move_all_btn" << false << true << "Move All";
    QTest::newRow("secure delete") << "secure_delete_btn" << false << true << "Secure Delete";
    // The one row without a text to compare: text_of() reads labels, buttons and line edits, not
    // progress bars.
    QTest::newRow("bar") << "progress_bar" << true << false << any;
    QTest::newRow("scanning") << "scanning_label" << true << true << "Scanning: 0";
    QTest::newRow("live dups") << "duplicates_label" << true << true << "Analyzing Duplicates: 0";
    QTest::newRow("live review") << "review_label" << true << true << "Analyzing Review: 0";
    QTest::newRow("found dups") << "result_duplicates" << true << true << "Duplicates Found: 0";
    QTest::newRow("found review") << "result_review" << true << true << "Review Required: 0";
    QTest::newRow("status") << "status_label" << true << true << "";
    QTest::newRow("action result") << "action_result_label" << true << true << "";
    QTest::newRow("title") << "title" << true << true << "Pairwick";
    QTest::newRow("folder label") << "select_folder_label" << true << true << "Select Folder";
    QTest::newRow("level label") << "cleaning_label" << true << true << "Cleaning Level";
}

// Rows can carry only names, since the table is filled before a window exists. The map is rebuilt
// on each call because its pointers belong to the window passed in and die with it.
QWidget* widget_named(MainWindow& ui, const QString& name) {
    const std::map<QString, QWidget*> widgets = {
        {"start_btn", ui.start_btn},
        {"browse_btn", ui.browse_btn},
        {"folder_input", ui.folder_input},
        {"strict_radio", ui.strict_radio},
        {"balanced_radio", ui.balanced_radio},
        {"similar_radio", ui.similar_radio},
        {"broad_radio", ui.broad_radio},
        {"resized_check", ui.resized_check},
        {"similar_videos_check", ui.similar_videos_check},
        {"about_btn", ui.about_btn},
        {"support_btn", ui.support_btn},
        {"exit_btn", ui.exit_btn},
        {"stop_btn", ui.stop_btn},
        {"clear_btn", ui.clear_btn},
        {"move_dup_btn", ui.move_dup_btn},
        {"move_review_btn", ui.move_review_btn},
        {"move_all_btn", ui.move_all_btn},
        {"secure_delete_btn", ui.secure_delete_btn},
        {"progress_bar", ui.progress_bar},
        {"scanning_label", ui.scanning_label},
        {"duplicates_label", ui.duplicates_label},
        {"review_label", ui.review_label},
        {"result_duplicates", ui.result_duplicates},
        {"result_review", ui.result_review},
        {"status_label", ui.status_label},
        {"action_result_label", ui.action_result_label},
        {"title", ui.title},
        {"select_folder_label", ui.select_folder_label},
        {"cleaning_label", ui.cleaning_label},
    };
    // at() throws std::out_of_range for a name not listed, so a row added to first_state_data()
    // without its entry here fails at once instead of dereferencing null.
    return widgets.at(name);
}

// Push buttons, radios and check boxes all go through QAbstractButton. Any other kind of widget
// falls through to a null string, which Qt treats as equal to an empty one, so a row for a new
// kind needs its own branch here.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    return {};
}

void WindowTest::first_state() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    auto ui = make_window();
    QWidget* widget = widget_named(*ui, name);
    QCOMPARE(widget->isEnabled(), enabled);
    // isVisible() is true only if the parents are shown too, so the rows depend on make_window()
    // returning a window that is already on show.
    QCOMPARE(widget->isVisible(), visible);
    if (!text.isNull()) {
        QCOMPARE(text_of(widget), text);
    }
}

void WindowTest::window_title_size_and_level() {
    auto ui = make_window();
    QCOMPARE(ui->window->windowTitle(), QStringLiteral("Pairwick"));
    // 850 x 600, widened just enough for the bottom row's six buttons.
    QCOMPARE(ui->window->size(), ui->window->minimumSize());
    QCOMPARE(ui->window->height(), 600);
    // A range rather than one number, because the width the buttons need varies with the font and
    // style.
    QVERIFY(ui->window->width() >= 850 && ui->window->width() < 960);
    QVERIFY(ui->balanced_radio->isChecked());
    QVERIFY(!ui->resized_check->isChecked());
    QVERIFY(!ui->similar_videos_check->isChecked());
    // Ids and thresholds are separate numbers: Balanced has id 1 here but threshold 2 in the table
    // below.
    QCOMPARE(ui->button_group->checkedId(), 1);
    QCOMPARE(ui->progress_bar->minimum(), 0);
    // With minimum and maximum both 0, a QProgressBar shows a moving busy indicator instead of a
    // percentage.
    QCOMPARE(ui->progress_bar->maximum(), 0);
    QCOMPARE(ui->folder_input->placeholderText(), QStringLiteral("Select folder to clean..."));
    // Object names are what `#name` selectors in a Qt style sheet match, so renaming a widget can
    // silently cost it its styling.
    QCOMPARE(ui->start_btn->objectName(), QStringLiteral("primary"));
    QCOMPARE(ui->stop_btn->objectName(), QStringLiteral("secondary"));
    QCOMPARE(ui->title->objectName(), QStringLiteral("TitleLabel"));
    QCOMPARE(ui->line->objectName(), QStringLiteral("Separator"));
    // The right margin of 40 and the bottom margin of 30 are repeated as plain numbers in
    // rows_share_width_by_stretch(); change them together.
    QCOMPARE(ui->main_layout->contentsMargins(), QMargins(40, 30, 40, 30));
    QCOMPARE(ui->main_layout->spacing(), 12);

    // The threshold follows the checked radio.
    const std::pair<QRadioButton*, int> levels[] = {
        {ui->strict_radio, 0}, {ui->balanced_radio, 2}, {ui->similar_radio, 5}, {ui->broad_radio, 10}};
    // Clicking takes the same path as a user. The last click leaves Broad checked, so checks of
    // the opening state have to stay above this loop.
    for (auto [radio, threshold] : levels) {
        radio->click();
        QCOMPARE(get_selected_level(*ui), threshold);
    }
}

void WindowTest::rows_share_width_by_stretch() {
    auto ui = make_window();
    // Wider than the opening size, so there is spare width for the stretch factors to divide.
    ui->window->resize(1250, 700);
    // Lets the event loop deliver the resize and redo the layout; geometry read straight after
    // resize() could still be the old one.
    QTest::qWait(20);
    QCoreApplication::processEvents();
    // Stretch factors only share what is left beyond each widget's own size hint, so compare with a
    // margin rather than exactly.
    const double folder_ratio = double(ui->folder_input->width()) / ui->browse_btn->width();
    // With Browse 200 pixels wide, for example, the folder field must be between 600 and 1000,
    // both ends excluded.
    QVERIFY2(folder_ratio > 3.0 && folder_ratio < 5.0, qPrintable(QString::number(folder_ratio)));
    const double scan_ratio = double(ui->start_btn->width()) / ui->stop_btn->width();
    QVERIFY2(scan_ratio > 2.3 && scan_ratio < 3.7, qPrintable(QString::number(scan_ratio)));
    // Exit keeps to the right end, the bottom row to the bottom.
    const QRect exit = ui->exit_btn->geometry();
    // QRect::right() is left + width - 1, hence the extra 1: in a window 1250 wide the button's
    // last column is 1250 - 40 - 1 = 1209. bottom() works the same way: 700 - 30 - 1 = 669.
    QCOMPARE(exit.right(), ui->window->width() - 40 - 1);
    QCOMPARE(exit.bottom(), ui->window->height() - 30 - 1);
}

void WindowTest::about_box() {
    auto ui = make_window();
    SeenBox seen;
    // Has to be set up before the click: a modal box keeps mouseClick() from returning until
    // something answers it. `seen` holds what the box showed, for the checks made after it has
    // closed.
    answer_next_box([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }, &seen);
    QTest::mouseClick(ui->about_btn, Qt::LeftButton);
    QCOMPARE(seen.title, QStringLiteral("About PWK"));
    QVERIFY(
        seen.text.startsWith("<b style='font-size: 13px;'>Pairwick v1.0</b><br>Professional File Management "
                             "Utility.<br><br>"));
    QVERIFY(seen.text.contains("LGPLv3"));
    QVERIFY(seen.text.contains("GPL-3.0-or-later"));
    // Opening the box must leave the status line untouched.
    QVERIFY(ui->status_label->text().isEmpty());
}

void WindowTest::support_box() {
    auto ui = make_window();
    SeenBox seen;
    // Filled in by the callback while the box is open, since its widgets cannot be relied on once
    // it has closed.
    Qt::TextInteractionFlags flags;
    QSize ok_size;
    answer_next_box(
        [&flags, &ok_size](QMessageBox* box) {
            // QMessageBox has no accessor for the label that shows its text, so it is found by
            // content. If no label matches, `flags` stays empty and the two flag checks at the end
            // fail.
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().contains("PWK Support")) {
                    flags = label->textInteractionFlags();
                }
            }
            // Measured before the click, because the click closes the box.
            ok_size = box->button(QMessageBox::Ok)->size();
            box->button(QMessageBox::Ok)->click();
        },
        &seen);
    QTest::mouseClick(ui->support_btn, Qt::LeftButton);
    // 60 x 24 is asked for, but the window sheet's "min-width: 70px" for message box buttons wins
    // over the width once the box is polished.
    QCOMPARE(ok_size.height(), 24);
    // Accepts the 60 asked for as well as the sheet's 70, with 2 pixels to spare.
    QVERIFY(ok_size.width() >= 60 && ok_size.width() <= 72);
    QCOMPARE(seen.title, QStringLiteral("Contact Support"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QVERIFY(seen.text.contains("<span style='color: #58A6FF;'>support@pairwick.example</span>"));
    QVERIFY(seen.text.endsWith("<br><br>We reply within 48 hours."));
    // Selectable with the mouse, links usable.
    QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
    QVERIFY(flags.testFlag(Qt::LinksAccessibleByMouse));
}

void WindowTest::exit_closes_the_window() {
    auto ui = make_window();
    // Without this check, a window that was never shown would pass the one after the click.
    QVERIFY(ui->window->isVisible());
    QTest::mouseClick(ui->exit_btn, Qt::LeftButton);
    QVERIFY(!ui->window->isVisible());
}

void WindowTest::sheets_are_in_effect_and_the_window_never_shrinks() {
    auto ui = make_window();
    ui->window->show();
    // Style sheets and layouts take full effect only once the window is shown, so sizes are read
    // after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
    QCOMPARE(ui->line->height(), 2);
    QCOMPARE(ui->progress_bar->minimumHeight(), 4);
    QCOMPARE(ui->progress_bar->maximumHeight(), 4);
    QVERIFY(!ui->progress_bar->isTextVisible());
    const QSize opened = ui->window->size();
    QCOMPARE(ui->window->minimumSize(), opened);
    // Both sides are below the minimum size, so Qt clamps the request and the window stays as it
    // opened.
    ui->window->resize(640, 480);
    QCOMPARE(ui->window->size(), opened);
    // Every button of the bottom row shows its whole text.
    for (QPushButton* button : {ui->move_dup_btn, ui->move_review_btn, ui->move_all_btn, ui->secure_delete_btn,
                                ui->review_findings_btn, ui->exit_btn}) {
        // sizeHint() covers the text plus its padding; a narrower button would cut its text off.
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    // Message boxes share the window's background; their edge sets them apart from it.
    QVERIFY(window_style_sheet().contains(
        QStringLiteral("QMessageBox { background-color: #0D1117; icon-size: 40px; border: 1px solid #30363D; }")));
}

void WindowTest::counts_fit_their_label_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << "Scanning: 0";
    QTest::newRow("small") << "Analyzed Files: 16/16";
    QTest::newRow("thousands") << "Analyzed Files: 1960/1960";
    QTest::newRow("a large library") << "Analyzed Files: 100000/100000";
    QTest::newRow("reading") << "Scanning: 100000/100000";
}

void WindowTest::counts_fit_their_label() {
    QFETCH(QString, text);
    auto ui = make_window();
    ui->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
    ui->scanning_label->setText(text);
    // setText() only schedules a new layout, so the label widens on a later pass of the event
    // loop. The macro keeps checking until the text fits or its timeout runs out.
    QTRY_VERIFY2(ui->scanning_label->width() >= ui->scanning_label->fontMetrics().horizontalAdvance(text),
                 qPrintable(QString::number(ui->scanning_label->width())));
    // The label keeps this floor even for a text as short as "Scanning: 0".
    QVERIFY(ui->scanning_label->width() >= 140);
}

// A disabled button keeps its shape but must not look pressable.
void WindowTest::disabled_buttons_look_disabled() {
    auto ui = make_window();
    ui->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
    for (QPushButton* button : {ui->start_btn, ui->stop_btn, ui->move_dup_btn, ui->about_btn, ui->browse_btn}) {
        // Enabled explicitly, since Stop Scan and Move Duplicates start out disabled and would
        // otherwise give two identical pictures.
        button->setEnabled(true);
        const QImage enabled = button->grab().toImage();
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();
        QVERIFY2(enabled != disabled, qPrintable(button->objectName()));
        // Equal sizes mean that switching a button on or off does not shift its neighbours.
        QCOMPARE(disabled.size(), enabled.size());
    }
}

void WindowTest::failures_show_in_the_error_colour_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("failure");
    QTest::newRow("completed") << "Scan Completed" << false;
    QTest::newRow("moved") << "3 files moved successfully" << false;
    QTest::newRow("scan failed") << "Scan failed: Cannot write the log" << true;
    QTest::newRow("move stopped") << "Move stopped after 1 file: gone. The log lists them: /x/log.txt" << true;
    QTest::newRow("nothing moved") << "No files were moved: the log could not be written: EACCES" << true;
    QTest::newRow("trash") << "1 of 3 files could not be sent to Recycle Bin." << true;
}

void WindowTest::failures_show_in_the_error_colour() {
    QFETCH(QString, text);
    QFETCH(bool, failure);
    auto ui = make_window();
    ui->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui->window.get()));
    // Styles the label as a success first, so a failure row tests the change of colour and not
    // just the first one. Qt does not re-evaluate style rules by itself when a dynamic property
    // they depend on changes.
    show_status(*ui, QStringLiteral("Scan Completed"));
    show_status(*ui, text, failure);
    QCOMPARE(ui->status_label->text(), text);
    QCOMPARE(ui->status_label->property("failure").toBool(), failure);
    // Reads the colour the label's text is painted with; the property alone would not prove that
    // the style had followed it.
    const QColor shown = ui->status_label->palette().color(ui->status_label->foregroundRole());
    QCOMPARE(shown, failure ? QColor(0xFF, 0x6B, 0x6B) : QColor(0x26, 0xFF, 0xB1));
}

void WindowTest::command_line_data() {
    QTest::addColumn<QStringList>("arguments");
    // Held as an int, which Qt's test tables can store and print without knowing the enum.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    using Action = StartRequest::Action;
    QTest::newRow("no folder") << QStringList{"pairwick"} << int(Action::open) << ""
                               << "";
    QTest::newRow("a folder") << QStringList{"pairwick", "/photos/2024 trip"} << int(Action::open)
                              << "/photos/2024 trip"
                              << "";
    // `--` ends the options, so what follows is taken as a folder despite its leading dash.
    QTest::newRow("a folder named like an option")
        << QStringList{"pairwick", "--", "-rf"} << int(Action::open) << "-rf"
        << "";
    QTest::newRow("help") << QStringList{"pairwick", "--help"} << int(Action::help) << ""
                          << "Usage: pairwick [options] [FOLDER]";
    QTest::newRow("version")
        << QStringList{"pairwick", "--version"} << int(Action::version) << ""
        << QStringLiteral("pairwick " PAIRWICK_TEST_VERSION "\n%1\n").arg(QString::fromUtf8(LICENCE_NOTICE));
    QTest::newRow("unknown option") << QStringList{"pairwick", "--bogus"} << int(Action::usage_error) << ""
                                    << "pairwick: Unknown option 'bogus'.";
    QTest::newRow("two folders") << QStringList{"pairwick", "/a", "/b"} << int(Action::usage_error) << ""
                                 << "pairwick: only one folder, got '/b' too";
}

void WindowTest::command_line() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(QString, text);
    const StartRequest request = parse_start_arguments(arguments);
    QCOMPARE(int(request.action), action);
    QCOMPARE(request.folder, folder);
    // An empty expected text demands an empty result; otherwise it is only a prefix. The help row
    // therefore pins the usage line and leaves the list of options free to change.
    QVERIFY2(text.isEmpty() ? request.text.isEmpty() : request.text.startsWith(text), qPrintable(request.text));
}

void WindowTest::docks_can_match_the_window_to_its_entry() {
    // Sets values that belong to the whole process, so no window is needed and they remain in
    // place for the slots that run later.
    set_application_identity();
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.pairwick.Pairwick"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("pairwick"));
}

void WindowTest::icon_comes_from_the_data_folder() {
    // The build lays out share/pairwick beside the programs' folders as an install does, so the icon
    // is found wherever the program is started from.
    const QString icon_path = resource_path("PWK-Icon.ico");
    // Checked first because QIcon accepts a missing path without complaint and would merely report
    // no sizes.
    QVERIFY2(QFile::exists(icon_path), qPrintable(icon_path));
    const QList<QSize> sizes = QIcon(icon_path).availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(256, 256)));
    auto ui = make_window();
    QVERIFY(!ui->window->windowIcon().isNull());
}

}  // namespace

// WindowTest is in an unnamed namespace, so other files can obtain it only here, as the plain
// QObject that QTest::qExec() takes.
std::unique_ptr<QObject> make_window_test() {
    return std::make_unique<WindowTest>();
}

}  // namespace pairwick::gui::test

#include "window_test.moc"
