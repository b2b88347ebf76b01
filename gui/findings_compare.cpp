// The compare panel of the findings window: the two pictures side by side, their properties beside
// them, and the compare over the whole window.
#include <QHeaderView>
#include <QShortcut>

#include <algorithm>
#include <utility>

#include "difference_elide.h"
#include "findings_window.h"
#include "findings_window_style.h"
#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

// Wide enough for a folder of a few levels to wrap onto two lines.
constexpr int PROPERTIES_WIDTH = 360;

}  // namespace

// Lays out the buttons, the two pictures and the properties table, then wires the keys. The
// shortcuts belong to the window, so they work wherever the focus is inside it. The lambdas read
// list_, splitter_ and the other members only when a key or button fires, not while the panel is
// being built.
void FindingsWindow::build_compare_panel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout;
    fit_btn_ = small_button(Texts::tr("Fit"), Texts::tr("Fit both pictures"));
    actual_size_btn_ = small_button(QStringLiteral("100 %"), Texts::tr("Show both pictures at 100 percent"));
    swap_btn_ = small_button(Texts::tr("Swap Sides"), Texts::tr("Swap the two pictures"));
    flip_btn_ = small_button(Texts::tr("Flip"), Texts::tr("Flip between the two pictures in one place"));
    for (QPushButton* button : {fit_btn_, actual_size_btn_, swap_btn_, flip_btn_}) {
        row->addWidget(button);
    }
    auto* hint = new QLabel(
        Texts::tr("Wheel zooms and dragging pans both pictures. Keys: 0 fit, 1 100 %, S swap sides, F flip, "
                  "W whole window, Escape back. In the list: Space toggles Move, Enter compares, N and P go "
                  "to the next and previous group; Alt+Up and Alt+Down move the line between list and "
                  "pictures."));
    hint->setWordWrap(true);
    hint->setStyleSheet(themed(QString::fromLatin1(PANEL_LABEL_STYLE)));
    row->addWidget(hint, 1);
    layout->addLayout(row);

    full_compare_btn_ =
        small_button(Texts::tr("Full Window"), Texts::tr("Compare the two pictures over the whole window"));
    // Index 4 puts this button after the four added in the loop and before the hint, which moves
    // one place to the right.
    row->insertWidget(4, full_compare_btn_);

    // The properties stand beside the pictures, so the pictures keep the panel's whole height.
    auto* pictures = new QHBoxLayout;
    pictures->setSpacing(8);
    compare_ = new PictureCompare;
    compare_->setAccessibleName(Texts::tr("Compare"));
    pictures->addWidget(compare_, 1);

    // The six rows are a fixed order shared with fill_properties, which writes its values by row
    // number and treats row 5, the distance, apart. A new row has to be added in both places.
    properties_ = new QTableWidget(6, 2);
    properties_->setAccessibleName(Texts::tr("Properties of the compared files"));
    properties_->setStyleSheet(list_style_sheet());
    properties_->setVerticalHeaderLabels({Texts::tr("Name"), Texts::tr("Folder"), Texts::tr("Width \u00D7 Height"),
                                          Texts::tr("Size"), Texts::tr("Date"), Texts::tr("Distance")});
    properties_->horizontalHeader()->setAccessibleName(Texts::tr("Compared files"));
    properties_->verticalHeader()->setAccessibleName(Texts::tr("Properties"));
    // The table's corner button selects every cell; it has no text for a screen reader to say.
    if (auto* corner = properties_->findChild<QAbstractButton*>()) {
        corner->setAccessibleName(Texts::tr("Select all properties"));
    }
    properties_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    properties_->setFocusPolicy(Qt::NoFocus);
    // One line a cell, cut where the two files agree, so that what differs shows; the whole text is in
    // the tooltip and is what a screen reader reads.
    properties_->setWordWrap(false);
    properties_->setItemDelegate(new DifferenceElideDelegate(properties_));
    properties_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    properties_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    properties_->setFixedWidth(PROPERTIES_WIDTH);
    pictures->addWidget(properties_);
    layout->addLayout(pictures, 1);

    connect(fit_btn_, &QPushButton::clicked, compare_, &PictureCompare::fit);
    connect(actual_size_btn_, &QPushButton::clicked, compare_, &PictureCompare::actual_size);
    connect(swap_btn_, &QPushButton::clicked, compare_, &PictureCompare::swap_sides);
    connect(flip_btn_, &QPushButton::clicked, compare_, &PictureCompare::flip);
    // show_current fills the table itself only when the pair is unchanged. For a new pair, and for
    // a changed view, the refill comes through this signal.
    connect(compare_, &PictureCompare::view_changed, this, [this] { fill_properties(); });
    // A key goes through the button's click(), which does nothing on a disabled button, so a key
    // can never do what its button refuses at that moment.
    const auto key = [this](const QKeySequence& sequence, QPushButton* button) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    };
    key(QKeySequence(Qt::Key_0), fit_btn_);
    key(QKeySequence(Qt::Key_1), actual_size_btn_);
    key(QKeySequence(Qt::Key_S), swap_btn_);
    key(QKeySequence(Qt::Key_F), flip_btn_);
    key(QKeySequence(Qt::Key_W), full_compare_btn_);
    connect(full_compare_btn_, &QPushButton::clicked, this, [this] { set_full_compare(!full_compare_); });
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // While the list is showing, set_full_compare returns at once, so Escape changes nothing
    // there.
    connect(back, &QShortcut::activated, this, [this] { set_full_compare(false); });
    // The line between the list and the compare, for the keyboard: a tenth of the height a press.
    const auto move_split = [this](int tenths) {
        const QList<int> sizes = splitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // With heights 300 and 500 the total is 800, so one press up gives 300 - 80 = 220 for the
        // list and 580 for the compare. The clamp matters near the ends: from 50, a press up would
        // give -30 and becomes 0.
        const int list_height = std::clamp(sizes.value(0) + total * tenths / 10, 0, total);
        splitter_->setSizes({list_height, total - list_height});
    };
    for (const auto& [keys, tenths] :
         {std::pair{Qt::ALT | Qt::Key_Up, -1}, std::pair{Qt::ALT | Qt::Key_Down, 1}}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        // Both captures are copies, because move_split and the loop's pair are gone by the time
        // the key is pressed.
        connect(shortcut, &QShortcut::activated, this, [move_split, tenths = tenths] { move_split(tenths); });
    }
    // These keys start disabled because the list needs the arrows and Space itself, and an enabled
    // window shortcut would take them first. set_full_compare turns them on through
    // full_compare_keys_ while the list is hidden.
    const auto full_key = [this](Qt::Key pressed, const std::function<void()>& act) {
        auto* shortcut = new QShortcut(QKeySequence(pressed), this);
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, act);
        full_compare_keys_.push_back(shortcut);
    };
    full_key(Qt::Key_Down, [this] { step_copy(1); });
    full_key(Qt::Key_Right, [this] { step_copy(1); });
    full_key(Qt::Key_Up, [this] { step_copy(-1); });
    full_key(Qt::Key_Left, [this] { step_copy(-1); });
    // The list keeps its current row while hidden, so Space still has a row to act on.
    full_key(Qt::Key_Space, [this] { toggle_move(list_->currentIndex()); });
}

