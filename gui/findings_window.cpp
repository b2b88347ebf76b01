#include "findings_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

constexpr const char* PANEL_LABEL_STYLE = "color: #8B949E; font-size: 12px;";
constexpr const char* LIST_STYLE =
    "QTreeView { background-color: #010409; alternate-background-color: #0D1117; border: 1px solid #30363D; "
    "color: #C9D1D9; } QTreeView::item:selected { background-color: #1F6FEB; color: #FFFFFF; } "
    "QTreeView::indicator { width: 14px; height: 14px; border: 1px solid #8B949E; border-radius: 3px; "
    "background-color: #0D1117; } QTreeView::indicator:checked { background-color: #26FFB1; border-color: "
    "#26FFB1; } "
    "QHeaderView::section { background-color: #161B22; color: #8B949E; border: none; border-right: 1px solid "
    "#30363D; padding: 4px 6px; font-weight: 600; } QTableWidget { background-color: #010409; border: 1px solid "
    "#30363D; color: #C9D1D9; gridline-color: #21262D; }";
constexpr int PREFETCH_ROWS = 24;

QPushButton* small_button(const QString& text, const QString& accessible_name) {
    auto* button = new QPushButton(text);
    button->setStyleSheet(mini_style_sheet());
    button->setFixedHeight(28);
    button->setAccessibleName(accessible_name);
    return button;
}

QString qt_folder_chooser(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Keep the files in this folder"));
}

}  // namespace

FindingsWindow::FindingsWindow(MainWindow& ui) : QWidget(ui.window.get(), Qt::Window), ui_(ui) {
    setWindowTitle(QStringLiteral("Pairwick: Findings"));
    setObjectName(QStringLiteral("FindingsWindow"));
    setAccessibleName(QStringLiteral("Findings"));
    // The main window's sheet reaches this window as its child; closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(1180, 820);
    setMinimumSize(900, 640);
    choose_folder = qt_folder_chooser;
    loader = new ThumbnailLoader(CACHE_BYTES, this);
    connect(loader, &ThumbnailLoader::ready, this, &FindingsWindow::picture_ready);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addLayout(build_choice_row());

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    list = new QTreeView;
    list->setAccessibleName(QStringLiteral("Groups and files"));
    list->setStyleSheet(LIST_STYLE);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(FindingsModel::THUMBNAIL_BOX, FindingsModel::THUMBNAIL_BOX));
    list->setExpandsOnDoubleClick(false);
    list->header()->setAccessibleName(QStringLiteral("Columns of the list"));
    list->installEventFilter(this);
    splitter->addWidget(list);
    auto* panel = new QWidget;
    build_compare_panel(panel);
    splitter->addWidget(panel);
    splitter->setSizes({380, 420});
    layout->addWidget(splitter, 1);

    status_label = new QLabel;
    status_label->setStyleSheet(STATUS_STYLE);
    status_label->setWordWrap(true);
    status_label->setAccessibleName(QStringLiteral("Status"));
    layout->addWidget(status_label);

    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { prefetch_below(); });
    reload();
}

FindingsWindow::~FindingsWindow() {
    // The widgets outlive this body (QWidget deletes them later) and would still signal into it as they
    // go: the list and scroll bar are let go of here, while the window is still whole.
    disconnect(list->verticalScrollBar(), nullptr, this, nullptr);
    drop_findings();
    // The loader's last deliveries went to the model; stop them before the loader goes.
    delete loader;
    loader = nullptr;
}

