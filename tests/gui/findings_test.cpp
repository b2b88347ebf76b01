// The findings window: its rows, the user's choices and what the actions then move, undo, thumbnails
// and the compare.
#include <QApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <cstdlib>

#include "difference_elide.h"
#include "findings_window.h"
#include "fingerprints/fingerprint_store.h"
#include "gui_test_support.h"
#include "gui_tests.h"

namespace pairwick::gui::test {

namespace {

// One picture to make and the figures the scan result will report for it. The figures are invented
// and don't describe the file on disk: a.jpg is written at 400 by 300 but reported with 100 pixels
// and 300 bytes, so tests can state exact texts and totals.
struct Made {
    const char* name;
    // In order: pixels, size in bytes, and the time that decides which file is oldest. The
    // keep-by-rule tests depend on these values, so changing one can change which file a group
    // keeps.
    FileStats stats;
};

// Real pictures under a result made by hand, so that every group is known. a.jpg displaced b.jpg,
// which had displaced c.jpg: one group keeps a.jpg. e.jpg keeps a damaged download. ref.jpg has a
// look-alike for review.
const Made FILES[] = {
    {"a.jpg", {100, 300, 3000.0}}, {"b.jpg", {100, 500, 1000.0}},    {"sub/c.jpg", {50, 200, 2000.0}},
    {"e.jpg", {10, 100, 5000.0}},  {"broken.jpg", {20, 50, 4000.0}}, {"ref.jpg", {80, 80, 80.0}},
    {"cand.jpg", {80, 70, 90.0}},
};

// Writes the pictures into a temporary folder, builds a ScanResult over them by hand and passes it
// to a real main window as if a scan had just ended. Tests then act through that window and the
// findings window it opens, and look up rows and paths by the short names in FILES.
struct FindingsFixture {
    // The order of these three members matters. folder is built from dir, so dir must come first,
    // and ui is destroyed before dir, so the window is gone when the temporary folder is removed.
    std::unique_ptr<QTemporaryDir> dir = make_temp_dir();
    QString folder = dir->filePath("scanned");
    std::unique_ptr<MainWindow> ui = make_window();

    FindingsFixture() {
        // Each good picture gets its own seed, so that no two are written from the same one.
        int seed = 1;
        for (const Made& file : FILES) {
            const QString name = QString::fromUtf8(file.name);
            // Creates the parent folder too, which sub/c.jpg needs before it can be written.
            QDir().mkpath(QFileInfo(at(name)).path());
            if (name == "broken.jpg") {
                // The bytes start like a JPEG and then stop making sense, so the file exists and
                // can be moved, but decoding it fails.
                write_bytes(at(name), QByteArray("\xFF\xD8\xFF\xE0 cut off in the download"));
            } else {
                write_photo(at(name), seed++, 400, 300);
            }
        }
        ScanResult result;
        // This order is significant: the expected lists in the choice tests repeat it for the
        // copies that still move.
        result.duplicates = {p("sub/c.jpg"), p("b.jpg"), p("broken.jpg")};
        result.review = {{p("cand.jpg"), p("ref.jpg")}};
        // Two entries form a chain: c.jpg is a duplicate of b.jpg, and b.jpg of a.jpg. The
        // findings have to follow it to the end and show one group of three under a.jpg.
        result.dup_groups.insert({p("b.jpg"), {p("b.jpg"), {p("sub/c.jpg")}}});
        result.dup_groups.insert({p("a.jpg"), {p("a.jpg"), {p("b.jpg")}}});
        result.dup_groups.insert({p("e.jpg"), {p("e.jpg"), {p("broken.jpg")}}});
        result.review_groups.insert({p("ref.jpg"), {p("ref.jpg"), {p("cand.jpg")}}});
        for (const Made& file : FILES) {
            result.inventory.images.push_back(p(file.name));
        }
        result.dup_folder = p("Duplicates");
        result.review_folder = p("For Review");
        result.recoverable_size = "1 KB";
        result.folder = to_engine_path(folder);
        for (const Made& file : FILES) {
            // The identity is read from the file on disk, so this has to run after the pictures
            // are written. Only the stats beside it are invented.
            struct stat info {};
            ::lstat(p(file.name).c_str(), &info);
            result.scanned.insert(p(file.name), {file.stats, identity_of(info)});
        }
        ui->folder_input->setText(folder);
        // The result goes in the way a finished scan delivers it, and only then is the findings
        // window opened, because window() and model() dereference the pointer to it.
        scan_finished(*ui, result);
        open_findings(*ui);
    }

    QString at(const QString& relative) const { return folder + "/" + relative; }
    Path p(const QString& relative) const { return to_engine_path(at(relative)); }
    FindingsWindow& window() const { return *ui->findings_window; }
    FindingsModel& model() const { return *window().model(); }

