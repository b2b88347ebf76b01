// Reviewing a real library in the findings window: protected folders, a list that follows the moves,
// choices made by click and by a screen reader, finding a group among many, and a window that fits.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include "findings_window.h"
#include "gui_test_support.h"
#include "gui_tests.h"

namespace pairwick::gui::test {

namespace {

// A scanned library: three pictures with a copy each (one copy in archive/), and an unrelated one.
struct Library {
    std::unique_ptr<QTemporaryDir> dir = make_temp_dir();
    QString folder = dir->filePath("photos");
    std::unique_ptr<MainWindow> ui = make_window();

    explicit Library(const QStringList& protect = {}) {
        QDir().mkpath(folder + "/archive");
        QDir().mkpath(folder + "/phone");
        write_photo(at("archive/beach.jpg"), 1);
        QFile::copy(at("archive/beach.jpg"), at("phone/beach.jpg"));
        write_photo(at("garden.jpg"), 2, 480, 360);
        QFile::copy(at("garden.jpg"), at("phone/garden.jpg"));
        write_photo(at("snow.jpg"), 3);
        QFile::copy(at("snow.jpg"), at("phone/snow copy.jpg"));
        write_photo(at("other.jpg"), 4);
        for (const QString& relative : protect) {
            ui->protected_folders.push_back(to_engine_path(at(relative)));
        }
        scan_to_outcome(*ui, folder);
        open_findings(*ui);
    }

    QString at(const QString& relative) const { return folder + "/" + relative; }
    FindingsWindow& window() const { return *ui->findings_window; }
    FindingsModel& model() const { return *window().model(); }

    // The row of the file at `relative`, in `column`; invalid when the list does not show it.
    QModelIndex row(const QString& relative, int column = FindingsModel::name_column) const {
        for (int group = 0; group < model().rowCount(); ++group) {
            const QModelIndex parent = model().index(group, 0);
            for (int file = 0; file < model().rowCount(parent); ++file) {
                const QModelIndex index = model().index(file, column, parent);
                const auto place = model().place_of(index);
                if (to_display_path(model().findings().groups[place->group].files[*place->file]) == at(relative)) {
                    return index;
                }
            }
        }
        return {};
    }

    Qt::CheckState move_state(const QString& relative) const {
        return static_cast<Qt::CheckState>(
            model().data(row(relative, FindingsModel::move_column), Qt::CheckStateRole).toInt());
    }

    QStringList group_texts() const {
        QStringList texts;
        for (int group = 0; group < model().rowCount(); ++group) {
            texts << model().data(model().index(group, 0)).toString();
        }
        return texts;
    }
};

// The accessible cell of `index` in the list, as a screen reader reaches it.
QAccessibleInterface* accessible_cell(QTreeView* list, const QModelIndex& index) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    for (int child = 0; child < table->childCount(); ++child) {
        QAccessibleInterface* cell = table->child(child);
        if (cell != nullptr && cell->tableCellInterface() != nullptr &&
            cell->text(QAccessible::Name) == index.data(Qt::AccessibleTextRole).toString()) {
            return cell;
        }
    }
    return nullptr;
}

class ReviewLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void a_screen_reader_and_a_click_anywhere_in_the_cell_change_the_choice();
    void the_list_follows_the_moves_and_the_undo();
    void protected_folders_are_chosen_in_the_window_and_never_move();
    void groups_are_sorted_filtered_and_stepped_through();
    void the_window_fits_the_screen_and_the_compare_can_fill_it();
};