QHBoxLayout* FindingsWindow::build_choice_row() {
    auto* row = new QHBoxLayout;
    summary_label = new QLabel;
    summary_label->setStyleSheet(COUNTS_STYLE);
    summary_label->setAccessibleName(QStringLiteral("Chosen files"));
    row->addWidget(summary_label);
    row->addStretch(1);
    auto* helpers = new QLabel(QStringLiteral("In every group keep:"));
    helpers->setStyleSheet(PANEL_LABEL_STYLE);
    row->addWidget(helpers);
    keep_oldest_btn =
        small_button(QStringLiteral("Oldest"), QStringLiteral("Keep the oldest file of every group"));
    keep_largest_btn =
        small_button(QStringLiteral("Largest"), QStringLiteral("Keep the largest file of every group"));
    keep_most_pixels_btn = small_button(QStringLiteral("Most Pixels"),
                                        QStringLiteral("Keep the file with the most pixels in every group"));
    keep_in_folder_btn = small_button(QStringLiteral("From Folder\u2026"),
                                      QStringLiteral("Keep the file inside a chosen folder in every group"));
    for (QPushButton* button : {keep_oldest_btn, keep_largest_btn, keep_most_pixels_btn, keep_in_folder_btn}) {
        row->addWidget(button);
    }
    row->addSpacing(16);
    keep_instead_btn = small_button(QStringLiteral("Keep This Instead"), QStringLiteral("Keep This Instead"));
    undo_btn = small_button(QStringLiteral("Undo Last Move"), QStringLiteral("Undo Last Move"));
    row->addWidget(keep_instead_btn);
    row->addWidget(undo_btn);

    connect(keep_oldest_btn, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::oldest, QStringLiteral("the oldest file")); });
    connect(keep_largest_btn, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::largest, QStringLiteral("the largest file")); });
    connect(keep_most_pixels_btn, &QPushButton::clicked, this,
            [this] { keep_by(KeepRule::most_pixels, QStringLiteral("the file with the most pixels")); });
    connect(keep_in_folder_btn, &QPushButton::clicked, this, [this] { keep_in_folder(); });
    connect(keep_instead_btn, &QPushButton::clicked, this, [this] { keep_this_instead(); });
    connect(undo_btn, &QPushButton::clicked, this, [this] { undo_last_move(ui_); });
    return row;
}

void FindingsWindow::build_compare_panel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout;
    fit_btn = small_button(QStringLiteral("Fit"), QStringLiteral("Fit both pictures"));
    actual_size_btn = small_button(QStringLiteral("100 %"), QStringLiteral("Show both pictures at 100 percent"));
    swap_btn = small_button(QStringLiteral("Swap Sides"), QStringLiteral("Swap Sides"));
    flip_btn = small_button(QStringLiteral("Flip"), QStringLiteral("Flip between the two pictures in one place"));
    for (QPushButton* button : {fit_btn, actual_size_btn, swap_btn, flip_btn}) {
        row->addWidget(button);
    }
    auto* hint = new QLabel(
        QStringLiteral("Wheel zooms and dragging pans both pictures. Keys: 0 fit, 1 100 %, S swap sides, F flip. "
                       "In the list: Space toggles Move, Enter compares."));
    hint->setStyleSheet(PANEL_LABEL_STYLE);
    row->addWidget(hint, 1);
    layout->addLayout(row);

    compare = new PictureCompare;
    compare->setAccessibleName(QStringLiteral("Compare"));
    layout->addWidget(compare, 1);

    properties = new QTableWidget(6, 2);
    properties->setAccessibleName(QStringLiteral("Properties of the compared files"));
    properties->setStyleSheet(LIST_STYLE);
    properties->setVerticalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Folder"),
                                         QStringLiteral("Width \u00D7 Height"), QStringLiteral("Size"),
                                         QStringLiteral("Date"), QStringLiteral("Distance")});
    properties->horizontalHeader()->setAccessibleName(QStringLiteral("Compared files"));
    properties->verticalHeader()->setAccessibleName(QStringLiteral("Properties"));
    // The table's corner button selects every cell; it has no text for a screen reader to say.
    if (auto* corner = properties->findChild<QAbstractButton*>()) {
        corner->setAccessibleName(QStringLiteral("Select all properties"));
    }
    properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    properties->setFocusPolicy(Qt::NoFocus);
    properties->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    properties->verticalHeader()->setDefaultSectionSize(22);
    properties->setFixedHeight(22 * 6 + properties->horizontalHeader()->sizeHint().height() + 4);
    layout->addWidget(properties);

    connect(fit_btn, &QPushButton::clicked, compare, &PictureCompare::fit);
    connect(actual_size_btn, &QPushButton::clicked, compare, &PictureCompare::actual_size);
    connect(swap_btn, &QPushButton::clicked, compare, &PictureCompare::swap_sides);
    connect(flip_btn, &QPushButton::clicked, compare, &PictureCompare::flip);
    connect(compare, &PictureCompare::view_changed, this, [this] { fill_properties(); });
    const auto key = [this](const QKeySequence& sequence, QPushButton* button) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    };
    key(QKeySequence(Qt::Key_0), fit_btn);
    key(QKeySequence(Qt::Key_1), actual_size_btn);
    key(QKeySequence(Qt::Key_S), swap_btn);
    key(QKeySequence(Qt::Key_F), flip_btn);
}

