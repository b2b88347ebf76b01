// The bottom row's actions on a complete result: confirmation, moves, the action log, Secure Delete.
#include <QDateTime>
#include <QDirIterator>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSemaphore>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <string>

#include "fingerprints/fingerprint_store.h"
#include "gui_test_support.h"
#include "gui_tests.h"
#include "moves/sys_calls.h"

namespace pairwick::gui::test {

namespace {

// A scanned folder whose result is made by hand, so that every list is known: two duplicates (an image
// and a video) of kept files, and one review candidate with its reference.
struct ActionsFixture {
    // Members are destroyed in reverse order, so the window goes before the folder it works on is
    // removed. The folder path is built from dir and has to stay below it.
    std::unique_ptr<QTemporaryDir> dir = make_temp_dir();
    QString folder = dir->filePath("scanned");
    std::unique_ptr<MainWindow> ui = make_window();

    QString at(const QString& relative) const { return folder + "/" + relative; }

    ActionsFixture() {
        for (const char* name : {"keep.jpg", "copy.jpg", "keep.mp4", "copy.mp4", "ref.jpg", "candidate.jpg"}) {
            write_bytes(at(name), name);
        }
        ScanResult result;
        result.inventory.images = {p("keep.jpg"), p("copy.jpg"), p("ref.jpg"), p("candidate.jpg")};
        result.inventory.videos = {p("keep.mp4"), p("copy.mp4")};
        result.duplicates = {p("copy.jpg"), p("copy.mp4")};
        result.review = {{p("candidate.jpg"), p("ref.jpg")}};
        result.dup_groups.insert({p("keep.jpg"), {p("keep.jpg"), {p("copy.jpg")}}});
        result.dup_groups.insert({p("keep.mp4"), {p("keep.mp4"), {p("copy.mp4")}}});
        result.review_groups.insert({p("ref.jpg"), {p("ref.jpg"), {p("candidate.jpg")}}});
        result.errors = {"[ERROR] " + p("broken.jpg") + ": not a picture"};
        result.dup_folder = p("Duplicates");
        result.review_folder = p("For Review");
        result.recoverable_size = "1 KB";
        result.folder = to_engine_path(folder);
        // What a scan records of each file, so that the moves find each still the file scanned.
        for (const char* name : {"keep.jpg", "copy.jpg", "keep.mp4", "copy.mp4", "ref.jpg", "candidate.jpg"}) {
            struct stat info {};
            ::lstat(p(name).c_str(), &info);
            result.scanned.insert(p(name), {{0, info.st_size, 0.0}, identity_of(info)});
        }
        ui->folder_input->setText(folder);
        scan_finished(*ui, result);
    }

    // The same file as at() gives, in the form the engine's structures hold; at() serves the Qt
    // calls and the texts shown in the window.
    Path p(const QString& relative) const { return to_engine_path(at(relative)); }

    // Clicks `button` and answers the box that opens with `answer`.
    void press(QPushButton* button, std::function<void(QMessageBox*)> answer, SeenBox* seen = nullptr) {
        // The answer has to be armed first: the click does not return until the box has closed.
        answer_next_box(std::move(answer), seen);
        QTest::mouseClick(button, Qt::LeftButton);
        // When the box was declined no action runs and this returns at once. A failure here leaves
        // only press(), not the test that called it, though Qt Test still records it.
        QVERIFY(wait_for_action(*ui));
    }

