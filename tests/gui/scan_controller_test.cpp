// Scans driven through the window: outcomes, stops, clearing, live counts, failures, closing.
#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <iostream>
#include <semaphore>
#include <sstream>

#include "gui_test_support.h"
#include "gui_tests.h"

namespace pairwick::gui::test {

namespace {

// Holds the worker thread at one point of the scan until the test lets it go, so that a test can press
// Stop there: before the scan begins, or at the first progress call of the reading or comparing phase.
// Attached to each worker before its thread starts.
struct PhaseGate {
    // The hook differs by point: before_scan waits on the thread's started signal, the other two
    // on progress_update, where a duplicates value of -1 marks the reading phase.
    enum class Point { before_scan, reading, comparing };
    // Written by the worker thread and polled by the test thread, hence atomic. It is not reset,
    // which also makes the gate good for one stop only.
    std::atomic<bool> reached{false};
    // Starts at 0, so the worker blocks in acquire() until the test adds a permit with
    // release.release().
    std::binary_semaphore release{0};
    // Set it before Start is clicked: it is read when the worker is made and again, on the worker
    // thread, at each progress call.
    Point point = Point::comparing;

    // The connections keep a bare pointer to this gate, so it must outlive the scan it is attached
    // to.
    void attach_to_scans_of(MainWindow& ui) {
        ui.worker_made = [this](Worker* worker) {
            if (point == Point::before_scan) {
                // A QThread object belongs to the thread that created it, so a default connection
                // would queue hold() there and block the test instead of the scan. The direct one
                // runs it in the new thread, before run() begins.
                QObject::connect(
                    worker, &QThread::started, worker, [this] { hold(); }, Qt::DirectConnection);
                return;
            }
            // Direct again, so that hold() runs inside the emit and the scan cannot go on past
            // this progress call.
            QObject::connect(
                worker, &Worker::progress_update, worker,
                [this](std::int64_t, std::int64_t, std::int64_t duplicates, std::int64_t) {
                    // With point at reading, duplicates -1 gives false == false and holds, while 4
                    // gives true == false and passes. With point at comparing, 0 duplicates
                    // already holds, because only -1 means reading.
                    if ((duplicates != -1) == (point == Point::comparing)) {
                        hold();
                    }
                },
                Qt::DirectConnection);
        };
    }

private:
    void hold() {
        // exchange returns the old value: the first call sees false and waits, later ones see true
        // and pass, so one release lets the whole scan run on. The flag is raised before the wait,
        // otherwise the test would not learn that the worker has arrived.
        if (!reached.exchange(true)) {
            release.acquire();
        }
    }
};

// What the window's controls should look like at one moment. The values are given by position, so
// a new field in the middle would shift the constants below.
struct ControlState {
    // One value, moves, stands for both Move Duplicates and Move All; bar is whether the progress
    // bar shows, not its value.
    bool start, stop, clear, moves, secure_delete, bar, in_progress;
    bool review = false;  // Move Review: only with a review candidate to move
};

// A failing QCOMPARE returns from this helper only: the test is marked as failed, but its
// remaining lines still run.
void expect_state(const MainWindow& ui, const ControlState& want) {
    QCOMPARE(ui.start_btn->isEnabled(), want.start);
    QCOMPARE(ui.stop_btn->isEnabled(), want.stop);
    QCOMPARE(ui.clear_btn->isEnabled(), want.clear);
    for (QPushButton* move : {ui.move_dup_btn, ui.move_all_btn}) {
        QCOMPARE(move->isEnabled(), want.moves);
    }
    QCOMPARE(ui.move_review_btn->isEnabled(), want.review);
    QCOMPARE(ui.secure_delete_btn->isEnabled(), want.secure_delete);
    QCOMPARE(ui.progress_bar->isVisible(), want.bar);
    QCOMPARE(ui.scan_in_progress, want.in_progress);
}

// After a complete scan with duplicates. The eighth value, review, is left at its default false,
// which fits the test folders here, as they yield no review candidates.
constexpr ControlState FINISHED{true, false, true, true, true, false, false};
// Shared by the empty, aborted and failed endings: a new scan or a clear is possible, but nothing
// is offered for moving or deleting.
constexpr ControlState ENDED_WITHOUT_RESULT{true, false, true, false, false, false, false};
// Between Stop and the outcome the thread still runs, so Start stays off and the bar stays
// visible. The in-progress flag is already down, which keeps late progress from replacing the
// stopping text.
constexpr ControlState STOPPING{false, false, true, false, false, true, false};

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. Each test makes its own window, so no state passes from one
// to the next.
class ScanControllerTest : public QObject {
    Q_OBJECT

private slots:
    void empty_folder_field_changes_nothing();
    void full_scan_shows_breakdown_and_counts();
    void folders_without_media_end_empty_data();
    void folders_without_media_end_empty();
    void stop_before_any_fingerprint_ends_empty();
    void stop_while_comparing_ends_aborted();
    void clear_while_stopping_then_outcome();
    void live_counts_data();
    void live_counts();
    void late_progress_is_ignored();
    void failing_scan_returns_to_a_startable_state();
    void closing_during_a_scan_ends_its_thread();
    void browse_fills_the_field_unless_cancelled();
    void resized_box_reaches_the_scan();
    void the_keyboard_keeps_its_place_through_a_scan();
};

// 3 images (one an exact copy), 2 videos, 4 other files.
QString make_mixed_folder(const QTemporaryDir& dir) {
    // The numbers are relied on elsewhere: 3 images and 2 videos make the 5 analyzed files, the 4
    // others are the skipped ones, and the copy is the single duplicate.
    const QString folder = dir.filePath("photos");
    write_photo(folder + "/a.jpg", 1);
    write_photo(folder + "/b.jpg", 2);
    // QFile::copy creates no folders, so sub has to exist first.
    QDir().mkpath(folder + "/sub");
    QFile::copy(folder + "/a.jpg", folder + "/sub/a copy.jpg");
    // Not playable, yet still counted as videos. Length and content differ between the two, so
    // they do not add a second duplicate.
    write_bytes(folder + "/clip.mp4", QByteArray(5000, 'v'));
    write_bytes(folder + "/clip2.mov", QByteArray(7000, 'w'));
    for (const char* other : {"notes.txt", "doc.pdf", "song.mid", "x.psd"}) {
        write_bytes(folder + "/" + other, "other");
    }
    return folder;
}

// Pictures without a duplicate among them, for tests that care about when a scan ends and not
// about what it finds.
QString make_distinct_images(const QTemporaryDir& dir, int count) {
    const QString folder = dir.filePath("distinct");
    for (int i = 0; i < count; ++i) {
        // The number is padded to three digits and the seed is offset by 100: i = 7 gives p007.jpg
        // from seed 107.
        write_photo(folder + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 100 + i);
    }
    return folder;
}

void ScanControllerTest::resized_box_reaches_the_scan() {
    auto dir = make_temp_dir();
    const QString folder = make_mixed_folder(*dir);
    auto ui = make_window();
    // As a screen reader names and ticks it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(ui->resized_check);
    QVERIFY(box != nullptr && box->actionInterface() != nullptr);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Also find resized copies"));
    // Goes through the accessibility action instead of a mouse click, which proves that the action
    // really reaches the check box.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(ui->resized_check->isChecked());
    // Every control of the window has a name a screen reader can say.
    for (QWidget* control : {static_cast<QWidget*>(ui->folder_input), static_cast<QWidget*>(ui->progress_bar),
                             static_cast<QWidget*>(ui->start_btn), static_cast<QWidget*>(ui->strict_radio)}) {
        QVERIFY2(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty(),
                 control->metaObject()->className());
    }
    for (bool checked : {true, false}) {
        ui->resized_check->setChecked(checked);
        // The two boxes are set opposite to each other in both passes, so options that were
        // swapped or stuck on their way to the scan would fail one of them.
        ui->similar_videos_check->setChecked(!checked);
        QVERIFY(scan_to_outcome(*ui, folder));
        QVERIFY(ui->scan_result.has_value());
        QCOMPARE(ui->scan_result->resized, checked);
        QCOMPARE(ui->scan_result->similar_videos, !checked);
        // The exact copy is found whichever box is ticked.
        QCOMPARE(ui->scan_result->duplicates.size(), std::size_t{1});
    }
}

void ScanControllerTest::empty_folder_field_changes_nothing() {
    auto ui = make_window();
    std::ostringstream captured;
    // Standard output is captured only around the click. It is put back before the first check,
    // because a failing check leaves the function and would let std::cout write to a destroyed
    // buffer.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    std::cout.rdbuf(old);
    QCOMPARE(captured.str(), std::string("No folder selected\n"));
    // No worker was made at all, as opposed to one that started and ended at once.
    QVERIFY(ui->worker.isNull());
    expect_state(*ui, {true, false, false, false, false, false, false});
    // Said in the window too, not only where no user of the window looks.
    QCOMPARE(ui->status_label->text(), QStringLiteral("No folder selected"));
}

void ScanControllerTest::full_scan_shows_breakdown_and_counts() {
    auto dir = make_temp_dir();
    const QString folder = make_mixed_folder(*dir);
    auto ui = make_window();
    // What the engine tells of the scan shows in the window, after the breakdown.
    ui->protected_folders = {to_engine_path(dir->filePath("unplugged disk"))};
    QVERIFY(scan_to_outcome(*ui, folder));
    expect_state(*ui, FINISHED);
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scan Completed"));
    // The label holds the breakdown, an empty line, the log's path and, at index 4, the engine's
    // note. value() gives an empty string past the end, so a shorter text fails the check without
    // an out-of-range access.
    const QStringList lines = ui->action_result_label->text().split('\n');
    QVERIFY2(
        lines.value(4).startsWith("Protected folder " + dir->filePath("unplugged disk") + " cannot be reached"),
        qPrintable(lines.join('|')));
    QCOMPARE(lines.value(0), QStringLiteral("Found: 3 Images, 2 Videos (4 files skipped)"));
    QCOMPARE(lines.value(1), QString());
    // Only the beginning is compared, since the log's name goes on with the time of day.
    QVERIFY2(lines.value(2).startsWith("Skipped Files Log at: " + folder + "/skipped_files_log_"),
             qPrintable(lines.value(2)));
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 1"));
    QCOMPARE(ui->result_review->text(), QStringLiteral("Review Required: 0"));
    // Skipped files are not part of this total: 3 images and 2 videos, not 9 files.
    QCOMPARE(ui->scanning_label->text(), QStringLiteral("Analyzed Files: 5/5"));
    QCOMPARE(ui->duplicates_label->text(), QStringLiteral("Analyzed Duplicates: 1"));
    QCOMPARE(ui->review_label->text(), QStringLiteral("Analyzed Review: 0"));
    QVERIFY(ui->scan_result.has_value());
    QCOMPARE(ui->scan_result->duplicates.size(), std::size_t{1});

    // A second scan keeps the previous result and texts until its own outcome.
    ui->folder_input->setText(folder);
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 1"));
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scanning..."));
    QCOMPARE(ui->progress_bar->maximum(), 100);  // the bar left its busy state in the first scan
    // Editing the field or the level during a scan does not change the scan under way.
    ui->folder_input->setText(dir->filePath("no such folder"));
    ui->strict_radio->click();
    // Start being enabled again is the sign that the outcome has arrived. Waiting this way also
    // processes events, which the worker's signals need to reach the window.
    QVERIFY(QTest::qWaitFor([&] { return ui->start_btn->isEnabled(); }, 60000));
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scan Completed"));
    // The result still points into the folder the scan was started on, although the field has
    // named another one since.
    QCOMPARE(ui->scan_result->dup_folder, to_engine_path(folder + "/Duplicates"));
}

void ScanControllerTest::folders_without_media_end_empty_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("empty folder") << "empty";
    QTest::newRow("only other files") << "others";
    QTest::newRow("only broken images") << "broken";
    QTest::newRow("a file, not a folder") << "file";
}

void ScanControllerTest::folders_without_media_end_empty() {
    QFETCH(QString, kind);
    auto dir = make_temp_dir();
    const QString folder = dir->filePath("f");
    // The path must stay absent for "missing", and free for "file", where a plain file is created
    // under that very name.
    if (kind != "missing" && kind != "file") {
        QDir().mkpath(folder);
    }
    if (kind == "others") {
        write_bytes(folder + "/notes.txt", "text");
    } else if (kind == "broken") {
        write_bytes(folder + "/bad.jpg", "not a picture");
    } else if (kind == "file") {
        write_bytes(folder, "a file");
    }
    auto ui = make_window();
    // Leftovers of an imagined earlier scan, so that the checks below show the outcome replacing
    // them and not just a fresh window's texts.
    ui->result_duplicates->setText("Duplicates Found: 7");
    ui->action_result_label->setText("earlier text");
    QVERIFY(scan_to_outcome(*ui, folder));
    expect_state(*ui, ENDED_WITHOUT_RESULT);
    QCOMPARE(ui->status_label->text(), QStringLiteral("No files found to scan"));
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 0"));
    QCOMPARE(ui->result_review->text(), QStringLiteral("Review Required: 0"));
    // What an earlier scan found does not stand beside this outcome.
    QCOMPARE(ui->action_result_label->text(), QString());
    QVERIFY(!ui->scan_result.has_value());
}

void ScanControllerTest::stop_before_any_fingerprint_ends_empty() {
    auto dir = make_temp_dir();
    const QString folder = make_distinct_images(*dir, 8);
    auto ui = make_window();
    PhaseGate gate;
    // The worker is held before it has read anything, which is what separates this ending from the
    // aborted one.
    gate.point = PhaseGate::Point::before_scan;
    gate.attach_to_scans_of(*ui);
    ui->folder_input->setText(folder);
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    // Stop is pressed only once the worker is known to be waiting; otherwise the scan could have
    // moved on or finished before the click.
    QVERIFY(QTest::qWaitFor([&] { return gate.reached.load(); }, 60000));
    QTest::mouseClick(ui->stop_btn, Qt::LeftButton);
    QCOMPARE(ui->status_label->text(), QStringLiteral("Stopping scan... Please wait."));
    expect_state(*ui, STOPPING);
    // Released only after the stopping state was checked, as the outcome may follow at once.
    gate.release.release();
    QVERIFY(QTest::qWaitFor([&] { return ui->start_btn->isEnabled(); }, 60000));
    // There are 8 pictures in the folder, but with none fingerprinted the stopped scan ends like
    // an empty one.
    QCOMPARE(ui->status_label->text(), QStringLiteral("No files found to scan"));
    expect_state(*ui, ENDED_WITHOUT_RESULT);
}

void ScanControllerTest::stop_while_comparing_ends_aborted() {
    auto dir = make_temp_dir();
    const QString folder = make_distinct_images(*dir, 6);
    auto ui = make_window();
    ui->action_result_label->setText("earlier text");
    ui->result_duplicates->setText("Duplicates Found: 7");
    PhaseGate gate;
    // The gate keeps its default point, comparing, so the reading phase is over and the stop
    // counts as an abort.
    gate.attach_to_scans_of(*ui);
    ui->folder_input->setText(folder);
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return gate.reached.load(); }, 60000));

    QTest::mouseClick(ui->stop_btn, Qt::LeftButton);
    QCOMPARE(ui->status_label->text(), QStringLiteral("Stopping scan... Please wait."));
    expect_state(*ui, STOPPING);
    gate.release.release();
    QVERIFY(QTest::qWaitFor([&] { return ui->start_btn->isEnabled(); }, 60000));
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scan Aborted by User"));
    expect_state(*ui, ENDED_WITHOUT_RESULT);
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 0"));
    // What an earlier scan found does not stand beside this outcome.
    QCOMPARE(ui->action_result_label->text(), QString());
    QVERIFY(!ui->scan_result.has_value());
}

