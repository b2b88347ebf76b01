/*
 * Shows what a scan found as a tree of groups and files, lets the user choose which file each
 * group keeps and which move, and compares the current copy with the kept one. The constructor
 * builds the widgets once; show_findings then replaces the model behind the list for each new pair
 * of result and findings. Choices from buttons, keys and cells go to the model, whose signals lead
 * back here to update the summary, the compare and the enabled state of the controls. Sorting and
 * filtering take the same path through arrange. Moving files and undoing are left to others: this
 * window emits signals and is told the outcome through follow_moves, follow_put_back, set_busy and
 * set_undo_available.
 */
#include "findings_window.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "findings_controls.h"
#include "findings_window_style.h"
#include "gui_test_v5.h"
#include "move_cell.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

// How many file rows, counted from the last one on screen, prefetch_below asks the model to have
// thumbnails ready for.
constexpr int PREFETCH_ROWS = 24;

// A screen reader picks an item of an open list by selecting it (AT-SPI's Toggle or Select), which the
// combo box leaves unchosen until a click or Enter. The keys and the mouse move the list's current item
// along with its selection; a selection made without it is such a pick, and is taken.
void take_items_picked_by_screen_readers(QComboBox* combo) {
    QAbstractItemView* view = combo->view();
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, combo,
                     [combo, view](const QItemSelection& selected) {
                         // A change that only deselects names no item, and one made while the list
                         // is closed is no pick by the user.
                         if (selected.indexes().isEmpty() || !view->isVisible()) {
                             return;
                         }
                         const QModelIndex picked = selected.indexes().front();
                         // Qt sets the current item before it reports the selection that goes with
                         // it, so for a key or the mouse the two are already equal here.
                         if (picked == view->currentIndex()) {
                             return;
                         }
                         // This sends currentIndexChanged, which arranges the groups just as a
                         // click on the item would.
                         combo->setCurrentIndex(picked.row());
                         combo->hidePopup();
                     });
}

// The default for choose_folder. It returns an empty string when the user cancels, which
// keep_in_folder takes as no choice.
QString qt_folder_chooser(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, Texts::tr("Keep the files in this folder"));
}

}  // namespace