// Switches between the list with the compare below it and the compare alone. The button, W and
// Escape all end here, so full_compare_, the hidden widgets, the extra keys and the button's texts
// change together.
void FindingsWindow::set_full_compare(bool full) {
    // Without this return, Escape in the ordinary view would pull the focus to the list from
    // wherever it was.
    if (full == full_compare_) {
        return;
    }
    full_compare_ = full;
    // The properties stay beside the pictures: what differs is what decides.
    browse_panel_->setVisible(!full);
    list_->setVisible(!full);
    for (QShortcut* key : full_compare_keys_) {
        key->setEnabled(full);
    }
    full_compare_btn_->setText(full ? Texts::tr("Back to List") : Texts::tr("Full Window"));
    full_compare_btn_->setAccessibleName(full_compare_btn_->text());
    full_compare_btn_->setAccessibleDescription(full
                                                    ? Texts::tr("Back to the list (Escape)")
                                                    : Texts::tr("Compare the two pictures over the whole window"));
    // Hiding the list takes the focus from it, so the focus is placed by hand: on the first
    // picture here, and back on the list on return, where the arrows move between rows again.
    if (full) {
        compare_->pane(0)->setFocus();
    } else {
        list_->setFocus();
    }
}

// Collects what one side of the compare shows. An empty path gives an empty picture. If the large
// picture is not loaded yet, it is requested and whatever is at hand is returned; picture_ready
// calls this again once it arrives.
ComparedPicture FindingsWindow::picture_of(const Path& path, const QString& role) const {
    ComparedPicture picture;
    if (path.empty()) {
        return picture;
    }
    picture.path = QByteArray::fromStdString(path);
    picture.role = role;
    picture.caption = role + QStringLiteral(": ") + file_name_of(path);
    std::shared_ptr<const Thumbnail> made = loader_->find(path, COMPARE_BOX);
    if (made == nullptr) {
        loader_->request(path, COMPARE_BOX);
        // The list's small picture stands in until the large one is made.
        made = loader_->find(path, FindingsModel::THUMBNAIL_BOX);
    }
    if (made != nullptr) {
        picture.image = ThumbnailLoader::image_of(made);
        picture.columns = made->columns;
        picture.rows = made->rows;
        // The image may be a sheet of several frames, and this is the size of the whole sheet: 3
        // columns and 2 rows of 320 by 240 make 960 by 480. fill_properties divides by the same
        // columns and rows to get 320 by 240 back.
        picture.original = QSize(made->width * made->columns, made->height * made->rows);
        picture.error = to_display_text(made->error.c_str());
    }
    return picture;
}