    // Looks in the scanned folder alone, not below it, so a log written anywhere else counts as
    // missing.
    QStringList logs() const { return QDir(folder).entryList({"log_*.txt"}, QDir::Files); }
};

// Qt Test calls the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Each row or test builds its own fixture, so files moved by one are not
// missed by the next. Q_OBJECT in a source file needs the .moc include at the end.
class ResultActionsTest : public QObject {
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void declined_confirmation_changes_nothing_data();
    void declined_confirmation_changes_nothing();
    void confirmation_box_layout();
    void repeated_and_partly_failing_moves();
    void failure_part_way_leaves_the_log_of_what_moved();
    void an_action_leaves_the_window_live_and_stop_ends_it_before_the_next_file();
    void unwritable_log_moves_nothing();
    void files_changed_since_the_scan_and_planted_links_are_not_followed();
    void secure_delete();
    void secure_delete_partial_failure();
    void secure_delete_without_a_trash_shows_the_error_box();
    void name_that_is_not_utf8_survives_scan_and_move();
};

// Each row is one move button with what it must ask, move and show. The {dup} and {review} marks
// stand for folders whose paths are known only once the row's fixture exists; moves() fills them
// in.
void ResultActionsTest::moves_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("moved");  // where each moved file arrives
    QTest::addColumn<QStringList>("label");  // lines before the log path
    QTest::newRow("duplicates") << "dup"
                                << "Move duplicate files?"
                                << QStringList{"Duplicates/Images/copy.jpg", "Duplicates/Videos/copy.mp4"}
                                << QStringList{"Duplicates \u2192 {dup}", "",
                                               "To verify or compare files, view the log here:"};
    QTest::newRow("review") << "review"
                            << "Move review files?" << QStringList{"For Review/Images/candidate.jpg"}
                            << QStringList{"Review \u2192 {review}", "",
                                           "To verify or compare files, view the log here:"};
    // The last line is worded differently here than in the two rows above, "compare or verify" and
    // "at:", and the label is compared word for word.
    QTest::newRow("all") << "all"
                         << "Move all files?"
                         << QStringList{"Duplicates/Images/copy.jpg", "Duplicates/Videos/copy.mp4",
                                        "For Review/Images/candidate.jpg"}
                         << QStringList{"Duplicates \u2192 {dup}", "Review \u2192 {review}", "",
                                        "To compare or verify files, view the log at:"};
}

// A name other than "dup" or "review" falls through to Move All, so a mistyped row would press
// that button.
QPushButton* action_button(MainWindow& ui, const QString& action) {
    return action == "dup" ? ui.move_dup_btn : action == "review" ? ui.move_review_btn : ui.move_all_btn;
}

void ResultActionsTest::moves() {
    QFETCH(QString, action);
    QFETCH(QString, question);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, label);
    ActionsFixture f;
    SeenBox seen;
    f.press(action_button(*f.ui, action), yes, &seen);
    QVERIFY(seen.labels.contains(question));

    for (const QString& destination : moved) {
        QVERIFY2(QFile::exists(f.at(destination)), qPrintable(destination));
        QVERIFY(!QFile::exists(f.at(QFileInfo(destination).fileName())));
    }
    QVERIFY(QFile::exists(f.at("ref.jpg")));  // a reference never moves
    QCOMPARE(f.ui->status_label->text(),
             QStringLiteral("%1 %2")
                 .arg(moved.size())
                 .arg(moved.size() == 1 ? "file moved successfully" : "files moved successfully"));

    QCOMPARE(f.logs().size(), 1);
    const QString log_path = f.at(f.logs().first());
    QStringList want = label;
    want.replaceInStrings("{dup}", f.at("Duplicates")).replaceInStrings("{review}", f.at("For Review"));
    want << log_path;
    QCOMPARE(f.ui->action_result_label->text().split('\n'), want);

    // Every action writes the whole log: all groups and the error lines.
    const QByteArray log = read_bytes(log_path);
    for (const char* expected :
         {"keep.jpg", "copy.jpg", "keep.mp4", "copy.mp4", "ref.jpg", "candidate.jpg", "not a picture"}) {
        QVERIFY2(log.contains(expected), expected);
    }
    // What is left to act on decides what stays offered: moved files are not chosen again.
    const bool duplicates_left = action == "review";
    const bool review_left = action == "dup";
    QCOMPARE(f.ui->move_dup_btn->isEnabled(), duplicates_left);
    QCOMPARE(f.ui->move_review_btn->isEnabled(), review_left);
    QCOMPARE(f.ui->secure_delete_btn->isEnabled(), duplicates_left || review_left);
}

void ResultActionsTest::declined_confirmation_changes_nothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("No") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("closed") << 2;
}