// The order of the steps matters. The loader comes first because a model is made with a reference
// to it, every panel is built before name_parts walks over the widgets, and show_findings comes
// last because it touches the list, the compare, the summary and the buttons.
FindingsWindow::FindingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(Texts::tr("Pairwick: Findings"));
    setObjectName(QStringLiteral("FindingsWindow"));
    setAccessibleName(Texts::tr("Findings"));
    // The main window's sheet reaches this window as its child; closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(900, 600);
    choose_folder = qt_folder_chooser;
    loader_ = new ThumbnailLoader(CACHE_BYTES, this);
    loader_->set_frame_grid_box(COMPARE_BOX);
    connect(loader_, &ThumbnailLoader::ready, this, &FindingsWindow::picture_ready);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    browse_panel_ = new QWidget;
    auto* browse = new QVBoxLayout(browse_panel_);
    browse->setContentsMargins(0, 0, 0, 0);
    browse->setSpacing(6);
    browse->addLayout(build_choice_row());
    browse->addLayout(build_arrange_row());
    layout->addWidget(browse_panel_);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter_ = splitter;
    // Together with the minimum heights below, this stops the user from dragging either half down
    // to nothing.
    splitter->setChildrenCollapsible(false);
    list_ = new QTreeView;
    list_->setAccessibleName(Texts::tr("Groups and files"));
    list_->setStyleSheet(list_style_sheet());
    // Lets the view measure one row and use its height for the rest, which counts with thousands
    // of groups. It is also a promise: a group row and a file row must ask for the same height.
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Items, widened to rows by the list's selection model, so that a cell's accessible Toggle reaches it.
    list_->setSelectionBehavior(QAbstractItemView::SelectItems);
    list_->setAllColumnsShowFocus(true);
    list_->setIconSize(QSize(FindingsModel::THUMBNAIL_BOX, FindingsModel::THUMBNAIL_BOX));
    list_->setExpandsOnDoubleClick(false);
    // The view does not own its delegates, so the list is given as the parent that deletes this
    // one.
    list_->setItemDelegateForColumn(FindingsModel::move_column, new MoveCellDelegate(list_));
    list_->header()->setAccessibleName(Texts::tr("Columns of the list"));
    // eventFilter then sees the list's key presses before the list does.
    list_->installEventFilter(this);
    list_->setMinimumHeight(120);
    splitter->addWidget(list_);
    compare_panel_ = new QWidget;
    build_compare_panel(compare_panel_);
    compare_panel_->setMinimumHeight(COMPARE_MIN_HEIGHT);
    splitter->addWidget(compare_panel_);
    // The list is where a library is cleaned: it takes the larger part, the compare the rest.
    splitter->setStretchFactor(0, 3);
    // Three parts to two, the same shares the Compact Rows handler restores when it is switched
    // off.
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({3000, 2000});  // shares, scaled to the window when it is laid out
    layout->addWidget(splitter, 1);
    layout->addLayout(build_action_row());

    // Below everything and never squeezed: what the last choice or action did must always show.
    status_label_ = new QLabel;
    status_label_->setStyleSheet(themed(QString::fromLatin1(STATUS_STYLE)));
    status_label_->setWordWrap(true);
    status_label_->setAccessibleName(Texts::tr("Status"));
    status_label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    status_label_->setMinimumHeight(status_label_->fontMetrics().lineSpacing() * 2);
    layout->addWidget(status_label_);

    // These shortcuts work wherever the focus is in the window. A text field claims plain letters
    // for itself first, so typing an n in the filter does not step to the next group.
    const auto key = [this](Qt::Key pressed, const std::function<void()>& act) {
        auto* shortcut = new QShortcut(QKeySequence(pressed), this);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    key(Qt::Key_N, [this] { step_group(1); });
    key(Qt::Key_P, [this] { step_group(-1); });
    // Covers every way of scrolling, by wheel, keys, dragging or code, since each ends in a new
    // scroll bar value.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { prefetch_below(); });
    name_parts();
    // Starts in the empty state: no model, the summary asking for a scan, and the controls set to
    // match.
    show_findings(nullptr, nullptr);
}

// Gives each part its member's name without the last underscore, so that it can be found by name.
// Every pointer is dereferenced, so a part added here must have been built before the constructor
// calls this.
void FindingsWindow::name_parts() {
    const std::pair<QObject*, const char*> parts[] = {
        {summary_label_, "summary_label"},
        {keep_oldest_btn_, "keep_oldest_btn"},
        {keep_largest_btn_, "keep_largest_btn"},
        {keep_most_pixels_btn_, "keep_most_pixels_btn"},
        {keep_in_folder_btn_, "keep_in_folder_btn"},
        {keep_instead_btn_, "keep_instead_btn"},
        {undo_btn_, "undo_btn"},
        {order_combo_, "order_combo"},
        {show_combo_, "show_combo"},
        {filter_edit_, "filter_edit"},
        {compact_check_, "compact_check"},
        {full_compare_btn_, "full_compare_btn"},
        {list_, "list"},
        {fit_btn_, "fit_btn"},
        {actual_size_btn_, "actual_size_btn"},
        {swap_btn_, "swap_btn"},
        {flip_btn_, "flip_btn"},
        {compare_, "compare"},
        {properties_, "properties"},
        {action_bar_, "action_bar"},
        {move_dup_btn_, "move_dup_btn"},
        {move_review_btn_, "move_review_btn"},
        {move_all_btn_, "move_all_btn"},
        {secure_delete_btn_, "secure_delete_btn"},
        {stop_btn_, "stop_btn"},
        {status_label_, "status_label"},
        {loader_, "loader"},
    };
    for (const auto& [part, name] : parts) {
        part->setObjectName(QLatin1String(name));
    }
}

void FindingsWindow::focus_list() {
    list_->setFocus();
}

FindingsWindow::~FindingsWindow() {
    // The widgets outlive this body (QWidget deletes them later) and would still signal into it as they
    // go: the list and scroll bar are let go of here, while the window is still whole.
    disconnect(list_->verticalScrollBar(), nullptr, this, nullptr);
    // Destroys the model, which holds a reference to the loader, before the loader itself is
    // deleted below.
    show_findings(nullptr, nullptr);
    // The loader's last deliveries went to the model; stop them before the loader goes.
    delete loader_;
    loader_ = nullptr;
}