void ScanControllerTest::clear_while_stopping_then_outcome() {
    auto dir = make_temp_dir();
    const QString folder = make_distinct_images(*dir, 6);
    auto ui = make_window();
    PhaseGate gate;
    gate.point = PhaseGate::Point::reading;  // stop after a fingerprint was recorded
    gate.attach_to_scans_of(*ui);
    ui->folder_input->setText(folder);
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return gate.reached.load(); }, 60000));
    QTest::mouseClick(ui->stop_btn, Qt::LeftButton);
    // Clear is pressed in the gap between Stop and the outcome, while the worker is still held.
    QTest::mouseClick(ui->clear_btn, Qt::LeftButton);
    QVERIFY(ui->status_label->text().isEmpty());
    QCOMPARE(ui->scanning_label->text(), QStringLiteral("Scanning: 0"));
    // Clearing empties the texts but must not free Start, since the old thread is still alive.
    // Clear itself is now off, so STOPPING does not describe this moment.
    QVERIFY(!ui->start_btn->isEnabled());
    QVERIFY(!ui->clear_btn->isEnabled());
    QVERIFY(ui->progress_bar->isVisible());
    gate.release.release();
    QVERIFY(QTest::qWaitFor([&] { return ui->start_btn->isEnabled(); }, 60000));
    // The outcome is still reported after the clear, in place of the emptied status.
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scan Aborted by User"));
    expect_state(*ui, ENDED_WITHOUT_RESULT);
}