void ResultActionsTest::declined_confirmation_changes_nothing() {
    QFETCH(int, how);
    ActionsFixture f;
    const QString label_before = f.ui->action_result_label->text();
    // One fixture serves all three buttons, because a declined box must leave everything as it was
    // for the next one.
    for (QPushButton* button : {f.ui->move_dup_btn, f.ui->move_review_btn, f.ui->move_all_btn}) {
        f.press(button, [how](QMessageBox* box) {
            if (how == 0) {
                click_button(box, "No");
            } else if (how == 1) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                // Closes the box as its title bar would, without any button being pressed; that
                // has to count as a no.
                box->close();
            }
        });
    }
    QVERIFY(QFile::exists(f.at("copy.jpg")) && QFile::exists(f.at("candidate.jpg")));
    QVERIFY(!QFile::exists(f.at("Duplicates")) && !QFile::exists(f.at("For Review")));
    QVERIFY(f.logs().isEmpty());
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("Scan Completed"));
    QCOMPARE(f.ui->action_result_label->text(), label_before);
}

void ResultActionsTest::confirmation_box_layout() {
    ActionsFixture f;
    QString title;
    QSize yes_size;
    QString yes_role_text;
    int question_span = 0;
    int columns = 0;
    Qt::Alignment alignment;
    int box_width = 0;
    // The box is measured while it is open, since its widgets cannot be relied on after it closes.
    // The values are compared only afterwards, because a failed check inside the lambda would
    // leave the lambda and not the test.
    f.press(f.ui->move_dup_btn, [&](QMessageBox* box) {
        title = box->windowTitle();
        box_width = box->width();
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == "Move duplicate files?") {
                int row = 0, column = 0, row_span = 0;
                grid->getItemPosition(grid->indexOf(label), &row, &column, &row_span, &question_span);
                alignment = label->alignment();
            }
        }
        columns = grid->columnCount();
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::YesRole) {
                yes_size = button->size();
                yes_role_text = button->text();
            }
        }
        click_button(box, "No");
    });
    QCOMPARE(title, QStringLiteral("Confirm"));
    QVERIFY2(box_width >= 320, qPrintable(QString::number(box_width)));
    // A question that spans every column can be centred over the whole box instead of over one
    // cell.
    QCOMPARE(question_span, columns);
    QCOMPARE(alignment, Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(yes_role_text, QStringLiteral("Yes"));
    // 60 x 24 is asked for, but the window sheet's "min-width: 70px" for message box buttons wins
    // over the width once the box is polished.
    QCOMPARE(yes_size.height(), 24);
    // The range takes in both the 60 asked for and the 70 from the sheet, with 2 pixels to spare.
    QVERIFY(yes_size.width() >= 60 && yes_size.width() <= 72);
}

void ResultActionsTest::repeated_and_partly_failing_moves() {
    ActionsFixture f;
    f.press(f.ui->move_dup_btn, yes);
    const QString first_label = f.ui->action_result_label->text();
    const QString first_log = f.at(f.logs().first());
    const QByteArray first_log_text = read_bytes(first_log);

    // The files that moved are no longer chosen: with no duplicate left, Move Duplicates is not offered.
    QVERIFY(!f.ui->move_dup_btn->isEnabled());

    // Move All after Move Duplicates moves the review candidate alone.
    f.press(f.ui->move_all_btn, yes);
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("1 file moved successfully"));
    QVERIFY(QFile::exists(f.at("For Review/Images/candidate.jpg")));
    // Its log, even within the same second, never replaces the first action's.
    QCOMPARE(read_bytes(first_log), first_log_text);
    QCOMPARE(f.logs().size(), 2);
    QVERIFY(f.ui->action_result_label->text() != first_label);

    // A file moved by hand since the scan is left, and the status says why.
    f.ui->findings = findings_of(*f.ui->scan_result);
    apply_control_states(*f.ui);
    f.press(f.ui->move_review_btn, yes);
    QCOMPARE(f.ui->status_label->text(),
             QStringLiteral("0 files moved successfully. 1 file was left because it changed since the scan."));
    QVERIFY(f.ui->move_all_btn->isEnabled() && f.ui->start_btn->isEnabled());
}