// Returns a layout without a parent; the caller's addLayout takes it over, and its widgets with
// it.
QHBoxLayout* FindingsWindow::build_choice_row() {
    auto* row = new QHBoxLayout;
    summary_label_ = new QLabel;
    summary_label_->setStyleSheet(themed(QString::fromLatin1(COUNTS_STYLE)));
    summary_label_->setAccessibleName(Texts::tr("Chosen files"));
    row->addWidget(summary_label_);
    row->addStretch(1);
    auto* helpers = new QLabel(Texts::tr("In every group keep:"));
    helpers->setStyleSheet(themed(QString::fromLatin1(PANEL_LABEL_STYLE)));
    row->addWidget(helpers);
    keep_oldest_btn_ = small_button(Texts::tr("Oldest"), Texts::tr("Keep the oldest file of every group"));
    keep_largest_btn_ = small_button(Texts::tr("Largest"), Texts::tr("Keep the largest file of every group"));
    keep_most_pixels_btn_ =
        small_button(Texts::tr("Most Pixels"), Texts::tr("Keep the file with the most pixels in every group"));
    keep_in_folder_btn_ = small_button(Texts::tr("From Folder\u2026"),
                                       Texts::tr("Keep the file inside a chosen folder in every group"));
    for (QPushButton* button : {keep_oldest_btn_, keep_largest_btn_, keep_most_pixels_btn_, keep_in_folder_btn_}) {
        row->addWidget(button);
    }
    row->addSpacing(16);
    keep_instead_btn_ = small_button(Texts::tr("Keep This Instead"));
    undo_btn_ = small_button(Texts::tr("Undo Last Move"));
    row->addWidget(keep_instead_btn_);
    row->addWidget(undo_btn_);

    // The second argument ends the sentence that keep_by shows, so it must read well after "now
    // keep".
    connect(keep_oldest_btn_, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::oldest, Texts::tr("the oldest file")); });
    connect(keep_largest_btn_, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::largest, Texts::tr("the largest file")); });
    connect(keep_most_pixels_btn_, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::most_pixels, Texts::tr("the file with the most pixels")); });
    connect(keep_in_folder_btn_, &QPushButton::clicked, this, [this] { keep_in_folder(); });
    connect(keep_instead_btn_, &QPushButton::clicked, this, [this] { keep_this_instead(); });
    // One signal passed straight on to another: the undo itself is done by whoever listens, who
    // then reports through follow_put_back.
    connect(undo_btn_, &QPushButton::clicked, this, &FindingsWindow::undo_requested);
    return row;
}