void FindingsWindow::drop_findings() {
    compare->clear();
    kept_.clear();
    other_.clear();
    list->setModel(nullptr);
    model_.reset();
}

void FindingsWindow::reload() {
    drop_findings();
    if (ui_.scan_result.has_value() && ui_.findings.has_value()) {
        model_ = std::make_unique<FindingsModel>(*ui_.scan_result, *ui_.findings, *loader);
        list->setModel(model_.get());
        for (int row = 0; row < model_->rowCount(); ++row) {
            list->setFirstColumnSpanned(row, {}, true);
        }
        list->expandAll();
        QHeaderView* header = list->header();
        header->setStretchLastSection(true);
        header->resizeSection(FindingsModel::name_column, 260);
        header->resizeSection(FindingsModel::move_column, 60);
        header->resizeSection(FindingsModel::folder_column, 240);
        header->resizeSection(FindingsModel::dimensions_column, 120);
        header->resizeSection(FindingsModel::size_column, 80);
        header->resizeSection(FindingsModel::date_column, 130);
        header->resizeSection(FindingsModel::distance_column, 90);
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { show_current(); });
        connect(model_.get(), &FindingsModel::choices_changed, this, [this] {
            update_summary();
            show_current();
        });
        connect(model_.get(), &QAbstractItemModel::layoutChanged, this, [this] { show_current(); });
        if (model_->rowCount() > 0) {
            // The first copy, compared with its kept file, so the keyboard and the compare start there.
            const QModelIndex first_group = model_->index(0, 0);
            list->setCurrentIndex(model_->index(model_->rowCount(first_group) > 1 ? 1 : 0, 0, first_group));
        }
    }
    update_summary();
    refresh_controls();
}

void FindingsWindow::refresh_controls() {
    const bool choosing = model_ != nullptr && model_->rowCount() > 0 && !ui_.scan_in_progress;
    for (QPushButton* button : {keep_oldest_btn, keep_largest_btn, keep_most_pixels_btn, keep_in_folder_btn}) {
        button->setEnabled(choosing);
    }
    std::optional<FindingsModel::Place> place;
    if (model_ != nullptr) {
        place = model_->place_of(list->currentIndex());
    }
    keep_instead_btn->setEnabled(choosing && place && place->file &&
                                 *place->file != model_->findings().groups[place->group].keeper);
    undo_btn->setEnabled(!ui_.last_action_log.empty() && !ui_.scan_in_progress);
}

void FindingsWindow::show_status(const QString& text, bool failure) {
    status_label->setText(text);
    if (status_label->property("failure").toBool() != failure) {
        status_label->setProperty("failure", failure);
        status_label->style()->unpolish(status_label);
        status_label->style()->polish(status_label);
    }
}

void FindingsWindow::update_summary() {
    if (model_ == nullptr) {
        summary_label->setText(QStringLiteral("No findings: run a scan first."));
        return;
    }
    summary_label->setText(QStringLiteral("%1, %2").arg(counted(model_->rowCount(), "group", "groups"),
                                                        counted(static_cast<std::int64_t>(model_->chosen_count()),
                                                                "file chosen to move", "files chosen to move")));
}