void ResultActionsTest::failure_part_way_leaves_the_log_of_what_moved() {
    ActionsFixture f;
    const QString label_before = f.ui->action_result_label->text();
    // A file where the videos' folder should go: the image moves, the video cannot.
    QVERIFY(QDir().mkpath(f.at("Duplicates")));
    // A plain file now holds the name Duplicates/Videos, so a folder of that name cannot be made.
    write_bytes(f.at("Duplicates/Videos"), "in the way");
    f.press(f.ui->move_all_btn, yes);

    QVERIFY(QFile::exists(f.at("Duplicates/Images/copy.jpg")));
    // The candidate could have moved without trouble. That it stays shows that the first failure
    // ends the whole action, and the files after it are not tried.
    QVERIFY(QFile::exists(f.at("copy.mp4")) && QFile::exists(f.at("candidate.jpg")));
    QCOMPARE(f.logs().size(), 1);
    const QString log_path = f.at(f.logs().first());
    const QString status = f.ui->status_label->text();
    // Only the start and the end are fixed. The reason between them comes from the failure itself,
    // so the test does not pin its wording.
    QVERIFY2(
        status.startsWith("Move stopped after 1 file: ") && status.endsWith(". The log lists them: " + log_path),
        qPrintable(status));
    QCOMPARE(f.ui->action_result_label->text(), label_before);
    // The long text wraps; the window keeps its width.
    QTest::qWait(50);
    // The status now holds a full path. If the label asked for room on one line, the window would
    // have grown beyond its minimum width.
    QCOMPARE(f.ui->window->width(), f.ui->window->minimumWidth());

    const QByteArray log = read_bytes(log_path);
    // The record pairs the full old path with the full new one, one per line.
    const QByteArray record =
        "Moving: " + f.at("copy.jpg").toUtf8() + "\nTo: " + f.at("Duplicates/Images/copy.jpg").toUtf8() + "\n";
    QVERIFY2(log.contains(record), log.constData());
    // The log keeps the plural even for one file, unlike the status line, which says "1 file".
    QVERIFY2(log.contains("===== NOT FINISHED =====\n\n1 files moved, then: "), log.constData());
    // A stopped move's log names just the files that really moved, so the two left behind must not
    // appear in it.
    QVERIFY(!log.contains("copy.mp4") && !log.contains("candidate.jpg"));
}