// Takes down the old model completely before making a new one; if either pointer is null the
// window stays empty. The model keeps references to both objects and copies neither, so they must
// live until the next call here or the window's end.
void FindingsWindow::show_findings(const ScanResult* result, Findings* findings) {
    compare_->clear();
    kept_.clear();
    other_.clear();
    // The view gives up the selection model with the model; it is ours to delete, before the model goes.
    QItemSelectionModel* selection = list_->selectionModel();
    list_->setModel(nullptr);
    // If the view still holds the same selection model, it is in use and must not be deleted. On
    // the first call there may be none, and deleting null does nothing.
    if (selection != list_->selectionModel()) {
        delete selection;
    }
    // Only now does nothing in the view point into the model any more.
    model_.reset();
    if (result != nullptr && findings != nullptr) {
        // A new model knows nothing of the window's state, so row size, lock and pixel ratio are
        // handed over before the view asks it for its first row.
        model_ = std::make_unique<FindingsModel>(*result, *findings, *loader_);
        model_->set_compact(compact_check_->isChecked());
        model_->set_locked(busy_);
        model_->set_pixel_ratio(devicePixelRatioF());
        list_->setModel(model_.get());
        // The view made a selection model of its own; this one keeps whole rows selected.
        QItemSelectionModel* made = list_->selectionModel();
        // The callback sends a toggle of a move cell through this window's toggle_move, so that a
        // refusal is explained in the status line as it is for the Space key.
        list_->setSelectionModel(new RowSelection(
            model_.get(), FindingsModel::move_column, [this](const QModelIndex& index) { toggle_move(index); },
            list_));
        // Deleted only after the replacement is in place, since until then the view is still using
        // it.
        delete made;
        QHeaderView* header = list_->header();
        // The reason column is the last and so takes the width left over; that is why it gets no
        // set_width below.
        header->setStretchLastSection(true);
        // Each column is at least as wide as its title, which a translation may lengthen.
        const auto set_width = [&](int column, int width) {
            const QString title = model_->headerData(column, Qt::Horizontal).toString();
            constexpr int TITLE_PADDING = 24;
            // For example, a title 70 pixels wide over the size column needs 70 + 24 = 94, which
            // wins over the 80 asked for.
            header->resizeSection(column,
                                  std::max(width, header->fontMetrics().horizontalAdvance(title) + TITLE_PADDING));
        };
        set_width(FindingsModel::name_column, 260);
        set_width(FindingsModel::move_column, 60);
        set_width(FindingsModel::folder_column, 240);
        set_width(FindingsModel::dimensions_column, 120);
        set_width(FindingsModel::size_column, 80);
        set_width(FindingsModel::date_column, 130);
        set_width(FindingsModel::distance_column, 90);
        // Must follow setSelectionModel above: the connection belongs to that one selection model
        // and goes with it.
        connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { show_current(); });
        // Runs after each change the model reports, so the code that makes a choice need not
        // refresh the summary or the compare itself.
        connect(model_.get(), &FindingsModel::choices_changed, this, [this] {
            update_summary();
            show_current();
            emit choice_changed();
        });
        // Sorting the same groups anew sends layoutChanged and no reset, so the current file stays
        // current and set_up_list does not run.
        connect(model_.get(), &QAbstractItemModel::layoutChanged, this, [this] { show_current(); });
        // Applies the order, the choice of groups and the filter still set in the controls. When
        // these are the model's defaults it only reorders and sends no reset, so set_up_list is
        // called by hand; modelReset is connected after that, or a filter already set would have
        // the rows set up twice.
        arrange();
        set_up_list();
        // Other groups shown: the rows were made afresh, and are set up again.
        connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] { set_up_list(); });
    }
    update_summary();
    refresh_controls();
}

// After the rows were made afresh: group rows span the list, every group is open, and the keyboard
// stands on the first copy, compared with its kept file.
void FindingsWindow::set_up_list() {
    // The view keeps spanning and open rows by index and forgets them in a reset, so both are set
    // again for all groups.
    for (int row = 0; row < model_->rowCount(); ++row) {
        list_->setFirstColumnSpanned(row, {}, true);
    }
    list_->expandAll();
    if (model_->rowCount() > 0) {
        const QModelIndex first_group = model_->index(0, 0);
        // The kept file stands at row 0 and the first copy at row 1. A group of one file has no
        // row 1, so its only file is taken. Setting the current index also brings that pair into
        // the compare.
        list_->setCurrentIndex(model_->index(model_->rowCount(first_group) > 1 ? 1 : 0, 0, first_group));
    } else {
        // With no rows there is no file to make current, so the pictures of the last one are
        // cleared here.
        compare_->clear();
        kept_.clear();
        other_.clear();
    }
    update_summary();
}

void FindingsWindow::arrange() {
    // The controls can be used before there are findings; their settings wait in the widgets until
    // show_findings calls this again.
    if (model_ == nullptr) {
        return;
    }
    model_->arrange(static_cast<FindingsModel::Order>(order_combo_->currentIndex()),
                    static_cast<FindingsModel::Show>(show_combo_->currentIndex()), filter_edit_->text());
}