    // The row of `name` in the list, in `column`.
    QModelIndex row(const QString& name, int column = FindingsModel::name_column) const {
        // Groups are the top-level rows and files are their children. Folder and name are joined
        // and compared with the full path, so "sub/c.jpg" matches folder ".../sub" with name
        // "c.jpg". An unknown name gives an invalid index. Choices can reorder rows, so look a row
        // up again after a change instead of keeping the index.
        for (int group = 0; group < model().rowCount(); ++group) {
            const QModelIndex parent = model().index(group, 0);
            for (int file = 0; file < model().rowCount(parent); ++file) {
                const QModelIndex index = model().index(file, 0, parent);
                if (model().data(index.siblingAtColumn(FindingsModel::folder_column)).toString() + "/" +
                        model().data(index).toString() ==
                    at(name)) {
                    return index.siblingAtColumn(column);
                }
            }
        }
        return {};
    }

    QStringList names_in(int group) const {
        // Returns bare file names in display order, so sub/c.jpg appears as "c.jpg". The tests
        // rely on the kept file coming first.
        QStringList names;
        const QModelIndex parent = model().index(group, 0);
        for (int file = 0; file < model().rowCount(parent); ++file) {
            names << model().data(model().index(file, 0, parent)).toString();
        }
        return names;
    }

    // "copy>kept" for every duplicate the main window's actions would now move.
    QStringList chosen() const {
        QStringList pairs;
        // Asks for the selection from the current findings instead of reading the check boxes, so
        // a test sees what a move would act on, in the order it would receive it. Look-alikes are
        // not part of this list.
        for (const ActionItem& item : selection_of(*ui->findings, *ui->scan_result, true, false).duplicates) {
            pairs << QFileInfo(to_display_path(item.path)).fileName() + ">" +
                         QFileInfo(to_display_path(item.kept)).fileName();
        }
        return pairs;
    }