// Files crossing disks can take minutes: the window answers meanwhile, shows the bar, and Stop ends the
// action before its next file, with the same text as any stopped move; the undo then runs the same way.
void ResultActionsTest::an_action_leaves_the_window_live_and_stop_ends_it_before_the_next_file() {
    ActionsFixture f;
    // The action's thread releases "reached" to report that it is waiting, and the test releases
    // "go" to let it continue.
    QSemaphore reached;
    QSemaphore go;
    std::atomic<bool> held{false};
    f.ui->action_made = [&](ActionThread* action) {
        // Holds the action's thread right after its first file, until the test lets it go.
        QObject::connect(
            action, &ActionThread::progress, action,
            [&](std::int64_t, std::int64_t) {
                // The direct connection runs this in the thread that emits the signal, so
                // acquire() blocks the action and not the window. exchange() returns false only
                // the first time, so later progress passes without waiting.
                if (!held.exchange(true)) {
                    reached.release();
                    go.acquire();
                }
            },
            Qt::DirectConnection);
    };
    answer_next_box(yes);
    QTest::mouseClick(f.ui->move_dup_btn, Qt::LeftButton);
    // tryAcquire() is polled because a plain acquire() would block the window's thread, and with
    // it the events this test is about.
    QVERIFY(QTest::qWaitFor([&] { return reached.tryAcquire(); }, 60000));
    QTest::qWait(20);

    QVERIFY(f.ui->action_in_progress);
    QVERIFY2(f.ui->status_label->text().startsWith(QStringLiteral("Moving files...")),
             qPrintable(f.ui->status_label->text()));
    QVERIFY(f.ui->progress_bar->isVisible() && f.ui->stop_btn->isEnabled());
    for (QPushButton* button : {f.ui->start_btn, f.ui->clear_btn, f.ui->move_dup_btn, f.ui->move_all_btn,
                                f.ui->secure_delete_btn, f.ui->review_findings_btn}) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }
    // Stop is pressed while the thread is still held after copy.jpg, so the request is certain to
    // be in place before copy.mp4 has its turn.
    QTest::mouseClick(f.ui->stop_btn, Qt::LeftButton);
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("Stopping after the current file... Please wait."));
    QVERIFY(!f.ui->stop_btn->isEnabled());
    go.release();
    QVERIFY(wait_for_action(*f.ui));

    const QString status = f.ui->status_label->text();
    QVERIFY2(status.startsWith(QStringLiteral("Move stopped after 1 file: ")), qPrintable(status));
    QVERIFY(QFile::exists(f.at("Duplicates/Images/copy.jpg")));
    QVERIFY(QFile::exists(f.at("copy.mp4")));
    QVERIFY(f.ui->start_btn->isEnabled() && f.ui->move_dup_btn->isEnabled() && !f.ui->stop_btn->isEnabled());
    QVERIFY(!f.ui->progress_bar->isVisible());

    // Without the hook the undo is not connected to the handler that holds the thread, and it runs
    // straight through.
    f.ui->action_made = nullptr;
    undo_last_move(*f.ui);
    // The undo has only been started here; its result can be checked after the wait.
    QVERIFY(f.ui->action_in_progress);
    QVERIFY(wait_for_action(*f.ui));
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("1 file put back."));
    QVERIFY(QFile::exists(f.at("copy.jpg")));
}

void ResultActionsTest::unwritable_log_moves_nothing() {
    ActionsFixture f;
    const QString label_before = f.ui->action_result_label->text();
    {
        const sys::ScopedFaultHook no_log([](sys::CallInfo& info) {
            return info.call == sys::Call::open && info.path != nullptr &&
                           std::string(info.path).find("/log_") != std::string::npos
                       ? EACCES
                       : 0;
        });
        f.press(f.ui->move_dup_btn, yes);
    }
    QVERIFY(QFile::exists(f.at("copy.jpg")) && QFile::exists(f.at("copy.mp4")));
    QVERIFY(!QFile::exists(f.at("Duplicates")));
    QVERIFY2(f.ui->status_label->text().startsWith("No files were moved: the log could not be written: "),
             qPrintable(f.ui->status_label->text()));
    QCOMPARE(f.ui->action_result_label->text(), label_before);

    // The log belongs to the scanned folder, whatever the field says by the time of the move: an undo
    // acts only on the folder that holds its log.
    f.ui->folder_input->setText(f.at("no such folder"));
    f.press(f.ui->move_dup_btn, yes);
    QVERIFY(!QFile::exists(f.at("copy.jpg")));
    QVERIFY(!QDir(f.at("")).entryList({"log_*.txt"}, QDir::Files).isEmpty());
}