QHBoxLayout* FindingsWindow::build_arrange_row() {
    auto* row = new QHBoxLayout;
    const auto label = [row](const QString& text, QWidget* buddy) {
        auto* shown = new QLabel(text);
        shown->setStyleSheet(themed(QString::fromLatin1(PANEL_LABEL_STYLE)));
        shown->setBuddy(buddy);
        row->addWidget(shown);
        row->addWidget(buddy);
    };
    order_combo_ = new QComboBox;
    // These must stay in the order of FindingsModel::Order, because arrange casts the index to it:
    // index 2 is "Space freed, most first" and becomes Order::space_freed.
    order_combo_->addItems({Texts::tr("Scan order"), Texts::tr("Folder"), Texts::tr("Space freed, most first"),
                            Texts::tr("Distance, farthest first")});
    order_combo_->setAccessibleName(Texts::tr("Sort groups by"));
    order_combo_->view()->setAccessibleName(Texts::tr("Orders of the groups"));
    take_items_picked_by_screen_readers(order_combo_);
    label(Texts::tr("Sort:"), order_combo_);
    show_combo_ = new QComboBox;
    // In the order of FindingsModel::Show, for the same reason: index 2 is "Review pairs only" and
    // becomes Show::review.
    show_combo_->addItems({Texts::tr("All groups"), Texts::tr("Duplicates only"), Texts::tr("Review pairs only"),
                           Texts::tr("Protected groups")});
    show_combo_->setAccessibleName(Texts::tr("Show groups"));
    show_combo_->view()->setAccessibleName(Texts::tr("Groups to show"));
    take_items_picked_by_screen_readers(show_combo_);
    label(Texts::tr("Show:"), show_combo_);
    filter_edit_ = new QLineEdit;
    filter_edit_->setPlaceholderText(Texts::tr("Filter by name or folder"));
    filter_edit_->setAccessibleName(Texts::tr("Filter by name or folder"));
    filter_edit_->setClearButtonEnabled(true);
    filter_edit_->setFixedHeight(28);
    filter_edit_->setStyleSheet(QStringLiteral("QLineEdit { padding: 2px 8px; }"));
    // The clear button is a child that Qt makes inside the field, so it exists only after
    // setClearButtonEnabled and has to be looked up to be named.
    for (QToolButton* clear : filter_edit_->findChildren<QToolButton*>()) {
        clear->setAccessibleName(Texts::tr("Clear the filter"));
    }
    row->addWidget(filter_edit_, 1);
    compact_check_ = new QCheckBox(Texts::tr("Compact Rows"));
    compact_check_->setAccessibleName(Texts::tr("Compact rows, without pictures"));
    row->addWidget(compact_check_);

    // Connected after the items are added, because the first item put into an empty combo box
    // becomes current and would already call arrange.
    connect(order_combo_, &QComboBox::currentIndexChanged, this, [this] { arrange(); });
    connect(show_combo_, &QComboBox::currentIndexChanged, this, [this] { arrange(); });
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { arrange(); });
    connect(compact_check_, &QCheckBox::toggled, this, [this](bool compact) {
        const int box = compact ? 0 : FindingsModel::THUMBNAIL_BOX;
        list_->setIconSize(QSize(box, box));
        // Without a model nothing is lost: show_findings reads the check box when it makes one.
        if (model_ != nullptr) {
            model_->set_compact(compact);
        }
        // Compact rows are for seeing many groups at once: the list takes three quarters, and the
        // compare keeps room for two pictures side by side.
        compare_panel_->setMinimumHeight(compact ? COMPACT_COMPARE_MIN_HEIGHT : COMPARE_MIN_HEIGHT);
        // The second share is the total less the first, so rounding drops no pixel: of 701,
        // compact gives 525 and 176, and normal rows 420 and 281. A position the user dragged the
        // splitter to is given up on each switch.
        const QList<int> sizes = splitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        splitter_->setSizes(compact ? QList<int>{total * 3 / 4, total - total * 3 / 4}
                                    : QList<int>{total * 3 / 5, total - total * 3 / 5});
    });
    return row;
}

// Moves by whole groups and lands on the first copy of the group reached. At either end the step
// is clamped: with 5 groups, N on the last asks for row 5, gets 4, and returns to that group's
// first copy.
void FindingsWindow::step_group(int step) {
    if (model_ == nullptr || model_->rowCount() == 0) {
        return;
    }
    const QModelIndex current = list_->currentIndex();
    // A file row has its group as parent, while a group row is the group itself. With nothing
    // current the row is -1, raised to 0, and the step below is left out so that the first press
    // lands on group 0 and does not skip it.
    const int group_row = current.parent().isValid() ? current.parent().row() : std::max(current.row(), 0);
    const int next = std::clamp(group_row + (current.isValid() ? step : 0), 0, model_->rowCount() - 1);
    const QModelIndex group = model_->index(next, 0);
    list_->setCurrentIndex(model_->index(model_->rowCount(group) > 1 ? 1 : 0, 0, group));
    // After the current index is set, because that may scroll too; this way the group's heading
    // ends up at the top with its files below.
    list_->scrollTo(group, QAbstractItemView::PositionAtTop);
}