void ReviewLibraryTest::a_screen_reader_and_a_click_anywhere_in_the_cell_change_the_choice() {
    Library library;
    FindingsWindow& window = library.window();
    window.resize(1280, 800);
    QTest::qWait(20);
    // Toggle on the Move cell of a row that is not selected, then again once it is.
    part<QTreeView>(window, "list")->setCurrentIndex(library.row("snow.jpg"));
    const QModelIndex garden = library.row("phone/garden.jpg", FindingsModel::move_column);
    QVERIFY(part<QTreeView>(window, "list")->currentIndex().parent() != garden.parent());
    // Both windows are windows to a screen reader, not plain client areas.
    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    QCOMPARE(QAccessible::queryAccessibleInterface(library.ui->window.get())->role(), QAccessible::Window);
    QAccessibleInterface* cell = accessible_cell(part<QTreeView>(window, "list"), garden);
    QVERIFY(cell != nullptr);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Move garden.jpg"));
    QVERIFY(cell->state().checkable && cell->state().checked);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(library.move_state("phone/garden.jpg"), Qt::Unchecked);
    QVERIFY(!cell->state().checked);
    QVERIFY(cell->state().checkable);  // an unticked copy, told from a plain cell
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("not ticked: stays where it is"));
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex().row(), garden.row());
    QVERIFY(part<QTreeView>(window, "list")->selectionModel()->isRowSelected(garden.row(), garden.parent()));
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(library.move_state("phone/garden.jpg"), Qt::Checked);

    // A click on the cell away from its small box, and a click on another column, which only selects.
    const QRect box = part<QTreeView>(window, "list")->visualRect(garden);
    QTest::mouseClick(part<QTreeView>(window, "list")->viewport(), Qt::LeftButton, {},
                      QPoint(box.right() - 4, box.center().y()));
    QCOMPARE(library.move_state("phone/garden.jpg"), Qt::Unchecked);
    const QRect folder =
        part<QTreeView>(window, "list")->visualRect(garden.siblingAtColumn(FindingsModel::folder_column));
    QTest::mouseClick(part<QTreeView>(window, "list")->viewport(), Qt::LeftButton, {}, folder.center());
    QCOMPARE(library.move_state("phone/garden.jpg"), Qt::Unchecked);
    QCOMPARE(library.model().chosen_count(), 2u);
}

void ReviewLibraryTest::the_list_follows_the_moves_and_the_undo() {
    Library library;
    FindingsWindow& window = library.window();
    QVERIFY(library.model().setData(library.row("phone/garden.jpg", FindingsModel::move_column), Qt::Unchecked,
                                    Qt::CheckStateRole));
    // Moved from the findings window itself, with the main window's confirmation; both windows say how
    // it went.
    QVERIFY(part<QPushButton>(window, "move_dup_btn")->isEnabled() &&
            !part<QPushButton>(window, "stop_btn")->isEnabled() &&
            !part<QProgressBar>(window, "action_bar")->isVisible());
    answer_next_box(yes);
    QTest::mouseClick(part<QPushButton>(window, "move_dup_btn"), Qt::LeftButton);
    QVERIFY(wait_for_action(*library.ui));
    QCOMPARE(library.ui->status_label->text(), QStringLiteral("2 files moved successfully"));
    QCOMPARE(part<QLabel>(window, "status_label")->text(), library.ui->status_label->text());
    QVERIFY(!part<QProgressBar>(window, "action_bar")->isVisible());

    // The moved rows say where their files went, are no longer chosen, and the counts follow.
    const QModelIndex beach = library.row("phone/beach.jpg");
    QCOMPARE(library.model().data(beach.siblingAtColumn(FindingsModel::move_column)).toString(),
             QStringLiteral("Moved"));
    QCOMPARE(library.model().data(beach.siblingAtColumn(FindingsModel::folder_column)).toString(),
             library.at("Duplicates/Images"));
    QCOMPARE(library.model().data(beach.siblingAtColumn(FindingsModel::reason_column)).toString(),
             QStringLiteral("moved to ") + library.at("Duplicates/Images/beach.jpg"));
    QVERIFY(!(library.model().flags(beach.siblingAtColumn(FindingsModel::move_column)) & Qt::ItemIsUserCheckable));
    QVERIFY(part<QLabel>(window, "summary_label")
                ->text()
                .startsWith(QStringLiteral("3 groups, 0 files chosen to move")));
    QVERIFY(library.group_texts().contains(QStringLiteral("Duplicates of snow.jpg: 2 files, 0 to move")));
    // What moved is not tried twice: with nothing left to move, neither window offers the move.
    QVERIFY(!library.ui->move_dup_btn->isEnabled());
    QVERIFY(!part<QPushButton>(window, "move_dup_btn")->isEnabled());

    QTest::mouseClick(part<QPushButton>(window, "undo_btn"), Qt::LeftButton);
    QVERIFY(wait_for_action(*library.ui));
    QCOMPARE(part<QLabel>(window, "status_label")->text(), QStringLiteral("2 files put back."));
    QCOMPARE(library.move_state("phone/beach.jpg"), Qt::Checked);
    QCOMPARE(library.model().data(library.row("phone/beach.jpg", FindingsModel::folder_column)).toString(),
             library.at("phone"));
    QVERIFY(part<QLabel>(window, "summary_label")
                ->text()
                .startsWith(QStringLiteral("3 groups, 2 files chosen to move")));
    QCOMPARE(library.ui->status_label->text(), QStringLiteral("2 files put back."));
    QVERIFY(part<QPushButton>(window, "move_dup_btn")->isEnabled() && library.ui->move_dup_btn->isEnabled());
}