// Hours can pass between the scan and the move: a duplicate replaced by a folder or another picture stays
// where it is and the status says so; a "Duplicates" folder made a link to elsewhere stops the move.
void ResultActionsTest::files_changed_since_the_scan_and_planted_links_are_not_followed() {
    ActionsFixture f;
    QVERIFY(QFile::remove(f.at("copy.jpg")));
    // The path exists again but is now a folder with content; a check for existence alone would
    // let it move.
    QVERIFY(QDir().mkpath(f.at("copy.jpg/inside")));
    QVERIFY(QFile::remove(f.at("copy.mp4")));
    // Same name, other file: the content grows from the 8 bytes of "copy.mp4" to 12, so it no
    // longer matches what was recorded.
    write_bytes(f.at("copy.mp4"), "another clip");
    f.press(f.ui->move_dup_btn, yes);
    QCOMPARE(f.ui->status_label->text(),
             QStringLiteral("0 files moved successfully. 2 files were left because they changed since the scan."));
    QVERIFY(QFileInfo(f.at("copy.jpg/inside")).isDir());
    QCOMPARE(read_bytes(f.at("copy.mp4")), QByteArray("another clip"));

    const QString outside = f.dir->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir(f.at("Duplicates")).removeRecursively());
    // The link leads to a folder that exists and can be written to, so following it would work.
    // Only a check for the link itself can stop this move.
    QVERIFY(QFile::link(outside, f.at("For Review")));
    f.press(f.ui->move_review_btn, yes);
    QVERIFY2(f.ui->status_label->text().contains("For Review is a symbolic link; nothing was moved into it"),
             qPrintable(f.ui->status_label->text()));
    QVERIFY(QFile::exists(f.at("candidate.jpg")));
    QVERIFY(QDir(outside).isEmpty());
}

// The user's trash lies in the Trash folder under XDG_DATA_HOME. The tests read that variable
// directly, so it must be set for the run; left empty, this would give "/Trash".
QString trash_folder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
}

