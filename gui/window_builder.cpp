#include <QApplication>
#include <QFileDialog>
#include <QIcon>

#include "findings_window.h"
#include "gui_test_v5.h"
#include "window_colours.h"

namespace pairwick::gui {

namespace {

QLabel* counts_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(themed(QString::fromLatin1(COUNTS_STYLE)));
    return label;
}

QPushButton* named_button(const QString& text, const QString& object_name) {
    auto* button = new QPushButton(text);
    button->setObjectName(object_name);
    return button;
}

// A handler of the record, as a slot for a button's click; the window is the context object, so the
// connection goes with it.
template <class Handler>
void on_click(MainWindow& ui, QPushButton* button, Handler handler) {
    QObject::connect(button, &QPushButton::clicked, ui.window.get(), [&ui, handler] { handler(ui); });
}

void build_header(MainWindow& ui) {
    auto* header_layout = new QHBoxLayout;
    ui.title = new QLabel(Texts::tr("Pairwick"));
    ui.title->setObjectName(QStringLiteral("TitleLabel"));
    header_layout->addWidget(ui.title);
    header_layout->addStretch(0);
    ui.about_btn = new QPushButton(Texts::tr("ABOUT"));
    ui.support_btn = new QPushButton(Texts::tr("SUPPORT"));
    for (QPushButton* button : {ui.about_btn, ui.support_btn}) {
        button->setStyleSheet(mini_style_sheet());
        button->setFixedHeight(26);
        header_layout->addWidget(button);
    }
    ui.main_layout->addLayout(header_layout);
}

void build_folder_rows(MainWindow& ui) {
    ui.select_folder_label = new QLabel(Texts::tr("Select Folder"));
    ui.main_layout->addWidget(ui.select_folder_label);

    auto* folder_row = new QHBoxLayout;
    ui.folder_input = new QLineEdit;
    // A screen reader names an edit field by this alone; the label above it is not tied to it.
    ui.folder_input->setAccessibleName(Texts::tr("Folder to clean"));
    ui.folder_input->setPlaceholderText(Texts::tr("Select folder to clean..."));
    ui.browse_btn = new QPushButton(Texts::tr("Browse"));
    ui.protected_btn = new QPushButton(Texts::tr("Protected Folders\u2026"));
    ui.protected_btn->setObjectName(QStringLiteral("protected_btn"));
    ui.protected_btn->setToolTip(Texts::tr("Folders whose files are never moved or trashed"));
    ui.protected_label = new QLabel;
    ui.protected_label->setObjectName(QStringLiteral("protected_label"));
    ui.protected_label->setStyleSheet(themed(QStringLiteral("color: @muted;")));
    ui.protected_label->hide();
    folder_row->addWidget(ui.folder_input, 4);
    folder_row->addWidget(ui.browse_btn, 1);
    folder_row->addWidget(ui.protected_btn, 0);
    folder_row->addWidget(ui.protected_label, 0);
    ui.main_layout->addLayout(folder_row);

    ui.line = new QFrame;
    ui.line->setObjectName(QStringLiteral("Separator"));
    ui.line->setFrameShape(QFrame::NoFrame);
    // The sheet's 2 px border needs 2 px of height to show.
    ui.line->setFixedHeight(2);
    ui.main_layout->addWidget(ui.line);
}

void build_level_rows(MainWindow& ui) {
    ui.cleaning_label = new QLabel(Texts::tr("Cleaning Level"));
    ui.main_layout->addWidget(ui.cleaning_label);

    auto* radio_row = new QHBoxLayout;
    ui.button_group = new QButtonGroup(ui.window.get());
    ui.button_group->setExclusive(true);
    // Button ids are indexes into the engine's level table, which gives each its threshold.
    QRadioButton** radios[] = {&ui.strict_radio, &ui.balanced_radio, &ui.similar_radio, &ui.broad_radio};
    static_assert(std::size(radios) == CLEANING_LEVELS.size());
    for (std::size_t id = 0; id < CLEANING_LEVELS.size(); ++id) {
        *radios[id] = new QRadioButton(level_label(CLEANING_LEVELS[id]));
        ui.button_group->addButton(*radios[id], static_cast<int>(id));
        radio_row->addWidget(*radios[id]);
    }
    (*radios[DEFAULT_CLEANING_LEVEL])->setChecked(true);
    // Off by default: comparing every picture with every other finds resized copies, and asks more of
    // the levels' thresholds than pictures of one size do.
    radio_row->addStretch(1);
    ui.resized_check = new QCheckBox(Texts::tr("Also find resized copies"));
    ui.resized_check->setToolTip(
        Texts::tr("Compare every picture with every other, whatever its size or shape, to find web versions, "
                  "thumbnails and re-sent copies. The picture with more pixels is kept."));
    radio_row->addWidget(ui.resized_check);
    // Off by default too: decoding frames of every video costs far more than its digest.
    ui.similar_videos_check = new QCheckBox(Texts::tr("Also find re-encoded videos"));
    ui.similar_videos_check->setToolTip(
        Texts::tr("Decode a few frames of each video to find the same clip at another size, bitrate or "
                  "codec, or with bars added. The video with the most picture inside its bars is kept, then the "
                  "longer one."));
    radio_row->addWidget(ui.similar_videos_check);
    ui.main_layout->addLayout(radio_row);
}

void build_scan_rows(MainWindow& ui) {
    auto* scan_row = new QHBoxLayout;
    ui.start_btn = named_button(Texts::tr("Start Scan"), QStringLiteral("primary"));
    ui.stop_btn = named_button(Texts::tr("Stop Scan"), QStringLiteral("secondary"));
    ui.start_btn->setFixedHeight(42);
    ui.stop_btn->setFixedHeight(42);
    scan_row->addWidget(ui.start_btn, 3);
    scan_row->addWidget(ui.stop_btn, 1);
    ui.main_layout->addLayout(scan_row);

    ui.progress_bar = new QProgressBar;
    ui.progress_bar->setAccessibleName(Texts::tr("Scan progress"));
    ui.progress_bar->setRange(0, 0);  // busy indicator until the first progress call
    // A thin line, as its sheet means: Fusion ignores the sheet's height and would draw 16 px with text.
    ui.progress_bar->setFixedHeight(4);
    ui.progress_bar->setTextVisible(false);
    ui.progress_bar->hide();
    ui.main_layout->addWidget(ui.progress_bar);

    auto* status_layout = new QHBoxLayout;
    ui.scanning_label = counts_label(Texts::tr("Scanning: 0"));
    // 140 px at least, wider when the counts need it: "Analyzed Files: 100000/100000" must fit whole.
    ui.scanning_label->setMinimumWidth(140);
    ui.scanning_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui.duplicates_label = counts_label(Texts::tr("Analyzing Duplicates: 0"));
    ui.review_label = counts_label(Texts::tr("Analyzing Review: 0"));
    status_layout->addWidget(ui.scanning_label);
    status_layout->addStretch(2);
    status_layout->addWidget(ui.duplicates_label);
    status_layout->addStretch(3);
    status_layout->addWidget(ui.review_label);
    ui.main_layout->addLayout(status_layout);
}

void build_result_rows(MainWindow& ui) {
    auto* results_info_row = new QHBoxLayout;
    ui.result_duplicates = counts_label(Texts::tr("Duplicates Found: 0"));
    ui.result_review = counts_label(Texts::tr("Review Required: 0"));
    ui.clear_btn = named_button(Texts::tr("Clear Results"), QStringLiteral("actionBtn"));
    results_info_row->addWidget(ui.result_duplicates);
    results_info_row->addWidget(ui.result_review);
    results_info_row->addStretch(0);
    results_info_row->addWidget(ui.clear_btn);
    ui.main_layout->addLayout(results_info_row);

    ui.status_label = new QLabel;
    ui.status_label->setStyleSheet(themed(QString::fromLatin1(STATUS_STYLE)));
    // A failure names files and the log; long paths wrap instead of widening the window past the screen.
    ui.status_label->setWordWrap(true);
    ui.main_layout->addWidget(ui.status_label);
    ui.action_result_label = new QLabel;
    ui.action_result_label->setWordWrap(false);
    ui.main_layout->addWidget(ui.action_result_label);
    ui.main_layout->addStretch(0);
}

void build_bottom_row(MainWindow& ui) {
    auto* bottom_row = new QHBoxLayout;
    ui.move_dup_btn = named_button(Texts::tr("Move Duplicates"), QStringLiteral("actionBtn"));
    ui.move_review_btn = named_button(Texts::tr("Move Review"), QStringLiteral("actionBtn"));
    ui.move_all_btn = named_button(Texts::tr("Move All"), QStringLiteral("actionBtn"));
    ui.secure_delete_btn = new QPushButton(Texts::tr("Secure Delete"));
    ui.secure_delete_btn->setStyleSheet(secure_delete_style_sheet());
    ui.review_findings_btn = named_button(Texts::tr("Review Findings"), QStringLiteral("actionBtn"));
    for (QPushButton* button :
         {ui.move_dup_btn, ui.move_review_btn, ui.move_all_btn, ui.secure_delete_btn, ui.review_findings_btn}) {
        bottom_row->addWidget(button);
    }
    bottom_row->addStretch(0);
    ui.exit_btn = named_button(Texts::tr("Exit"), QStringLiteral("actionBtn"));
    bottom_row->addWidget(ui.exit_btn);
    ui.main_layout->addLayout(bottom_row);
}

// Tab goes through the window as a user reads it and works: the folder, the level, the scan, its
// results, the actions, and the program's own buttons last. The keys press the main actions from
// anywhere in the window.
void set_up_keyboard(MainWindow& ui) {
    const QList<QWidget*> order = {
        ui.folder_input,         ui.browse_btn,      ui.protected_btn, ui.strict_radio,
        ui.balanced_radio,       ui.similar_radio,   ui.broad_radio,   ui.resized_check,
        ui.similar_videos_check, ui.start_btn,       ui.stop_btn,      ui.clear_btn,
        ui.move_dup_btn,         ui.move_review_btn, ui.move_all_btn,  ui.secure_delete_btn,
        ui.review_findings_btn,  ui.exit_btn,        ui.about_btn,     ui.support_btn};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    give_shortcut(ui.start_btn, QStringLiteral("Alt+S"));
    give_shortcut(ui.stop_btn, QStringLiteral("Alt+T"));
    give_shortcut(ui.browse_btn, QStringLiteral("Alt+B"));
    give_shortcut(ui.protected_btn, QStringLiteral("Alt+P"));
    give_shortcut(ui.clear_btn, QStringLiteral("Alt+C"));
    give_shortcut(ui.move_dup_btn, QStringLiteral("Alt+D"));
    give_shortcut(ui.move_review_btn, QStringLiteral("Alt+R"));
    give_shortcut(ui.move_all_btn, QStringLiteral("Alt+A"));
    give_shortcut(ui.review_findings_btn, QStringLiteral("Alt+F"));
    // The window opens on the folder, the first thing to give; with a folder given, on Start Scan.
    ui.folder_input->setFocus(Qt::OtherFocusReason);
}

void connect_handlers(MainWindow& ui) {
    on_click(ui, ui.about_btn, show_about);
    on_click(ui, ui.support_btn, show_support);
    on_click(ui, ui.browse_btn, browse_folder);
    on_click(ui, ui.protected_btn, edit_protected_folders);
    on_click(ui, ui.start_btn, start_scan);
    on_click(ui, ui.stop_btn, stop_scan);
    on_click(ui, ui.clear_btn, clear_results);
    on_click(ui, ui.move_dup_btn, move_duplicates);
    on_click(ui, ui.move_review_btn, move_review);
    on_click(ui, ui.move_all_btn, move_all);
    on_click(ui, ui.secure_delete_btn, secure_delete_logic);
    on_click(ui, ui.review_findings_btn, open_findings);
    QObject::connect(ui.exit_btn, &QPushButton::clicked, ui.window.get(), &QWidget::close);
    // The loop ends as soon as the window closes; start winding a running scan down at once, so that
    // the wait at exit is short.
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, ui.window.get(), [&ui] {
        if (ui.worker != nullptr) {
            ui.worker->stop();
        }
        if (ui.action != nullptr) {
            ui.action->stop();
        }
    });
}