void ReviewLibraryTest::protected_folders_are_chosen_in_the_window_and_never_move() {
    auto dir = make_temp_dir();
    auto ui = make_window();
    QDir().mkpath(dir->filePath("archive"));
    QString answer = dir->filePath("archive");
    ui->choose_folder = [&answer](QWidget*) { return answer; };
    QTest::mouseClick(ui->protected_btn, Qt::LeftButton);
    auto* dialog = ui->window->findChild<QDialog*>(QStringLiteral("ProtectedFoldersDialog"));
    QVERIFY(dialog != nullptr && dialog->isVisible());
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("protected_list"));
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("protected_add_btn"));
    auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("protected_remove_btn"));
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("protected_problem"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(list->count(), 1);
    // The same folder again, with a trailing slash, and a folder that is not there, are refused.
    answer = dir->filePath("archive/");
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(problem->text(), answer + QStringLiteral(" is protected already."));
    answer = dir->filePath("missing");
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY(problem->text().startsWith(answer + QStringLiteral(" cannot be protected: ")));
    QCOMPARE(list->count(), 1);
    QCOMPARE(ui->protected_label->text(), QStringLiteral("1 folder protected"));
    QVERIFY(!ui->protected_label->isHidden());
    QVERIFY(ui->protected_btn->accessibleDescription().contains(dir->filePath("archive")));
    list->setCurrentRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(ui->protected_folders.empty());
    QVERIFY(ui->protected_label->isHidden());
    dialog->accept();

    // Kept between runs: the next window over the same store starts with the folder protected, and a
    // removal is kept too.
    const QString store = dir->filePath("config/pairwick/protected-folders.conf");
    {
        auto first = build_main_window(store);
        QVERIFY(!add_protected_folder(*first, dir->filePath("archive")).has_value());
    }
    {
        auto next = build_main_window(store);
        QCOMPARE(next->protected_folders, PathList{to_engine_path(dir->filePath("archive"))});
        QCOMPARE(next->protected_label->text(), QStringLiteral("1 folder protected"));
        QTest::mouseClick(next->protected_btn, Qt::LeftButton);
        auto* kept = next->window->findChild<QDialog*>(QStringLiteral("ProtectedFoldersDialog"));
        kept->findChild<QListWidget*>(QStringLiteral("protected_list"))->setCurrentRow(0);
        QTest::mouseClick(kept->findChild<QPushButton*>(QStringLiteral("protected_remove_btn")), Qt::LeftButton);
        kept->accept();
    }
    QVERIFY(build_main_window(store)->protected_folders.empty());

    // A scan with the archive protected keeps its copy and never chooses it.
    Library library({QStringLiteral("archive"), QStringLiteral("phone")});
    QVERIFY(library.group_texts().contains(
        QStringLiteral("Duplicates of beach.jpg: 2 files, all protected, nothing moves")));
    const QModelIndex phone_beach = library.row("phone/beach.jpg", FindingsModel::move_column);
    QCOMPARE(library.model().data(phone_beach).toString(), QStringLiteral("Protected"));
    QVERIFY(!library.model().data(phone_beach, Qt::CheckStateRole).isValid());
    QVERIFY(!library.model().setData(phone_beach, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(library.model().data(library.row("phone/garden.jpg", FindingsModel::reason_column)).toString(),
             QStringLiteral("kept"));
    QCOMPARE(library.model().data(library.row("garden.jpg", FindingsModel::reason_column)).toString(),
             QStringLiteral("the kept file is in a protected folder"));
    part<QComboBox>(library.window(), "show_combo")
        ->setCurrentIndex(static_cast<int>(FindingsModel::Show::protected_groups));
    QCOMPARE(library.model().rowCount(), 3);
}

void ReviewLibraryTest::groups_are_sorted_filtered_and_stepped_through() {
    Library library;
    FindingsWindow& window = library.window();
    const QStringList scan_order = library.group_texts();
    QCOMPARE(scan_order.size(), 3);
    // garden.jpg is the largest picture: sorted by the space a group frees, it comes first.
    part<QComboBox>(window, "order_combo")->setCurrentIndex(static_cast<int>(FindingsModel::Order::space_freed));
    QVERIFY(library.group_texts().first().startsWith(QStringLiteral("Duplicates of garden.jpg")));
    // Picked from the open list as a screen reader picks (Toggle on the item), the order is taken.
    part<QComboBox>(window, "order_combo")->showPopup();
    QAccessibleInterface* orders =
        QAccessible::queryAccessibleInterface(part<QComboBox>(window, "order_combo")->view());
    QAccessibleInterface* by_folder = nullptr;
    for (int child = 0; orders != nullptr && child < orders->childCount(); ++child) {
        if (orders->child(child)->text(QAccessible::Name) == QStringLiteral("Folder")) {
            by_folder = orders->child(child);
        }
    }
    QVERIFY(by_folder != nullptr && by_folder->actionInterface() != nullptr);
    by_folder->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(part<QComboBox>(window, "order_combo")->currentIndex(),
             static_cast<int>(FindingsModel::Order::folder));
    QVERIFY(!part<QComboBox>(window, "order_combo")->view()->isVisible());
    // Kept in photos/ (garden, snow) before kept in photos/archive/ (beach).
    QVERIFY(library.group_texts().first().startsWith(QStringLiteral("Duplicates of garden.jpg")));
    QVERIFY(library.group_texts().last().startsWith(QStringLiteral("Duplicates of beach.jpg")));
    // The filter takes any part of a path, in any case; the counts say how many groups show.
    QTest::keyClicks(part<QLineEdit>(window, "filter_edit"), QStringLiteral("SNOW"));
    QCOMPARE(library.group_texts(), (QStringList{QStringLiteral("Duplicates of snow.jpg: 2 files, 1 to move")}));
    QVERIFY(part<QLabel>(window, "summary_label")
                ->text()
                .startsWith(QStringLiteral("1 of 3 groups shown, 3 files chosen to move")));
    part<QLineEdit>(window, "filter_edit")->clear();
    part<QComboBox>(window, "show_combo")->setCurrentIndex(static_cast<int>(FindingsModel::Show::review));
    QCOMPARE(library.model().rowCount(), 0);
    part<QComboBox>(window, "show_combo")->setCurrentIndex(static_cast<int>(FindingsModel::Show::all));
    part<QComboBox>(window, "order_combo")->setCurrentIndex(static_cast<int>(FindingsModel::Order::scan));
    QCOMPARE(library.group_texts(), scan_order);

    // N and P go from group to group, each time to its first copy.
    // The keys are the window's: it must be the active one.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    part<QTreeView>(window, "list")->setFocus();
    // Reordering kept the keyboard on its file; from the first group's copy, then.
    part<QTreeView>(window, "list")->setCurrentIndex(library.model().index(1, 0, library.model().index(0, 0)));
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_N);
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_N);
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex().parent().row(), 2);
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex().row(), 1);
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_N);
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex().parent().row(), 2);
    QTest::keyClick(part<QTreeView>(window, "list"), Qt::Key_P);
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex().parent().row(), 1);

    // Compact rows: a third of the height, no pictures.
    const int tall =
        part<QTreeView>(window, "list")->visualRect(part<QTreeView>(window, "list")->currentIndex()).height();
    part<QCheckBox>(window, "compact_check")->setChecked(true);
    QVERIFY(part<QTreeView>(window, "list")->visualRect(part<QTreeView>(window, "list")->currentIndex()).height() *
                2 <
            tall);
    QVERIFY(!library.model().data(part<QTreeView>(window, "list")->currentIndex(), Qt::DecorationRole).isValid());
}