    void press(QPushButton* button, std::function<void(QMessageBox*)> answer, SeenBox* seen = nullptr) {
        // The answer must be arranged before the click, since the click can open a message box
        // that waits for a reply before returning.
        answer_next_box(std::move(answer), seen);
        QTest::mouseClick(button, Qt::LeftButton);
        // A failed QVERIFY returns from press only. The failure is recorded, but the calling test
        // carries on with its next line.
        QVERIFY(wait_for_action(*ui));
    }
};

// Every group keeps a file that is not chosen to move, and it is the group's keeper.
bool every_group_keeps_a_file(const Findings& findings) {
    // move runs parallel to the group's files and keeper is an index into it, so each group needs
    // at least one file. Findings with no groups at all pass.
    for (const FindingGroup& group : findings.groups) {
        if (group.move[group.keeper] || std::count(group.move.begin(), group.move.end(), false) < 1) {
            return false;
        }
    }
    return true;
}

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test it is named after. Tests that need the findings build their own fixture, once per data row,
// so the files moved or choices made in one don't reach the next.
class FindingsTest : public QObject {
    Q_OBJECT

private slots:
    void rows_follow_displaced_keepers_to_the_file_kept();
    void review_findings_is_enabled_with_the_actions();
    void choices_become_what_the_actions_move_data();
    void choices_become_what_the_actions_move();
    void last_file_of_a_group_always_stays_data();
    void last_file_of_a_group_always_stays();
    void move_after_changes_moves_exactly_the_chosen_files_and_undo_puts_them_back();
    void secure_delete_can_be_undone_from_the_window();
    void thumbnails_are_made_off_the_gui_thread_and_a_broken_file_shows_its_error();
    void keyboard_and_the_compare_kept_in_step();
    void two_clips_are_compared_frame_by_frame();
    void long_texts_are_cut_where_they_agree();
};

void FindingsTest::rows_follow_displaced_keepers_to_the_file_kept() {
    FindingsFixture f;
    FindingsModel& model = f.model();
    QCOMPARE(model.rowCount(), 3);
    // The chain c.jpg to b.jpg to a.jpg has become one group: three files, of which the two that
    // are not kept will move.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Duplicates of a.jpg: 3 files, 2 to move"));
    QCOMPARE(f.names_in(0), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    QCOMPARE(f.names_in(1), (QStringList{"e.jpg", "broken.jpg"}));
    QCOMPARE(model.data(model.index(2, 0)).toString(),
             QStringLiteral("Look-alikes of ref.jpg: 2 files, 1 to move"));
    QCOMPARE(f.names_in(2), (QStringList{"ref.jpg", "cand.jpg"}));

    // The kept file has no check box; each copy is checked and says why it is not kept.
    QCOMPARE(model.data(f.row("a.jpg", FindingsModel::move_column)).toString(), QStringLiteral("Kept"));
    // An invalid value for the check state is what makes a view draw no check box; Qt::Unchecked
    // would draw an empty one.
    QVERIFY(!model.data(f.row("a.jpg", FindingsModel::move_column), Qt::CheckStateRole).isValid());
    QCOMPARE(model.data(f.row("b.jpg", FindingsModel::move_column), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // b.jpg has 500 bytes against 300 for a.jpg and the same 100 pixels, so "smaller" or "fewer
    // pixels" would be untrue. The reason has to admit that the larger file was displaced.
    QCOMPARE(model.data(f.row("b.jpg", FindingsModel::reason_column)).toString(),
             QStringLiteral("larger file, but displaced"));
    // c.jpg is compared with a.jpg, the file finally kept, although the scan result lists it under
    // b.jpg. The numbers come from the invented stats.
    QCOMPARE(model.data(f.row("sub/c.jpg", FindingsModel::reason_column)).toString(),
             QStringLiteral("fewer pixels (50 against 100)"));
    QCOMPARE(model.data(f.row("cand.jpg", FindingsModel::reason_column)).toString(),
             QStringLiteral("looks alike: for review"));
    QCOMPARE(model.data(f.row("sub/c.jpg", FindingsModel::folder_column)).toString(), f.at("sub"));
    QCOMPARE(model.data(f.row("b.jpg", FindingsModel::size_column)).toString(), QStringLiteral("500 Bytes"));
    QCOMPARE(model.data(f.row("b.jpg", FindingsModel::distance_column)).toString(), QStringLiteral("p 0, d 0"));
    // A screen reader hears the file a check box belongs to.
    QCOMPARE(model.data(f.row("b.jpg", FindingsModel::move_column), Qt::AccessibleTextRole).toString(),
             QStringLiteral("Move b.jpg"));
    // No cell is silent: a group row's other cells say what the row is, the kept file's distance says why
    // it has none.
    QCOMPARE(model.data(model.index(0, FindingsModel::size_column), Qt::AccessibleTextRole).toString(),
             QStringLiteral("Duplicates of a.jpg: 3 files, 2 to move"));
    QCOMPARE(model.data(f.row("a.jpg", FindingsModel::distance_column), Qt::AccessibleTextRole).toString(),
             QStringLiteral("no distance: the file kept"));
    // The total covers the files chosen to move in all three groups, the look-alike included: 500
    // for b.jpg, 200 for c.jpg, 50 for broken.jpg and 70 for cand.jpg make 820.
    QCOMPARE(part<QLabel>(f.window(), "summary_label")->text(),
             QStringLiteral("3 groups, 4 files chosen to move, 820 Bytes"));

    // Every control can be named by a screen reader.
    for (QWidget* widget : f.window().findChildren<QWidget*>()) {
        // Only buttons and item views are checked; labels and plain container widgets may go
        // without an accessible name.
        if (qobject_cast<QAbstractButton*>(widget) != nullptr ||
            qobject_cast<QAbstractItemView*>(widget) != nullptr) {
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->metaObject()->className()));
        }
    }
}

void FindingsTest::review_findings_is_enabled_with_the_actions() {
    FindingsFixture f;
    QVERIFY(f.ui->review_findings_btn->isEnabled());
    QCOMPARE(f.ui->review_findings_btn->text(), QStringLiteral("Review Findings"));
    // Clearing the results must disable the review button together with the move button, as there
    // is nothing left to review or move.
    clear_results(*f.ui);
    QVERIFY(!f.ui->review_findings_btn->isEnabled());
    QVERIFY(!f.ui->move_dup_btn->isEnabled());
}

void FindingsTest::choices_become_what_the_actions_move_data() {
    // choice names the branch the test takes, and moved is the full "copy>kept" list expected
    // afterwards, order included. Copies the scan already listed keep their place, and files that
    // start to move because of the choice follow them.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("moved");
    // Unchanged, exactly the scan's list in its order.
    QTest::newRow("unchanged") << "" << QStringList{"c.jpg>a.jpg", "b.jpg>a.jpg", "broken.jpg>e.jpg"};
    QTest::newRow("uncheck") << "uncheck c" << QStringList{"b.jpg>a.jpg", "broken.jpg>e.jpg"};
    // b.jpg leaves the list because it is now kept, c.jpg stays first but points to b.jpg, and
    // a.jpg is new, so it comes last.
    QTest::newRow("keep instead") << "instead b" << QStringList{"c.jpg>b.jpg", "broken.jpg>e.jpg", "a.jpg>b.jpg"};
    // b.jpg (1000) is older than c.jpg (2000) and a.jpg (3000), and broken.jpg (4000) is older
    // than e.jpg (5000). Both groups therefore change keeper, even though one of the new keepers
    // is the damaged file.
    QTest::newRow("oldest") << "oldest" << QStringList{"c.jpg>b.jpg", "a.jpg>b.jpg", "e.jpg>broken.jpg"};
    // b.jpg wins its group with 500 bytes against 300 and 200. e.jpg has 100 against 50 for
    // broken.jpg, so the second group stays as it was.
    QTest::newRow("largest") << "largest" << QStringList{"c.jpg>b.jpg", "broken.jpg>e.jpg", "a.jpg>b.jpg"};
    // A tie keeps the file already kept.
    QTest::newRow("most pixels") << "pixels" << QStringList{"c.jpg>a.jpg", "b.jpg>a.jpg", "e.jpg>broken.jpg"};
    // Only c.jpg lies in the chosen folder "sub", so its group changes keeper. The group of e.jpg
    // has no file there and is left alone.
    QTest::newRow("in folder") << "folder" << QStringList{"b.jpg>c.jpg", "broken.jpg>e.jpg", "a.jpg>c.jpg"};
}

void FindingsTest::choices_become_what_the_actions_move() {
    QFETCH(QString, choice);
    QFETCH(QStringList, moved);
    FindingsFixture f;
    FindingsWindow& window = f.window();
    if (choice == "uncheck c") {
        QVERIFY(
            f.model().setData(f.row("sub/c.jpg", FindingsModel::move_column), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(f.model().data(f.row("sub/c.jpg", FindingsModel::reason_column)).toString(),
                 QStringLiteral("stays: your choice"));
    } else if (choice == "instead b") {
        part<QTreeView>(window, "list")->setCurrentIndex(f.row("b.jpg"));
        QTest::mouseClick(part<QPushButton>(window, "keep_instead_btn"), Qt::LeftButton);
        // The new keeper moves to the front and the others keep their order behind it. The current
        // row must follow b.jpg from second to first place, which the next check confirms.
        QCOMPARE(f.names_in(0), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
        QCOMPARE(f.model().data(part<QTreeView>(window, "list")->currentIndex()).toString(),
                 QStringLiteral("b.jpg"));
    } else if (choice == "oldest") {
        QTest::mouseClick(part<QPushButton>(window, "keep_oldest_btn"), Qt::LeftButton);
        // Two of the three groups change keeper. The look-alike group already keeps its oldest
        // file, ref.jpg with 80 against 90.
        QCOMPARE(part<QLabel>(window, "status_label")->text(),
                 QStringLiteral("2 groups now keep the oldest file."));
    } else if (choice == "largest") {
        QTest::mouseClick(part<QPushButton>(window, "keep_largest_btn"), Qt::LeftButton);
    } else if (choice == "pixels") {
        QTest::mouseClick(part<QPushButton>(window, "keep_most_pixels_btn"), Qt::LeftButton);
    } else if (choice == "folder") {
        // Replaces the folder dialog, which would otherwise wait for a user. Capturing f by
        // reference is fine because f owns the window that holds this function.
        window.choose_folder = [&f](QWidget*) { return f.at("sub"); };
        QTest::mouseClick(part<QPushButton>(window, "keep_in_folder_btn"), Qt::LeftButton);
        QCOMPARE(f.names_in(0).first(), QStringLiteral("c.jpg"));
    }
    QCOMPARE(f.chosen(), moved);
    // Runs after every kind of choice: whatever was picked, no group may be left with its keeper
    // marked to move.
    QVERIFY(every_group_keeps_a_file(*f.ui->findings));
}

void FindingsTest::last_file_of_a_group_always_stays_data() {
    // The word before the first space is the verb and the rest is the path relative to the scanned
    // folder. Attempts in a row build on each other, so "check b.jpg" after "instead b.jpg" tries
    // to move the file that has just become the keeper.
    QTest::addColumn<QStringList>("attempts");  // "check NAME", "uncheck NAME", "space NAME", "instead NAME"
    QTest::newRow("check the kept file") << QStringList{"check a.jpg"};
    QTest::newRow("space on the kept file") << QStringList{"space a.jpg", "space a.jpg"};
    QTest::newRow("keep another, then check it")
        << QStringList{"instead b.jpg", "check b.jpg", "space b.jpg", "check a.jpg"};
    QTest::newRow("two-file group, round and round")
        << QStringList{"uncheck broken.jpg", "check broken.jpg", "instead broken.jpg", "check broken.jpg",
                       "space broken.jpg",   "instead e.jpg",    "check e.jpg"};
    QTest::newRow("check everything") << QStringList{"check a.jpg",   "check b.jpg",      "check sub/c.jpg",
                                                     "check e.jpg",   "check broken.jpg", "check ref.jpg",
                                                     "check cand.jpg"};
    QTest::newRow("review reference") << QStringList{"space ref.jpg", "instead cand.jpg", "check cand.jpg"};
}

void FindingsTest::last_file_of_a_group_always_stays() {
    QFETCH(QStringList, attempts);
    FindingsFixture f;
    FindingsWindow& window = f.window();
    for (const QString& attempt : attempts) {
        const QString verb = attempt.section(' ', 0, 0);
        const QString name = attempt.section(' ', 1);
        // Looked up again for each attempt, because an earlier "instead" may have moved the rows.
        const QModelIndex box = f.row(name, FindingsModel::move_column);
        QVERIFY2(box.isValid(), qPrintable(name));
        if (verb == "check" || verb == "uncheck") {
            // The result of setData is deliberately not checked. The model may refuse the change;
            // what counts is the state afterwards.
            f.model().setData(box, verb == "check" ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        } else if (verb == "space") {
            part<QTreeView>(window, "list")->setFocus();
            part<QTreeView>(window, "list")->setCurrentIndex(f.row(name));
            // Goes through the list's own key handling, a different way to the same check box than
            // calling setData.
            QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_Space);
        } else {
            part<QTreeView>(window, "list")->setCurrentIndex(f.row(name));
            QTest::mouseClick(part<QPushButton>(window, "keep_instead_btn"), Qt::LeftButton);
        }
        // Checked after each attempt and not just at the end, since a later step could repair a
        // group that had briefly lost its keeper.
        QVERIFY2(every_group_keeps_a_file(*f.ui->findings), qPrintable(attempt));
        // The engine's selection never moves the file a group keeps either.
        for (const ActionItem& item : selection_of(*f.ui->findings, *f.ui->scan_result, true, true).duplicates) {
            QVERIFY2(item.path != item.kept, qPrintable(attempt));
        }
    }
}

void FindingsTest::move_after_changes_moves_exactly_the_chosen_files_and_undo_puts_them_back() {
    FindingsFixture f;
    FindingsWindow& window = f.window();
    QVERIFY(!part<QPushButton>(window, "undo_btn")->isEnabled());
    // Keep b.jpg instead of a.jpg, and leave c.jpg where it is; each change is told.
    const QSignalSpy changes(&window, &FindingsWindow::choice_changed);
    part<QTreeView>(window, "list")->setCurrentIndex(f.row("b.jpg"));
    QTest::mouseClick(part<QPushButton>(window, "keep_instead_btn"), Qt::LeftButton);
    QVERIFY(f.model().setData(f.row("sub/c.jpg", FindingsModel::move_column), Qt::Unchecked, Qt::CheckStateRole));
    // One signal for the new keeper and one for the unchecked box. The spy is connected before
    // both, so neither can be missed.
    QCOMPARE(changes.count(), 2);

    SeenBox seen;
    f.press(f.ui->move_dup_btn, yes, &seen);
    // The Part's question stays; below it, how many files go where.
    QVERIFY(seen.labels.contains("Move duplicate files?"));
    // The two files are a.jpg, now a copy of b.jpg, and broken.jpg. c.jpg was unchecked and b.jpg
    // is kept.
    QVERIFY(seen.labels.contains(QStringLiteral("2 duplicate files go into %1.").arg(f.at("Duplicates"))));
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("2 files moved successfully"));
    QCOMPARE(file_names(f.at("Duplicates/Images")), (QStringList{"a.jpg", "broken.jpg"}));
    // cand.jpg is in this list because moving duplicates must leave the look-alikes where they
    // are, even when they are checked for their own action.
    for (const char* stays : {"b.jpg", "sub/c.jpg", "e.jpg", "ref.jpg", "cand.jpg"}) {
        QVERIFY2(QFile::exists(f.at(stays)), stays);
    }

    QVERIFY(part<QPushButton>(window, "undo_btn")->isEnabled());
    QTest::mouseClick(part<QPushButton>(window, "undo_btn"), Qt::LeftButton);
    // The undo ends some time after the click, so the label and the files are only looked at once
    // the action has finished.
    QVERIFY(wait_for_action(*f.ui));
    QCOMPARE(part<QLabel>(window, "status_label")->text(), QStringLiteral("2 files put back."));
    QVERIFY(QFile::exists(f.at("a.jpg")) && QFile::exists(f.at("broken.jpg")));
    QVERIFY(file_names(f.at("Duplicates/Images")).isEmpty());
    // The move can be undone once; with it put back, there is nothing left for the button to undo.
    QVERIFY(!part<QPushButton>(window, "undo_btn")->isEnabled());

    // What the undo put back is what the scan read: the same choices move it again.
    f.press(f.ui->move_dup_btn, yes);
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("2 files moved successfully"));
    QCOMPARE(file_names(f.at("Duplicates/Images")), (QStringList{"a.jpg", "broken.jpg"}));
}

void FindingsTest::secure_delete_can_be_undone_from_the_window() {
    FindingsFixture f;
    f.press(f.ui->secure_delete_btn, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QCOMPARE(f.ui->status_label->text(), QStringLiteral("Files sent to Recycle Bin."));
    QVERIFY(!QFile::exists(f.at("b.jpg")));
    // The actions are spent, but the way to Undo Last Move stays open.
    QVERIFY(!f.ui->secure_delete_btn->isEnabled());
    QVERIFY(f.ui->review_findings_btn->isEnabled());
    // Closes the window and reopens it from the main window's button, to show that undo is still
    // available to a user who had already closed the findings.
    f.window().close();
    QTest::mouseClick(f.ui->review_findings_btn, Qt::LeftButton);
    QVERIFY(f.window().isVisible());
    QTest::mouseClick(part<QPushButton>(f.window(), "undo_btn"), Qt::LeftButton);
    QVERIFY(wait_for_action(*f.ui));
    // Four files: the duplicates b.jpg, c.jpg and broken.jpg, and the look-alike cand.jpg. Unlike
    // the move of duplicates, this action takes both kinds.
    QCOMPARE(part<QLabel>(f.window(), "status_label")->text(), QStringLiteral("4 files put back."));
    for (const Made& file : FILES) {
        QVERIFY2(QFile::exists(f.at(file.name)), file.name);
    }
    // With the files back in place the results are valid again, so the actions that were spent are
    // offered once more.
    QVERIFY(f.ui->secure_delete_btn->isEnabled());
}

void FindingsTest::thumbnails_are_made_off_the_gui_thread_and_a_broken_file_shows_its_error() {
    FindingsFixture f;
    ThumbnailLoader& loader = *part<ThumbnailLoader>(f.window(), "loader");
    // Lets the window's own loader finish first, so that its work doesn't overlap with what is
    // observed on the second loader.
    loader.wait_until_idle();
    QTest::qWait(10);
    // A fresh loader, held at the start of every picture until the test lets it go.
    ThumbnailLoader held(1 << 20);
    QSemaphore go;
    QThread* maker = nullptr;
    // Called on the thread that makes the picture, which then blocks in acquire until the test
    // releases the semaphore. It refers to maker and go, which are destroyed before held, so the
    // loader has to be idle before the test returns.
    held.on_making = [&](const Path&) {
        maker = QThread::currentThread();
        go.acquire();
    };
    QSignalSpy ready(&held, &ThumbnailLoader::ready);
    // A second model over the same result and findings, but served by the held loader. Group 1 is
    // that of e.jpg, with broken.jpg as its second file.
    FindingsModel model(*f.ui->scan_result, *f.ui->findings, held);
    const QModelIndex group = model.index(1, 0);
    const QModelIndex broken = model.index(1, 0, group);
    QCOMPARE(model.data(broken).toString(), QStringLiteral("broken.jpg"));

    // The list is served at once, with a placeholder, while the picture is still to be made.
    const QImage waiting = model.data(broken, Qt::DecorationRole).value<QImage>();
    QCOMPARE(waiting.size(), QSize(FindingsModel::THUMBNAIL_BOX, FindingsModel::THUMBNAIL_BOX));
    // Asking for the decoration has only requested the picture; until it is made, find returns
    // null and the model shows the placeholder.
    QVERIFY(held.find(f.p("broken.jpg"), FindingsModel::THUMBNAIL_BOX) == nullptr);
    // Far more permits than this picture needs, so that the pictures requested later in the test
    // are not held up.
    go.release(100);
    QVERIFY(ready.wait(10000));
    // maker is written on the other thread, so it is read only after ready has arrived.
    QVERIFY(maker != nullptr && maker != QThread::currentThread());

    // The damaged download shows a red cross, its error in the tooltip, and "cannot read".
    const QImage cross = model.data(broken, Qt::DecorationRole).value<QImage>();
    QVERIFY(cross != waiting);
    QCOMPARE(QColor(cross.pixel(FindingsModel::THUMBNAIL_BOX / 2, FindingsModel::THUMBNAIL_BOX / 2)).red(), 0xFF);
    QVERIFY(model.data(broken, Qt::ToolTipRole).toString().contains("Cannot show it: "));
    QCOMPARE(model.data(broken.siblingAtColumn(FindingsModel::dimensions_column)).toString(),
             QStringLiteral("cannot read"));

    // A good picture arrives whole, with its own size.
    const QModelIndex kept = model.index(0, 0, model.index(0, 0));
    // The returned image is dropped: the call is made because asking for the decoration is what
    // starts the picture.
    model.data(kept, Qt::DecorationRole);
    QVERIFY(QTest::qWaitFor([&] { return held.find(f.p("a.jpg"), FindingsModel::THUMBNAIL_BOX) != nullptr; }));
    // 400 by 300 is scaled to fit a box of 48: the width becomes 48 and the height 300 * 48 / 400
    // = 36.
    QCOMPARE(model.data(kept, Qt::DecorationRole).value<QImage>().size(), QSize(48, 36));
    QCOMPARE(model.data(kept.siblingAtColumn(FindingsModel::dimensions_column)).toString(),
             QStringLiteral("400 \u00D7 300"));

    // On a screen at scale 2 the same picture comes at twice the pixels, drawn at the same size.
    model.set_pixel_ratio(2.0);
    // Pictures are looked up by path and box size, so the one made for scale 1 doesn't serve scale
    // 2 and a new one has to be requested.
    model.data(kept, Qt::DecorationRole);
    QVERIFY(QTest::qWaitFor([&] { return held.find(f.p("a.jpg"), 2 * FindingsModel::THUMBNAIL_BOX) != nullptr; }));
    const QImage sharp = model.data(kept, Qt::DecorationRole).value<QImage>();
    QCOMPARE(sharp.size(), QSize(96, 72));
    // 96 by 72 pixels at a ratio of 2 take up 48 by 36 on screen, so the rows keep their height
    // and the picture is only sharper.
    QCOMPARE(sharp.deviceIndependentSize(), QSizeF(48, 36));
    go.release(100);
    // Nothing may still be making a picture when the semaphore and the loader go.
    held.wait_until_idle();
}

void FindingsTest::keyboard_and_the_compare_kept_in_step() {
    FindingsFixture f;
    FindingsWindow& window = f.window();
    // Opened, the keyboard starts in the list, on the first copy, compared with the file kept.
    QCOMPARE(window.focusWidget(), static_cast<QWidget*>(part<QTreeView>(window, "list")));
    const QModelIndex first = part<QTreeView>(window, "list")->currentIndex();
    QCOMPARE(first.parent().row(), 0);
    // Row 0 is the kept file, which would be compared with itself, so the selection starts on row
    // 1.
    QCOMPARE(first.row(), 1);
    QCOMPARE(part<PictureCompare>(window, "compare")->picture(1).path, f.at(f.model().data(first).toString()));
    part<QTreeView>(window, "list")->setCurrentIndex(f.row("e.jpg"));
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_Down);
    QCOMPARE(f.model().data(part<QTreeView>(window, "list")->currentIndex()).toString(),
             QStringLiteral("broken.jpg"));
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_Space);
    QCOMPARE(f.model().data(f.row("broken.jpg", FindingsModel::move_column), Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_Space);
    QCOMPARE(f.model().data(f.row("broken.jpg", FindingsModel::move_column), Qt::CheckStateRole).toInt(),
             int(Qt::Checked));

    // Enter compares the copy with the file kept.
    part<QTreeView>(window, "list")->setCurrentIndex(f.row("sub/c.jpg"));
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_Return);
    PictureCompare& compare = *part<PictureCompare>(window, "compare");
    // Picture 0 is the kept file and picture 1 the copy. a.jpg is expected here although the scan
    // result lists c.jpg under b.jpg.
    QCOMPARE(compare.picture(0).path.toStdString(), f.p("a.jpg"));
    QCOMPARE(compare.picture(1).path.toStdString(), f.p("sub/c.jpg"));
    QVERIFY(
        QTest::qWaitFor([&] { return !compare.picture(0).image.isNull() && !compare.picture(1).image.isNull(); }));
    // Pictures arrive some time after the selection changes. An image that is merely not null is
    // not enough here; the test waits for the full width of 400.
    QVERIFY(QTest::qWaitFor([&] { return compare.picture(1).image.width() == 400; }));
    // The properties mark what differs.
    QCOMPARE(part<QTableWidget>(window, "properties")->item(3, 0)->text(), QStringLiteral("300 Bytes"));
    QVERIFY(part<QTableWidget>(window, "properties")
                ->item(3, 1)
                ->data(Qt::AccessibleTextRole)
                .toString()
                .endsWith("(differs)"));

    // Zoom on either side shows the same part of both.
    window.resize(1180, 820);
    QTest::qWait(10);
    PicturePane& left = *compare.pane(0);
    PicturePane& right = *compare.pane(1);
    compare.zoom_at(left, QPointF(left.width() * 0.25, left.height() * 0.4), 4.0);
    QCOMPARE(compare.zoom(), 4.0);
    // Gives the centre of the pane as a fraction of its picture, not in pixels, so the two sides
    // can be compared even if their pictures are drawn at different sizes or places.
    const auto relative_centre = [](const PicturePane& pane) {
        const QRectF shown = pane.picture_rect();
        return QPointF((pane.view_centre().x() - shown.left()) / shown.width(),
                       (pane.view_centre().y() - shown.top()) / shown.height());
    };
    QVERIFY(QLineF(relative_centre(left), relative_centre(right)).length() < 1e-9);
    // Zooming at a point a quarter of the way across must bring the shared centre to the left of
    // the middle; a zoom about the centre would leave it at 0.5.
    QVERIFY(compare.centre().x() < 0.5);
    // Panning starts from the right pane this time, to show that either side can lead the other.
    compare.pan(right, QPointF(-40, 0));
    QVERIFY(QLineF(relative_centre(left), relative_centre(right)).length() < 1e-9);

    // Keys: S swaps sides, F flips in place, 0 fits, 1 shows 100 %.
    QTest::keyClick(&window, Qt::Key_S);
    QCOMPARE(compare.shown(0).path.toStdString(), f.p("sub/c.jpg"));
    QTest::keyClick(&window, Qt::Key_F);
    QVERIFY(compare.flipped());
    // The swap is still in force, so side 0 held the copy before the flip and now shows the kept
    // file in the same place.
    QCOMPARE(compare.shown(0).path.toStdString(), f.p("a.jpg"));
    QTest::keyClick(&window, Qt::Key_0);
    QCOMPARE(compare.zoom(), 1.0);
    QTest::keyClick(&window, Qt::Key_1);
    // Zoom 1.0 means fitted to the pane, whereas 100 % means the 400 pixels of the picture are
    // drawn 400 wide, whatever the pane's size.
    QVERIFY(std::abs(left.picture_rect().width() - 400.0) < 1e-6);
}

void FindingsTest::two_clips_are_compared_frame_by_frame() {
    std::unique_ptr<QTemporaryDir> dir = make_temp_dir();
    const QString folder = dir->filePath("clips");
    QDir().mkpath(folder);
    const auto ffmpeg = [](const QString& arguments) {
        // The command goes through the shell, so the callers put paths in single quotes; "clip
        // copy.mkv" has a space in it. The test needs an ffmpeg with libx264 on the PATH, and a
        // non-zero exit fails it.
        const QByteArray command = "ffmpeg -nostdin -loglevel error -y " + arguments.toLocal8Bit();
        return std::system(command.constData()) == 0;
    };
    QVERIFY(ffmpeg("-f lavfi -i testsrc2=size=320x180:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 '" +
                   folder + "/clip.mp4'"));
    // Copies the video stream unchanged into another container, so the files differ while their
    // frames are the same.
    QVERIFY(ffmpeg("-i '" + folder + "/clip.mp4' -c copy '" + folder + "/clip copy.mkv'"));
    std::unique_ptr<MainWindow> ui = make_window();
    // Has to be set before the scan starts, since this scan is a real one and not a result made by
    // hand.
    ui->similar_videos_check->setChecked(true);
    QVERIFY(scan_to_outcome(*ui, folder));
    open_findings(*ui);
    FindingsWindow& window = *ui->findings_window;
    PictureCompare& compare = *part<PictureCompare>(window, "compare");
    QCOMPARE(compare.picture(1).path, QByteArray((folder + "/clip copy.mkv").toLocal8Bit()));
    // Each side shows the six frames the search compared, three from the start over three back from
    // the end, and its properties the clip's own frame size.
    QVERIFY(QTest::qWaitFor([&] { return compare.picture(0).rows == 2 && compare.picture(1).rows == 2; }));
    QCOMPARE(compare.picture(0).columns, 3);
    // The six frames form one sheet of three columns and two rows, 960 by 360, and the compare
    // treats it as a single picture.
    QCOMPARE(compare.picture(0).original, QSize(3 * 320, 2 * 180));
    QCOMPARE(compare.picture(1).image.size(), QSize(3 * 320, 2 * 180));
    // The table must show the size of the clip, not the 960 by 360 of the sheet that stands for it
    // in the compare.
    QCOMPARE(part<QTableWidget>(window, "properties")->item(2, 1)->text(), QStringLiteral("320 \u00D7 180"));
    QCOMPARE(part<QTableWidget>(window, "properties")->item(5, 1)->text(), QStringLiteral("other encoding"));
}

// The properties table shows two names or folders side by side; cut where they agree, the part that
// tells them apart (an extension, a year's folder) stays in view.
void FindingsTest::long_texts_are_cut_where_they_agree() {
    const QFontMetrics metrics(QApplication::font());
    // The limit is measured in the font used for cutting, so it holds on any system. It is the
    // width of the first 15 characters of a 20-character name, which forces that name to be cut.
    const int width = metrics.horizontalAdvance(QStringLiteral("lomiri_Picture0"));
    const struct {
        QString text;
        QString other;
        QString kept;  // a part of the text that must show
    } cases[] = {
        {QStringLiteral("lomiri_Picture0B.jpg"), QStringLiteral("lomiri_Picture0B.png"), QStringLiteral(".jpg")},
        {QStringLiteral("/home/ann/Pictures/2019/Trip"), QStringLiteral("/home/ann/Pictures/2020/Trip"),
         QStringLiteral("2019")},
        {QStringLiteral("IMG_0001.jpg"), QStringLiteral("IMG_0001.jpg"), QStringLiteral("IMG")},
    };
    // In the last case both texts are equal, so there is no difference to keep in view and the
    // beginning has to stay readable instead.
    for (const auto& c : cases) {
        const QString shown = elide_keeping_difference(c.text, c.other, metrics, width);
        QVERIFY2(shown.contains(c.kept), qPrintable(shown));
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    }
    // A text that already fits must come back unchanged, without any mark of a cut.
    QCOMPARE(elide_keeping_difference(QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), metrics, width),
             QStringLiteral("a.jpg"));
}

}  // namespace

// FindingsTest is local to this source file, so the test runner receives it as a plain QObject,
// which is all Qt Test needs to find and run its slots.
std::unique_ptr<QObject> make_findings_test() {
    return std::make_unique<FindingsTest>();
}

}  // namespace pairwick::gui::test

#include "findings_test.moc"