void ScanControllerTest::live_counts_data() {
    QTest::addColumn<qint64>("scanned");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("duplicates");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("scanning");
    const QString reading = QStringLiteral("Reading images...");
    // The expected 28 is what dividing first and then truncating gives: 29 / 100 * 100 is
    // 28.999... in double precision. Multiplying first would give 29 and fail; 57 of 100 gives 56
    // for the same reason.
    QTest::newRow("29 of 100") << 29LL << 100LL << -1LL << 28 << reading << "Scanning: 29/100";
    QTest::newRow("57 of 100") << 57LL << 100LL << -1LL << 56 << reading << "Scanning: 57/100";
    QTest::newRow("1 of 3") << 1LL << 3LL << -1LL << 33 << reading << "Scanning: 1/3";
    QTest::newRow("100 of 100") << 100LL << 100LL << -1LL << 100 << reading << "Scanning: 100/100";
    // With duplicates known, the status text changes as the share grows: 20% is still analyzing,
    // 30% is already comparing and 70% is already finalizing.
    QTest::newRow("2 of 10") << 2LL << 10LL << 4LL << 20 << "Analyzing image signatures..."
                             << "Analyzing: 2/10";
    QTest::newRow("3 of 10") << 3LL << 10LL << 0LL << 30 << "Comparing images... This may take a moment."
                             << "Analyzing: 3/10";
    QTest::newRow("7 of 10") << 7LL << 10LL << 1LL << 70 << "Finalizing results..."
                             << "Analyzing: 7/10";
    // No share can be computed from a total of 0. The -1 in the bar column tells the test to
    // expect an untouched bar.
    QTest::newRow("total 0 keeps the bar") << 0LL << 0LL << 0LL << -1 << "Analyzing image signatures..."
                                           << "Analyzing: 0/0";
}