QString qt_folder_chooser(QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, Texts::tr("Select Folder"));
}

}  // namespace

MainWindow::~MainWindow() {
    stop_and_wait(*this);
}

std::unique_ptr<MainWindow> build_main_window(const QString& protected_store) {
    give_windows_their_role();
    auto ui = std::make_unique<MainWindow>();
    ui->protected_store = protected_store;
    ui->choose_folder = qt_folder_chooser;
    ui->window = std::make_unique<QWidget>();
    ui->window->setWindowIcon(program_icon());
    ui->window->setWindowTitle(Texts::tr("Pairwick"));
    ui->window->setStyleSheet(window_style_sheet());

    ui->main_layout = new QVBoxLayout(ui->window.get());
    ui->main_layout->setContentsMargins(40, 30, 40, 30);
    ui->main_layout->setSpacing(12);
    build_header(*ui);
    build_folder_rows(*ui);
    build_level_rows(*ui);
    build_scan_rows(*ui);
    build_result_rows(*ui);
    build_bottom_row(*ui);
    connect_handlers(*ui);
    set_up_keyboard(*ui);
    load_protected_folders(*ui);
    apply_control_states(*ui);
    // 850 x 600, or wider when the bottom row needs it to show every button's text whole (with Review
    // Findings it does); never smaller, since below it the labels are cut.
    ui->window->ensurePolished();
    const QSize size = ui->window->minimumSizeHint().expandedTo(QSize(850, 600));
    ui->window->setMinimumSize(size);
    ui->window->resize(size);
    return ui;
}

}  // namespace pairwick::gui