void FindingsWindow::keep_by(KeepRule rule, const QString& what) {
    if (model_ == nullptr) {
        return;
    }
    const std::size_t changed = model_->keep_by_rule(rule);
    show_status(QStringLiteral("%1 %2.").arg(
        counted(static_cast<std::int64_t>(changed), "group now keeps", "groups now keep"), what));
}

void FindingsWindow::keep_in_folder() {
    if (model_ == nullptr) {
        return;
    }
    const QString folder = choose_folder(this);
    if (folder.isEmpty()) {
        return;
    }
    const std::size_t changed = model_->keep_by_rule(KeepRule::in_folder, to_engine_path(folder));
    show_status(QStringLiteral("%1 in %2.")
                    .arg(counted(static_cast<std::int64_t>(changed), "group now keeps its file",
                                 "groups now keep their file"),
                         folder));
}

void FindingsWindow::keep_this_instead() {
    if (model_ == nullptr) {
        return;
    }
    const std::optional<FindingsModel::Place> place = model_->place_of(list->currentIndex());
    if (!place || !place->file || !model_->keep_instead(list->currentIndex())) {
        return;
    }
    // The chosen file now stands first in its group; follow it there.
    list->setCurrentIndex(model_->index_of(place->group, *place->file));
    show_status(QStringLiteral("%1 is now kept.")
                    .arg(file_name_of(model_->findings().groups[place->group].files[*place->file])));
}

bool FindingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list && event->type() == QEvent::KeyPress && model_ != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            const QModelIndex current = list->currentIndex();
            if (!model_->toggle_move(current) && model_->place_of(current) && model_->place_of(current)->file) {
                show_status(QStringLiteral("The kept file stays: choose another with Keep This Instead."));
            }
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            show_current();
            compare->pane(0)->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ComparedPicture FindingsWindow::picture_of(const Path& path, const QString& role) const {
    ComparedPicture picture;
    if (path.empty()) {
        return picture;
    }
    picture.path = QByteArray::fromStdString(path);
    picture.role = role;
    picture.caption = role + QStringLiteral(": ") + file_name_of(path);
    std::shared_ptr<const Thumbnail> made = loader->find(path, COMPARE_BOX);
    if (made == nullptr) {
        loader->request(path, COMPARE_BOX);
        // The list's small picture stands in until the large one is made.
        made = loader->find(path, FindingsModel::THUMBNAIL_BOX);
    }
    if (made != nullptr) {
        picture.image = ThumbnailLoader::image_of(made);
        picture.original = QSize(made->width, made->height);
        picture.error = to_display_text(made->error.c_str());
    }
    return picture;
}

void FindingsWindow::show_current() {
    refresh_controls();
    if (model_ == nullptr) {
        return;
    }
    const std::optional<FindingsModel::Place> place = model_->place_of(list->currentIndex());
    if (!place) {
        return;
    }
    const FindingGroup& group = model_->findings().groups[place->group];
    const std::size_t keeper = group.keeper;
    // A group row or its kept file compares the kept file with its first copy.
    std::size_t other = place->file.value_or(keeper);
    if (other == keeper && group.files.size() > 1) {
        other = keeper == 0 ? 1 : 0;
    }
    const Path& kept = group.files[keeper];
    const Path& copy = group.files[other];
    if (kept == kept_ && copy == other_) {
        fill_properties();
        return;
    }
    kept_ = kept;
    other_ = copy;
    compare->set_pictures(picture_of(kept_, QStringLiteral("Kept")),
                          picture_of(other_, group.kind == GroupKind::review ? QStringLiteral("Look-alike")
                                                                             : QStringLiteral("Copy")));
}