void ScanControllerTest::live_counts() {
    QFETCH(qint64, scanned);
    QFETCH(qint64, total);
    QFETCH(qint64, duplicates);
    QFETCH(int, bar);
    QFETCH(QString, status);
    QFETCH(QString, scanning);
    auto ui = make_window();
    // Set by hand because no scan runs here; without it the update would be ignored.
    ui->scan_in_progress = true;
    // The review count is -1 together with duplicates while reading, and a fixed 2 otherwise.
    update_live_counts(*ui, scanned, total, duplicates, duplicates == -1 ? -1 : 2);
    QCOMPARE(ui->status_label->text(), status);
    QCOMPARE(ui->scanning_label->text(), scanning);
    if (duplicates == -1) {
        // The -1 is a marker and must not show up in the label.
        QCOMPARE(ui->duplicates_label->text(), QStringLiteral("Analyzing Duplicates: 0"));
    } else {
        QCOMPARE(ui->duplicates_label->text(), QStringLiteral("Analyzing Duplicates: %1").arg(duplicates));
        QCOMPARE(ui->review_label->text(), QStringLiteral("Analyzing Review: 2"));
    }
    if (bar >= 0) {
        // The first usable total takes the bar out of its busy state, where the maximum is 0, to a
        // range of 100.
        QCOMPARE(ui->progress_bar->maximum(), 100);
        QCOMPARE(ui->progress_bar->value(), bar);
    } else {
        QCOMPARE(ui->progress_bar->maximum(), 0);  // still busy
    }
}