// Goes to the next or previous file that is not kept, across groups, with step as 1 or -1. From
// the last of 3 files in group 0, a step of 1 gives file 3, which is past the end; group 1 follows
// with its kept file at row 0, which is skipped, and row 1 is taken.
void FindingsWindow::step_copy(int step) {
    if (model_ == nullptr || model_->rowCount() == 0) {
        return;
    }
    // The files of every group shown, in view order; the current one, or the group's first file.
    const QModelIndex current = list_->currentIndex();
    int group = current.parent().isValid() ? current.parent().row() : std::max(current.row(), 0);
    // On a group row the search starts just before its first file, so going forward enters this
    // group and going back enters the one before.
    int file = current.parent().isValid() ? current.row() : -1;
    for (;;) {
        file += step;
        // A loop and not a single test, so that a group without rows is passed over as well.
        while (file < 0 || file >= model_->rowCount(model_->index(group, 0))) {
            group += step;
            if (group < 0 || group >= model_->rowCount()) {
                return;  // no copy further on: stay
            }
            file = step > 0 ? 0 : model_->rowCount(model_->index(group, 0)) - 1;
        }
        // Rows and findings are numbered differently once the list is sorted or filtered, so the
        // row is translated by place_of before it indexes the groups.
        const FindingGroup& found = model_->findings().groups[model_->place_of(model_->index(group, 0))->group];
        const QModelIndex row = model_->index(file, 0, model_->index(group, 0));
        if (const std::optional<FindingsModel::Place> place = model_->place_of(row);
            place && place->file && *place->file != found.keeper) {
            list_->setCurrentIndex(row);
            list_->scrollTo(row);
            return;
        }
    }
}

void FindingsWindow::toggle_move(const QModelIndex& index) {
    const std::optional<FindingsModel::Place> place = model_ != nullptr ? model_->place_of(index) : std::nullopt;
    // The toggle is tried last, so group rows and a busy window never reach the model. If it
    // succeeds there is nothing to explain, as the summary follows from choices_changed; only a
    // refused file goes on to the messages below.
    if (busy_ || !place || !place->file || model_->toggle_move(index)) {
        return;
    }
    const FindingGroup& group = model_->findings().groups[place->group];
    if (*place->file == group.keeper) {
        show_status(Texts::tr("The kept file stays: choose another with Keep This Instead."));
    } else {
        show_status(Texts::tr("%1 cannot be chosen to move (%2).")
                        .arg(file_name_of(group.files[*place->file]),
                             translated_reason(reason_of(model_->result(), group, *place->file))));
    }
}

// Kept in busy_ as well as in the model, so that a model made while an action runs starts out
// locked.
void FindingsWindow::set_busy(bool busy) {
    busy_ = busy;
    if (model_ != nullptr) {
        model_->set_locked(busy);
        // set_locked only stores a flag and tells the view nothing, so the visible cells are
        // repainted by hand.
        list_->viewport()->update();
    }
    refresh_controls();
}

void FindingsWindow::set_undo_available(bool available) {
    undo_available_ = available;
    refresh_controls();
}

// False means that no findings are shown, so there were no rows to update.
bool FindingsWindow::follow_moves(const std::vector<MovedFile>& moved) {
    if (model_ == nullptr) {
        return false;
    }
    model_->follow_moves(moved);
    return true;
}

bool FindingsWindow::follow_put_back(const PathList& put_back) {
    if (model_ == nullptr) {
        return false;
    }
    model_->follow_put_back(put_back);
    return true;
}