void ReviewLibraryTest::the_window_fits_the_screen_and_the_compare_can_fill_it() {
    Library library;
    FindingsWindow& window = library.window();
    // Opened maximised by the window manager's rules; restored, centred on the screen.
    QVERIFY(window.isMaximized());
    const QRect available = library.ui->window->screen()->availableGeometry();
    QCOMPARE(window.normalGeometry().center(), available.center());
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        window.resize(size);
        QTest::qWait(20);
        window.show_status(QStringLiteral("A status line that must show whole."));
        QTest::qWait(20);
        const QRect status(part<QLabel>(window, "status_label")->mapTo(&window, QPoint(0, 0)),
                           part<QLabel>(window, "status_label")->size());
        QVERIFY2(window.rect().contains(status) &&
                     status.height() >= part<QLabel>(window, "status_label")->sizeHint().height(),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        // The list takes the larger part; the pictures keep a good fifth of the window (W gives them all).
        QVERIFY2(part<PictureCompare>(window, "compare")->height() > size.height() / 5,
                 qPrintable(QString::number(part<PictureCompare>(window, "compare")->height())));
        QVERIFY(part<QTreeView>(window, "list")->height() > part<PictureCompare>(window, "compare")->height());
    }
    // W shows the compare alone over the window, Escape brings the list back with the keyboard in it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    part<QTreeView>(window, "list")->setFocus();
    // The line between list and compare moves from the keyboard too.
    const int list_height = part<QTreeView>(window, "list")->height();
    QTest::keyClick(&window, Qt::Key_Down, Qt::AltModifier);
    QTest::qWait(20);
    QVERIFY(part<QTreeView>(window, "list")->height() > list_height);
    QTest::keyClick(&window, Qt::Key_Up, Qt::AltModifier);
    QTest::qWait(20);
    QTest::keyClick(&window, Qt::Key_W);
    QTest::qWait(20);
    QVERIFY(window.full_compare() && part<QTreeView>(window, "list")->isHidden() &&
            part<QTableWidget>(window, "properties")->isVisible());
    QVERIFY(part<PictureCompare>(window, "compare")->height() > window.height() * 3 / 4);
    QCOMPARE(part<QPushButton>(window, "full_compare_btn")->text(), QStringLiteral("Back to List"));
    // Inside it, the keys of the list: N to the next group, the arrows from copy to copy, Space for
    // the Move choice; the compare follows.
    const QModelIndex first_copy = part<QTreeView>(window, "list")->currentIndex();
    QTest::keyClick(&window, Qt::Key_N);
    QVERIFY(part<QTreeView>(window, "list")->currentIndex().parent() != first_copy.parent());
    QTest::keyClick(&window, Qt::Key_Up);
    QCOMPARE(part<QTreeView>(window, "list")->currentIndex(), first_copy);
    QVERIFY(part<PictureCompare>(window, "compare")->shown(1).caption.endsWith(first_copy.data().toString()));
    const QModelIndex move_cell = first_copy.siblingAtColumn(FindingsModel::move_column);
    const int before = move_cell.data(Qt::CheckStateRole).toInt();
    QTest::keyClick(&window, Qt::Key_Space);
    QVERIFY(move_cell.data(Qt::CheckStateRole).toInt() != before);
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.full_compare() && part<QTreeView>(window, "list")->isVisible());
    QCOMPARE(window.focusWidget(), static_cast<QWidget*>(part<QTreeView>(window, "list")));
}

}  // namespace

std::unique_ptr<QObject> make_review_library_test() {
    return std::make_unique<ReviewLibraryTest>();
}

}  // namespace pairwick::gui::test

#include "review_library_test.moc"