void FindingsWindow::picture_ready(const QByteArray& path, int box) {
    const Path ready = path.toStdString();
    for (int side = 0; side < 2; ++side) {
        const Path& shown = side == 0 ? kept_ : other_;
        if (shown != ready) {
            continue;
        }
        // A small picture never replaces a large one already shown.
        if (box != COMPARE_BOX && loader->find(ready, COMPARE_BOX) != nullptr) {
            continue;
        }
        compare->update_picture(side, picture_of(ready, compare->picture(side).role));
    }
}

void FindingsWindow::fill_properties() {
    const std::array<const ComparedPicture*, 2> sides{&compare->shown(0), &compare->shown(1)};
    std::array<QStringList, 2> columns;
    for (std::size_t side = 0; side < 2; ++side) {
        const Path path = sides[side]->path.toStdString();
        properties->setHorizontalHeaderItem(static_cast<int>(side), new QTableWidgetItem(sides[side]->role));
        QStringList& values = columns[side];
        if (path.empty() || model_ == nullptr) {
            values = QStringList(6, QString());
            continue;
        }
        const auto scanned = model_->result().scanned.find(path);
        const FileStats* stats = scanned == model_->result().scanned.end() ? nullptr : &scanned->second.stats;
        const QSize size = sides[side]->original;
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
            if (differs) {
                item->setForeground(QColor(0xFF, 0xB8, 0x6C));
                item->setBackground(QColor(0x3A, 0x2A, 0x14));
                item->setData(Qt::AccessibleTextRole, item->text() + QStringLiteral(" (differs)"));
            } else if (item->text().isEmpty()) {
                item->setData(Qt::AccessibleTextRole, QStringLiteral("none"));
            }
            properties->setItem(row, side, item);
        }
    }
}

void FindingsWindow::prefetch_below() {
    if (model_ == nullptr) {
        return;
    }
    const QModelIndex last_shown = list->indexAt(QPoint(1, list->viewport()->height() - 2));
    if (last_shown.isValid()) {
        model_->prefetch(last_shown, PREFETCH_ROWS);
    }
}

void open_findings(MainWindow& ui) {
    if (ui.findings_window == nullptr) {
        ui.findings_window = std::make_unique<FindingsWindow>(ui);
    }
    ui.findings_window->show();
    ui.findings_window->raise();
    ui.findings_window->activateWindow();
    // The list takes the keys at once: End, the arrows and Space work before any click.
    ui.findings_window->list->setFocus();
}

void undo_last_move(MainWindow& ui) {
    if (ui.last_action_log.empty()) {
        return;
    }
    const UndoReport report = undo_action(ui.last_action_log);
    FindingsWindow* window = ui.findings_window.get();
    const auto say = [window](const QString& text, bool failure) {
        if (window != nullptr) {
            window->show_status(text, failure);
        }
    };
    if (report.ending == ActionEnding::log_not_made) {
        say(QStringLiteral("Nothing was put back: %1").arg(to_display_text(report.message.c_str())), true);
        return;
    }
    QString text = counted(report.put_back, "file put back.", "files put back.");
    if (!report.not_put_back.empty()) {
        const LeftFile& first = report.not_put_back.front();
        text += QStringLiteral(" %1 (%2: %3). The undo log lists %4: %5")
                    .arg(counted(static_cast<std::int64_t>(report.not_put_back.size()), "file stays where it is",
                                 "files stay where they are"),
                         to_display_path(first.path), to_display_text(first.detail.c_str()),
                         report.not_put_back.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                         to_display_path(report.log_path));
    } else if (report.ending != ActionEnding::done) {
        text += QStringLiteral(" The undo stopped: %1").arg(to_display_text(report.message.c_str()));
    }
    say(text, !report.not_put_back.empty() || report.ending != ActionEnding::done);
    ui.last_action_log.clear();
    // The files are where the scan saw them again, so the scan's findings can be acted on again.
    if (!ui.scan_in_progress && ui.scan_result.has_value()) {
        set_action_buttons_enabled(ui, true);
    }
    if (window != nullptr) {
        window->refresh_controls();
    }
}

}  // namespace pairwick::gui