void FindingsWindow::refresh_controls() {
    // Read before any button changes: Qt moves the focus on as soon as the focused button is
    // disabled, and keep_focus_on_list needs to know where it was.
    QWidget* focused = focusWidget();
    // Which control is on in which state is decided in findings_controls from these plain values;
    // this method only gathers them and applies the answer.
    FindingsShown shown;
    shown.busy = busy_;
    shown.undo_available = undo_available_;
    if (model_ != nullptr) {
        shown.has_groups = model_->rowCount() > 0;
        const std::optional<FindingsModel::Place> place = model_->place_of(list_->currentIndex());
        // True only on a file row other than the kept one, the one place where Keep This Instead
        // has something to do.
        shown.on_other_copy =
            place && place->file && *place->file != model_->findings().groups[place->group].keeper;
    }
    const FindingsControls controls = findings_controls(shown);
    for (QPushButton* button : {keep_oldest_btn_, keep_largest_btn_, keep_most_pixels_btn_, keep_in_folder_btn_}) {
        button->setEnabled(controls.keep_rules);
    }
    keep_instead_btn_->setEnabled(controls.keep_instead);
    undo_btn_->setEnabled(controls.undo);
    keep_focus_on_list(focused);
}

// A button pressed from the keyboard that turns off (Keep This Instead, Undo Last Move, a move) hands
// the focus back to the list the user works in, not to the next control in the chain.
void FindingsWindow::keep_focus_on_list(QWidget* focused) {
    if (focused != nullptr && !focused->isEnabled() && isAncestorOf(focused)) {
        list_->setFocus(Qt::OtherFocusReason);
    }
}

void FindingsWindow::show_status(const QString& text, bool failure) {
    status_label_->setText(text);
    // A label's accessible name stands in for its text: the text itself is its description.
    status_label_->setAccessibleDescription(text);
    // A style sheet rule that tests a property is not applied again when the property changes, so
    // the label is unpolished and polished. That is done only when the state flips; a property
    // never set reads as false.
    if (status_label_->property("failure").toBool() != failure) {
        status_label_->setProperty("failure", failure);
        status_label_->style()->unpolish(status_label_);
        status_label_->style()->polish(status_label_);
    }
}

void FindingsWindow::update_summary() {
    if (model_ == nullptr) {
        summary_label_->setText(Texts::tr("No findings: run a scan first."));
        summary_label_->setAccessibleDescription(summary_label_->text());
        return;
    }
    const auto groups = static_cast<std::int64_t>(model_->group_count());
    // The number of groups in all is named only when some are hidden, as in "12 of 40 groups
    // shown". The chosen files and bytes after it still count the hidden groups too.
    const QString shown =
        model_->shown_groups() == static_cast<int>(groups)
            ? Texts::tr("%Ln groups", nullptr, groups)
            : Texts::tr("%1 of %2 shown")
                  .arg(display_count(model_->shown_groups()), Texts::tr("%Ln groups", nullptr, groups));
    summary_label_->setText(
        QStringLiteral("%1, %2, %3")
            .arg(shown,
                 Texts::tr("%Ln files chosen to move", nullptr, static_cast<std::int64_t>(model_->chosen_count())),
                 QString::fromStdString(format_size(model_->chosen_bytes()))));
    summary_label_->setAccessibleDescription(summary_label_->text());
}

void FindingsWindow::keep_by(KeepRule rule, const QString& what) {
    if (model_ == nullptr) {
        return;
    }
    const std::size_t changed = model_->keep_by_rule(rule);
    // Reads, for example, "7 groups now keep the oldest file."
    show_status(QStringLiteral("%1 %2.").arg(
        Texts::tr("%Ln groups now keep", nullptr, static_cast<std::int64_t>(changed)), what));
}

void FindingsWindow::keep_in_folder() {
    if (model_ == nullptr) {
        return;
    }
    const QString folder = choose_folder(this);
    if (folder.isEmpty()) {
        return;
    }
    // The rule compares with the paths of the findings, which are bytes, so the folder is
    // converted for it; the message shows it as the user chose it.
    const std::size_t changed = model_->keep_by_rule(KeepRule::in_folder, to_engine_path(folder));
    // Both values go into one arg call, which fills the places in a single pass, so a folder with
    // "%1" in its name is shown as it is.
    show_status(Texts::tr("%1 in %2.")
                    .arg(Texts::tr("%Ln groups now keep their file", nullptr, static_cast<std::int64_t>(changed)),
                         folder));
}