void ResultActionsTest::secure_delete() {
    ActionsFixture f;
    SeenBox seen;
    // This box has standard buttons, which can be asked for by role, so click_button() and its
    // search by text are not needed.
    f.press(
        f.ui->secure_delete_btn, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, &seen);
    QCOMPARE(seen.title, QStringLiteral("Secure Delete"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.text,
             QStringLiteral("This Secure Delete action will send all detected duplicate and review files "
                            "to the Recycle Bin.\n\nYou can restore them if needed.\n\nContinue?"));
    // Declining leaves the button enabled and the files in place, so the same fixture can go on to
    // the real deletion.
    QVERIFY(QFile::exists(f.at("copy.jpg")) && f.ui->secure_delete_btn->isEnabled());

    const QString label_before = f.ui->action_result_label->text();
    f.press(f.ui->secure_delete_btn, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("Files sent to Recycle Bin."));
    for (const char* gone : {"copy.jpg", "copy.mp4", "candidate.jpg"}) {
        QVERIFY2(!QFile::exists(f.at(gone)), gone);
    }
    for (const char* kept : {"keep.jpg", "keep.mp4", "ref.jpg"}) {
        QVERIFY2(QFile::exists(f.at(kept)), kept);
    }
    // The trash can give them back: each has its .trashinfo naming where it came from.
    QDirIterator infos(trash_folder() + "/info", {"*.trashinfo"}, QDir::Files);
    // Other tests may use the same trash, so only entries that name this fixture's folder are
    // counted. The 3 are two duplicates and one review candidate. The paths in these entries are
    // percent-encoded, so the match needs a folder path that encoding leaves unchanged.
    int from_here = 0;
    while (infos.hasNext()) {
        from_here += read_bytes(infos.next()).contains(QFile::encodeName(f.folder)) ? 1 : 0;
    }
    QCOMPARE(from_here, 3);
    for (QPushButton* button :
         {f.ui->secure_delete_btn, f.ui->move_dup_btn, f.ui->move_review_btn, f.ui->move_all_btn}) {
        QVERIFY(!button->isEnabled());
    }
    QCOMPARE(f.ui->action_result_label->text(), label_before);
    // Its log names the trash entry each file became, so it can be undone.
    QCOMPARE(f.logs().size(), 1);
    // The newline in front counts only lines that begin with the word, one for each file sent.
    QCOMPARE(read_bytes(f.at(f.logs().first())).count("\nTrashed: " + QFile::encodeName(trash_folder())), 3);
}

void ResultActionsTest::secure_delete_partial_failure() {
    ActionsFixture f;
    // The candidate is no longer where the scan saw it.
    QVERIFY(QDir().mkpath(f.at("For Review/Images")));
    // The candidate now lies where Move Review would have put it, but not where the result lists
    // it, so it must be left alone there.
    QVERIFY(QFile::rename(f.at("candidate.jpg"), f.at("For Review/Images/candidate.jpg")));
    f.press(f.ui->secure_delete_btn, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QCOMPARE(f.ui->status_label->text(),
             QStringLiteral("Files sent to Recycle Bin. 1 file was left because it changed since the scan."));
    QVERIFY(QFile::exists(f.at("For Review/Images/candidate.jpg")));
    QVERIFY(!QFile::exists(f.at("copy.jpg")));
    // The button goes off even though one file was left; a skipped file does not keep the action
    // open.
    QVERIFY(!f.ui->secure_delete_btn->isEnabled());
}

void ResultActionsTest::secure_delete_without_a_trash_shows_the_error_box() {
    // A file where the user data folder should be: there is no trash to send anything to.
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    const QString aside = data_home + ".aside";
    // The real data folder is set aside under another name and not deleted, as other tests need it
    // back.
    QDir().rename(data_home, aside);
    write_bytes(data_home, "not a folder");
    ActionsFixture f;
    SeenBox seen;
    // The error box opens while the handler still runs, so its answer is armed with the first one.
    f.press(f.ui->secure_delete_btn, [&seen](QMessageBox* box) {
        // The click follows with no event loop turn in between, so the new timer cannot take the
        // question box for the error box.
        answer_next_box([](QMessageBox* error_box) { error_box->button(QMessageBox::Ok)->click(); }, &seen);
        box->button(QMessageBox::Yes)->click();
    });
    // Put back before the first check below: a failed check returns from the test, and later tests
    // would then find a file where their trash should be.
    QFile::remove(data_home);
    QDir().rename(aside, data_home);

    QCOMPARE(seen.title, QStringLiteral("Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.startsWith("Secure Delete failed: "), qPrintable(seen.text));
    // A failure that sent nothing leaves the status as it was and the button enabled, so the user
    // can try again.
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("Scan Completed"));
    QVERIFY(f.ui->secure_delete_btn->isEnabled() && QFile::exists(f.at("copy.jpg")));
}

void ResultActionsTest::name_that_is_not_utf8_survives_scan_and_move() {
    auto dir = make_temp_dir();
    const QString folder = dir->filePath("odd names");
    // This test runs a real scan, which needs a picture that can be decoded, unlike the fixture's
    // files.
    write_photo(folder + "/keep.jpg", 7);
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so the name is kept as raw bytes and not
    // passed through a QString.
    const std::string odd = to_engine_path(folder) + "/copy\xff\xfe.jpg";
    {
        // The streams live in a block of their own, so both are closed before the time is set; a
        // later write would change it again.
        std::ifstream in(to_engine_path(folder + "/keep.jpg"), std::ios::binary);
        std::ofstream out(odd, std::ios::binary);
        out << in.rdbuf();
    }
    // Newer than the original, so it is the copy that moves.
    const timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() + 100, 0}};
    // Only the modification time is set, and the access time is left alone. The 100 seconds ahead
    // keep the copy newer even though the clock is read in whole seconds.
    QCOMPARE(::utimensat(AT_FDCWD, odd.c_str(), times, 0), 0);

    auto ui = make_window();
    QVERIFY(scan_to_outcome(*ui, folder));
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 1"));
    answer_next_box(yes);
    QTest::mouseClick(ui->move_dup_btn, Qt::LeftButton);
    QVERIFY(wait_for_action(*ui));
    QCOMPARE(ui->status_label->text(), QStringLiteral("1 file moved successfully"));
    struct stat info {};
    // Looked up with the raw bytes, so the check passes only if the move kept both odd bytes
    // unchanged.
    QCOMPARE(::stat((to_engine_path(folder) + "/Duplicates/Images/copy\xff\xfe.jpg").c_str(), &info), 0);
    QVERIFY(QFile::exists(folder + "/keep.jpg"));
}

}  // namespace

// The class is local to this file, so this is the only way for the runner to get at it.
std::unique_ptr<QObject> make_result_actions_test() {
    return std::make_unique<ResultActionsTest>();
}

}  // namespace pairwick::gui::test

#include "result_actions_test.moc"