// Turns the list's current row into a pair of files to compare. The controls are refreshed first,
// so they are right even when there is no model or no current row; in both cases the pictures stay
// as they were.
void FindingsWindow::show_current() {
    refresh_controls();
    if (model_ == nullptr) {
        return;
    }
    const std::optional<FindingsModel::Place> place = model_->place_of(list_->currentIndex());
    if (!place) {
        return;
    }
    const FindingGroup& group = model_->findings().groups[place->group];
    const std::size_t keeper = group.keeper;
    // A group row or its kept file compares the kept file with its first copy.
    std::size_t other = place->file.value_or(keeper);
    if (other == keeper && group.files.size() > 1) {
        // The first file that is not the keeper: file 1 when the keeper is 0, file 0 when the
        // keeper is 2. In a group of one file, the kept file stands on both sides.
        other = keeper == 0 ? 1 : 0;
    }
    const Path& kept = group.files[keeper];
    const Path& copy = group.files[other];
    // A group row, its kept file and its first copy all give the same pair, so stepping between
    // them leaves the pictures alone and only refills the table.
    if (kept == kept_ && copy == other_) {
        fill_properties();
        return;
    }
    // Both members are set before the pictures are handed over, because fill_properties compares
    // paths with kept_ and may run as soon as the compare's view changes. Set later, the distance
    // would be measured from the previous kept file.
    kept_ = kept;
    other_ = copy;
    compare_->set_pictures(
        picture_of(kept_, Texts::tr("Kept")),
        picture_of(other_, group.kind == GroupKind::review ? Texts::tr("Look-alike") : Texts::tr("Copy")));
}

void FindingsWindow::picture_ready(const QByteArray& path, int box) {
    const Path ready = path.toStdString();
    // Both sides are checked without stopping at the first match, since a group of one file shows
    // the same path twice.
    for (int side = 0; side < 2; ++side) {
        const Path& shown = side == 0 ? kept_ : other_;
        if (shown != ready) {
            continue;
        }
        // A small picture never replaces a large one already shown.
        if (box != COMPARE_BOX && loader_->find(ready, COMPARE_BOX) != nullptr) {
            continue;
        }
        // The role is read back from the compare, so the caption stays Kept, Copy or Look-alike
        // while only the picture changes.
        compare_->update_picture(side, picture_of(ready, compare_->picture(side).role));
    }
}

// Rebuilds the whole table from what the compare shows at each side rather than from kept_ and
// other_, so headings and values belong to the pictures above them.
void FindingsWindow::fill_properties() {
    const std::array<const ComparedPicture*, 2> sides{&compare_->shown(0), &compare_->shown(1)};
    std::array<QStringList, 2> columns;
    for (std::size_t side = 0; side < 2; ++side) {
        const Path path = sides[side]->path.toStdString();
        properties_->setHorizontalHeaderItem(static_cast<int>(side), new QTableWidgetItem(sides[side]->role));
        QStringList& values = columns[side];
        if (path.empty() || model_ == nullptr) {
            // The loop below reads six values from each side, so an empty side still needs six
            // empty strings.
            values = QStringList(6, QString());
            continue;
        }
        const auto scanned = model_->result().scanned.find(path);
        const FileStats* stats = scanned == nullptr ? nullptr : &scanned->stats;
        const QSize size(sides[side]->original.width() / sides[side]->columns,
                         sides[side]->original.height() / sides[side]->rows);
        const QString distance = path == kept_ ? QString() : distance_text(model_->result(), path, kept_);
        values << file_name_of(path) << folder_of(path)
               << (size.isEmpty() ? QString()
                                  : QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height()))
               << (stats ? QString::fromStdString(format_size(stats->size)) : QString())
               << (stats ? date_text(stats->mod_date, true) : QString()) << distance;
    }
    for (int row = 0; row < 6; ++row) {
        // Distance is measured from the kept file, so only the other side has one.
        const bool differs = row != 5 && columns[0][row] != columns[1][row];
        for (int side = 0; side < 2; ++side) {
            auto* item = new QTableWidgetItem(columns[static_cast<std::size_t>(side)][row]);
            item->setToolTip(item->text());
            if (differs) {
                item->setForeground(QColor(colours::DIFFERS));
                item->setBackground(QColor(colours::DIFFERS_GROUND));
                // The colours cannot be heard, so the spoken text says that the values differ.
                item->setData(Qt::AccessibleTextRole, item->text() + Texts::tr(" (differs)"));
            } else if (item->text().isEmpty()) {
                item->setData(Qt::AccessibleTextRole, QStringLiteral("none"));
            }
            // The table owns the item from here on and deletes the one it replaces, so refilling
            // leaves nothing behind.
            properties_->setItem(row, side, item);
        }
    }
}

}  // namespace pairwick::gui