void FindingsWindow::keep_this_instead() {
    if (model_ == nullptr) {
        return;
    }
    // Taken before the change. The file's row moves when it becomes the kept one, but its place in
    // group.files does not, so this place still finds it afterwards.
    const std::optional<FindingsModel::Place> place = model_->place_of(list_->currentIndex());
    if (!place || !place->file || !model_->keep_instead(list_->currentIndex())) {
        return;
    }
    // The chosen file now stands first in its group; follow it there.
    list_->setCurrentIndex(model_->index_of(place->group, *place->file));
    // Named with its folder when another file of the group has the same name.
    const FindingGroup& group = model_->findings().groups[place->group];
    const Path& kept = group.files[*place->file];
    const QString name = file_name_of(kept);
    // The file counts itself, so only a count above 1 means that another has the same name.
    const bool name_shared = std::count_if(group.files.begin(), group.files.end(),
                                           [&name](const Path& file) { return file_name_of(file) == name; }) > 1;
    show_status(name_shared ? Texts::tr("%1 in %2 is now kept.").arg(name, folder_of(kept))
                            : Texts::tr("%1 is now kept.").arg(name));
}

// Returning true ends the key press here. Space must be taken whatever column is current, and
// Enter loads the current pair before it gives the first picture the focus.
bool FindingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress && model_ != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            toggle_move(list_->currentIndex());
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            show_current();
            compare_->pane(0)->setFocus();
            return true;
        }
        // The window's keys, before the list takes a letter for a search by name.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            // The keypad modifier is let in for the digits 0 and 1 typed there. With Ctrl, Alt or
            // Shift held, these keys go on to the list. click() does nothing on a disabled button,
            // so a key cannot do what its button would refuse.
            const std::map<int, std::function<void()>> window_keys{
                {Qt::Key_N, [this] { step_group(1); }},
                {Qt::Key_P, [this] { step_group(-1); }},
                {Qt::Key_W, [this] { set_full_compare(true); }},
                {Qt::Key_S, [this] { swap_btn_->click(); }},
                {Qt::Key_F, [this] { flip_btn_->click(); }},
                {Qt::Key_0, [this] { fit_btn_->click(); }},
                {Qt::Key_1, [this] { actual_size_btn_->click(); }}};
            if (const auto found = window_keys.find(key->key()); found != window_keys.end()) {
                found->second();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The names after @ are colours for themed to fill in. The sheet also styles QTableWidget, so a
// table given it matches the list.
QString list_style_sheet() {
    return themed(QStringLiteral(
        "QTreeView { background-color: @deep; alternate-background-color: @background; border: 1px solid @border; "
        "color: @text; } QTreeView::item:selected { background-color: @selection; color: @white; } "
        "QTreeView::indicator { width: 14px; height: 14px; border: 1px solid @muted; border-radius: 3px; "
        "background-color: @background; } QTreeView::indicator:checked { background-color: @accent; border-color: "
        "@accent; } "
        "QHeaderView::section { background-color: @panel; color: @muted; border: none; border-right: 1px solid "
        "@border; padding: 4px 6px; font-weight: 600; } QTableWidget { background-color: @deep; border: 1px "
        "solid "
        "@border; color: @text; gridline-color: @raised; }"));
}

// The button has no parent until a layout takes it in. With no description, as for Undo Last Move,
// it gets no tooltip.
QPushButton* small_button(const QString& text, const QString& description) {
    auto* button = new QPushButton(text);
    button->setStyleSheet(mini_style_sheet());
    button->setFixedHeight(28);
    // A screen reader says the label the eye reads, then what the button does.
    button->setAccessibleName(text);
    button->setAccessibleDescription(description);
    if (!description.isEmpty()) {
        button->setToolTip(description);
    }
    return button;
}

void FindingsWindow::prefetch_below() {
    if (model_ == nullptr) {
        return;
    }
    // A point just inside the lower left corner of the visible area. When the rows end above it
    // the index is invalid, and there is nothing further down to prepare.
    const QModelIndex last_shown = list_->indexAt(QPoint(1, list_->viewport()->height() - 2));
    if (last_shown.isValid()) {
        model_->prefetch(last_shown, PREFETCH_ROWS);
    }
}

}  // namespace pairwick::gui