void ScanControllerTest::late_progress_is_ignored() {
    auto ui = make_window();
    update_live_counts(*ui, 5, 10, 1, 1);  // no scan in progress
    // Had the update been taken, this would read "Analyzing: 5/10".
    QCOMPARE(ui->scanning_label->text(), QStringLiteral("Scanning: 0"));
    QVERIFY(ui->status_label->text().isEmpty());
}

void ScanControllerTest::failing_scan_returns_to_a_startable_state() {
    auto dir = make_temp_dir();
    const QString folder = dir->filePath("cannot log");
    write_photo(folder + "/a.jpg", 1);
    // A file to skip is needed, so that there is a log to write and the writing can fail.
    write_bytes(folder + "/notes.txt", "other");
    // The skipped-files log's name is the time of day; a folder under every name of the next minutes
    // makes writing it fail, as a full disk or a read-only folder would.
    const QDateTime now = QDateTime::currentDateTime();
    // 300 names, one per second, block five minutes from now on, enough to cover the second
    // failing scan further down as well.
    for (int second = 0; second < 300; ++second) {
        QDir().mkpath(folder + "/skipped_files_log_" + now.addSecs(second).toString("HHmmss") + ".txt");
    }
    auto ui = make_window();
    QVERIFY(scan_to_outcome(*ui, folder));
    QVERIFY2(ui->status_label->text().startsWith("Scan failed: "), qPrintable(ui->status_label->text()));
    QVERIFY(ui->status_label->property("failure").toBool());
    expect_state(*ui, ENDED_WITHOUT_RESULT);
    // No scan has completed in this window yet, so there is no earlier result to keep.
    QVERIFY(!ui->scan_result.has_value());

    // After a complete scan of another folder, a failure clears that folder's results from view; the
    // last complete result itself is kept.
    const QString good = dir->filePath("good");
    write_photo(good + "/a.jpg", 1);
    // The same seed as the picture above, which makes it the one duplicate expected.
    write_photo(good + "/copy/a.jpg", 1);
    write_bytes(good + "/notes.txt", "other");
    QVERIFY(scan_to_outcome(*ui, good));
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 1"));
    // The earlier failure mark has to be taken off again by a successful scan.
    QVERIFY(!ui->status_label->property("failure").toBool());
    QVERIFY(scan_to_outcome(*ui, folder));
    QVERIFY(ui->status_label->text().startsWith("Scan failed: "));
    QCOMPARE(ui->result_duplicates->text(), QStringLiteral("Duplicates Found: 0"));
    QCOMPARE(ui->result_review->text(), QStringLiteral("Review Required: 0"));
    QCOMPARE(ui->action_result_label->text(), QString());
    QVERIFY(ui->scan_result.has_value());

    // And a new scan can start and complete.
    QDir(folder).removeRecursively();
    write_photo(folder + "/a.jpg", 1);
    QVERIFY(scan_to_outcome(*ui, folder));
    QCOMPARE(ui->status_label->text(), QStringLiteral("Scan Completed"));
}

void ScanControllerTest::closing_during_a_scan_ends_its_thread() {
    auto dir = make_temp_dir();
    const QString folder = make_distinct_images(*dir, 30);
    auto ui = make_window();
    ui->folder_input->setText(folder);
    QTest::mouseClick(ui->start_btn, Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, so the last check can tell that the
    // worker is really gone after the window was deleted.
    QPointer<Worker> worker = ui->worker;
    QVERIFY(worker != nullptr);
    // Waits for the first progress to show, so that Exit is pressed with the thread at work and
    // not merely created.
    QVERIFY(QTest::qWaitFor([&] { return ui->scanning_label->text() != "Scanning: 0"; }, 60000));
    QTest::mouseClick(ui->exit_btn, Qt::LeftButton);
    QVERIFY(!ui->window->isVisible());
    ui.reset();  // what the program does once its event loop has returned
    QVERIFY(worker.isNull());
}

void ScanControllerTest::browse_fills_the_field_unless_cancelled() {
    auto ui = make_window();
    ui->folder_input->setText("/kept");
    // Stands in for the folder dialog, which would otherwise wait for a user. An empty string
    // means cancelled, and the field keeps its text.
    ui->choose_folder = [](QWidget*) { return QString(); };
    QTest::mouseClick(ui->browse_btn, Qt::LeftButton);
    QCOMPARE(ui->folder_input->text(), QStringLiteral("/kept"));
    ui->choose_folder = [](QWidget*) { return QStringLiteral("/home/ann/Pictures"); };
    QTest::mouseClick(ui->browse_btn, Qt::LeftButton);
    QCOMPARE(ui->folder_input->text(), QStringLiteral("/home/ann/Pictures"));
}

// A scan started from the keyboard: the focus goes to Stop while it runs and to the findings after it,
// never on to Exit, where one more Space would quit.
void ScanControllerTest::the_keyboard_keeps_its_place_through_a_scan() {
    auto dir = make_temp_dir();
    const QString folder = make_mixed_folder(*dir);
    auto ui = make_window();
    ui->window->activateWindow();
    // Keyboard focus exists only in the active window; without this wait, focusWidget() could be
    // null.
    QVERIFY(QTest::qWaitForWindowActive(ui->window.get()));
    QCOMPARE(QApplication::focusWidget(), ui->folder_input);
    ui->folder_input->setText(folder);
    // From the field to Start Scan along the window's order: Browse, Protected Folders…, the four levels
    // (one stop for the group), the two boxes.
    for (int tab = 0; tab < 6; ++tab) {
        // Each Tab goes to the widget focused at that moment. Six presses: Browse, Protected
        // Folders, the level group, the two boxes, then Start.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), ui->start_btn);
    QTest::keyClick(ui->start_btn, Qt::Key_Space);
    // Start is disabled by its own click, and Qt would then pass the focus to the next widget in
    // line; the window has to place it on Stop.
    QCOMPARE(QApplication::focusWidget(), ui->stop_btn);
    QVERIFY(QTest::qWaitFor([&] { return ui->start_btn->isEnabled(); }, 60000));
    // Needs a scan that found something, which the copy in the mixed folder provides.
    QCOMPARE(QApplication::focusWidget(), ui->review_findings_btn);
}

}  // namespace

// Returned as a plain QObject, because the test class is in an unnamed namespace and cannot be
// named from other files.
std::unique_ptr<QObject> make_scan_controller_test() {
    return std::make_unique<ScanControllerTest>();
}

}  // namespace pairwick::gui::test

#include "scan_controller_test.moc"
