#include <QLocale>
#include <QStyle>

#include <cmath>
#include <iostream>

#include "findings_window.h"
#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

void reset_live_labels(MainWindow& ui) {
    ui.scanning_label->setText(Texts::tr("Scanning: 0"));
    ui.duplicates_label->setText(Texts::tr("Analyzing Duplicates: 0"));
    ui.review_label->setText(Texts::tr("Analyzing Review: 0"));
}

void reset_result_labels(MainWindow& ui) {
    ui.result_duplicates->setText(Texts::tr("Duplicates Found: 0"));
    ui.result_review->setText(Texts::tr("Review Required: 0"));
}

// Every outcome ends the same way: the bar goes, a new scan can start, and the display can be cleared.
void leave_scanning_state(MainWindow& ui, const QString& status, bool failure = false) {
    show_status(ui, status, failure);
    ui.scan_in_progress = false;
    ui.scan_stopping = false;
    ui.results_shown = true;
    apply_control_states(ui);
}

void start_worker(MainWindow& ui, const QString& folder_text, int threshold) {
    auto* worker = new Worker(to_engine_path(folder_text), threshold, ui.resized_check->isChecked(),
                              ui.protected_folders, ui.similar_videos_check->isChecked());
    ui.worker = worker;
    // The outcome can be shown before the thread has quite ended, and a new scan can start then; each
    // worker therefore deletes itself once its own thread has ended, never before. The deletion is
    // posted after the worker's last signal, so every signal is handled first.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Queued: the handlers must run on the GUI thread, in emission order, after every earlier call.
    QObject::connect(
        worker, &Worker::finished, ui.window.get(), [&ui](const ScanResult& result) { scan_finished(ui, result); },
        Qt::QueuedConnection);
    QObject::connect(
        worker, &Worker::progress_update, ui.window.get(),
        [&ui](std::int64_t scanned, std::int64_t total, std::int64_t duplicates, std::int64_t review) {
            update_live_counts(ui, scanned, total, duplicates, review);
        },
        Qt::QueuedConnection);
    QObject::connect(
        worker, &Worker::failed, ui.window.get(), [&ui](const QString& message) { scan_failed(ui, message); },
        Qt::QueuedConnection);
    ui.scan_notices.clear();
    QObject::connect(
        worker, &Worker::noticed, ui.window.get(), [&ui](const QString& line) { ui.scan_notices << line; },
        Qt::QueuedConnection);
    if (ui.worker_made) {
        ui.worker_made(worker);
    }
    worker->start();
}

QString comparing_status(std::int64_t scanned, std::int64_t total) {
    const double fraction = static_cast<double>(scanned) / static_cast<double>(std::max<std::int64_t>(total, 1));
    if (fraction < 0.3) {
        return Texts::tr("Analyzing image signatures...");
    }
    if (fraction < 0.7) {
        return Texts::tr("Comparing images... This may take a moment.");
    }
    return Texts::tr("Finalizing results...");
}

}  // namespace

QString display_count(std::int64_t count) {
    // Grouped in the user's way ("10,000", "10.000"); the C locale, which groups nothing, as English does.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(count));
}

int get_selected_level(const MainWindow& ui) {
    const int checked = ui.button_group->checkedId();
    // checkedId() is negative when no button is checked, so the sign is tested before the cast to
    // an unsigned index. Such an id, or one past the table, falls back to the default level.
    const auto level = checked >= 0 && static_cast<std::size_t>(checked) < CLEANING_LEVELS.size()
                           ? static_cast<std::size_t>(checked)
                           : DEFAULT_CLEANING_LEVEL;
    return CLEANING_LEVELS[level].threshold;
}

void browse_folder(MainWindow& ui) {
    const QString chosen = ui.choose_folder(ui.window.get());
    // An empty answer means the chooser was cancelled; the folder already entered then stays.
    if (!chosen.isEmpty()) {
        ui.folder_input->setText(chosen);
    }
}

void start_scan(MainWindow& ui) {
    const QString folder_text = ui.folder_input->text();
    const int threshold = get_selected_level(ui);
    if (folder_text.isEmpty()) {
        std::cout << "No folder selected" << std::endl;
        if (control_states(ui).start) {
            show_status(ui, Texts::tr("No folder selected"), true);
        }
        return;
    }
    if (!control_states(ui).start) {
        return;
    }
    show_status(ui, Texts::tr("Scanning..."));
    ui.progress_bar->setValue(ui.progress_bar->minimum());  // not the last scan's or action's end
    ui.scan_in_progress = true;
    ui.actions_offered = false;
    apply_control_states(ui);
    reset_live_labels(ui);
    start_worker(ui, folder_text, threshold);
}

// Truncates instead of rounding, so 199 of 200 gives 99 and not 100. The total must not be 0;
// update_live_counts checks that before calling.
int progress_percent(std::int64_t scanned, std::int64_t total) {
    return static_cast<int>(std::trunc(static_cast<double>(scanned) / static_cast<double>(total) * 100.0));
}

void update_live_counts(MainWindow& ui, std::int64_t scanned, std::int64_t total, std::int64_t duplicates,
                        std::int64_t review) {
    if (!ui.scan_in_progress) {
        return;
    }
    if (duplicates == -1) {
        show_status(ui, Texts::tr("Reading images..."));
        ui.scanning_label->setText(Texts::tr("Scanning: %1/%2").arg(scanned).arg(total));
    } else {
        ui.scanning_label->setText(Texts::tr("Analyzing: %1/%2").arg(scanned).arg(total));
        ui.duplicates_label->setText(Texts::tr("Analyzing Duplicates: %1").arg(duplicates));
        ui.review_label->setText(Texts::tr("Analyzing Review: %1").arg(review));
        show_status(ui, comparing_status(scanned, total));
    }
    if (total > 0) {
        ui.progress_bar->setRange(0, 100);
        ui.progress_bar->setValue(progress_percent(scanned, total));
    }
}

void stop_scan(MainWindow& ui) {
    if (ui.action_in_progress) {
        stop_action(ui);
        return;
    }
    if (ui.worker != nullptr && ui.worker->isRunning()) {
        ui.worker->stop();
        show_status(ui, Texts::tr("Stopping scan... Please wait."));
    }
    // The scan still owes its outcome, which ends the stopping; until then nothing new can start.
    ui.scan_stopping = ui.scan_in_progress;
    ui.scan_in_progress = false;
    ui.results_shown = true;
    ui.actions_offered = false;
    apply_control_states(ui);
}

QString breakdown_text(const ScanResult& result) {
    const Inventory& found = result.inventory;
    const auto size = [](const PathList& list) { return static_cast<std::int64_t>(list.size()); };
    QString text = Texts::tr("Found: ") + Texts::tr("%Ln Images", nullptr, size(found.images));
    if (!found.videos.empty()) {
        text += QStringLiteral(", ") + Texts::tr("%Ln Videos", nullptr, size(found.videos));
    }
    if (!found.audio.empty()) {
        text += QStringLiteral(", ") + Texts::tr("%Ln Audio Files", nullptr, size(found.audio));
    }
    if (!found.others.empty()) {
        text += QStringLiteral(" (%1)").arg(Texts::tr("%Ln files skipped", nullptr, size(found.others)));
    }
    if (result.skipped_log.has_value() && !result.skipped_log->empty()) {
        text += Texts::tr("\n\nSkipped Files Log at: ") + to_display_path(*result.skipped_log);
    }
    return text;
}

void scan_finished(MainWindow& ui, const ScanResult& result) {
    // An outcome without findings clears what an earlier scan found: its counts and its breakdown
    // must not stand beside this one's as if they were this folder's. A stopped scan's partial live
    // counts are its own, and stay.
    if (result.ending == ScanEnding::aborted || result.ending == ScanEnding::stopped_during_matching) {
        reset_result_labels(ui);
        ui.action_result_label->setText(ui.scan_notices.join(QLatin1Char('\n')));
        leave_scanning_state(ui, Texts::tr("Scan Aborted by User"));
        return;
    }
    if (result.ending == ScanEnding::empty) {
        reset_result_labels(ui);
        reset_live_labels(ui);
        ui.action_result_label->setText(ui.scan_notices.join(QLatin1Char('\n')));
        leave_scanning_state(ui, Texts::tr("No files found to scan"));
        return;
    }
    // The findings window shows the findings being replaced; it lets go of them first.
    if (ui.findings_window != nullptr) {
        ui.findings_window->show_findings(nullptr, nullptr);
    }
    ui.scan_result = result;
    ui.findings = findings_of(result);
    if (ui.findings_window != nullptr) {
        ui.findings_window->show_findings(&*ui.scan_result, &*ui.findings);
    }
    const Inventory& found = result.inventory;
    const std::size_t analysed = found.images.size() + found.videos.size() + found.audio.size();
    QString breakdown = breakdown_text(result);
    if (!ui.scan_notices.isEmpty()) {
        breakdown += QStringLiteral("\n\n") + ui.scan_notices.join(QLatin1Char('\n'));
    }
    ui.action_result_label->setText(breakdown);
    ui.result_duplicates->setText(Texts::tr("Duplicates Found: %1").arg(result.duplicates.size()));
    ui.result_review->setText(Texts::tr("Review Required: %1").arg(result.review.size()));
    ui.actions_offered = true;
    ui.scanning_label->setText(Texts::tr("Analyzed Files: %1/%1").arg(analysed));
    ui.duplicates_label->setText(Texts::tr("Analyzed Duplicates: %1").arg(result.duplicates.size()));
    ui.review_label->setText(Texts::tr("Analyzed Review: %1").arg(result.review.size()));
    leave_scanning_state(ui, Texts::tr("Scan Completed"));
    for (QPushButton* button : {ui.move_dup_btn, ui.move_review_btn, ui.move_all_btn, ui.clear_btn}) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// The previous scan's results must not stand beside the failure as if they were this folder's; the
// last complete result itself stays, as after Clear Results.
void scan_failed(MainWindow& ui, const QString& message) {
    reset_result_labels(ui);
    reset_live_labels(ui);
    ui.action_result_label->clear();
    leave_scanning_state(ui, Texts::tr("Scan failed: %1").arg(message), true);
}

// Clears only what is displayed; scan_result and findings are kept.
void clear_results(MainWindow& ui) {
    reset_result_labels(ui);
    show_status(ui, QString());
    ui.action_result_label->clear();
    reset_live_labels(ui);
    ui.results_shown = false;
    ui.actions_offered = false;
    apply_control_states(ui);
}

void show_status(MainWindow& ui, const QString& text, bool failure) {
    ui.status_label->setText(text);
    if (ui.status_label->property("failure").toBool() != failure) {
        ui.status_label->setProperty("failure", failure);
        ui.status_label->style()->unpolish(ui.status_label);
        ui.status_label->style()->polish(ui.status_label);
    }
    // The findings window says the same, so that neither window shows an outcome the other has left.
    if (ui.findings_window != nullptr) {
        ui.findings_window->show_status(text, failure);
    }
}

QWidget* dialog_parent(MainWindow& ui) {
    if (ui.findings_window != nullptr && ui.findings_window->isVisible() && ui.findings_window->isActiveWindow()) {
        return ui.findings_window.get();
    }
    return ui.window.get();
}

// Blocks the calling thread until both threads have ended. The order of stop, wait and delete
// matters, because destroying a QThread that is still running is fatal.
void stop_and_wait(MainWindow& ui) {
    if (ui.action != nullptr) {
        ui.action->stop();
        ui.action->wait();
        delete ui.action.data();
    }
    if (ui.worker != nullptr) {
        ui.worker->stop();
        ui.worker->wait();
        // Deleting it here also drops its pending deletion, which no event loop may be left to run.
        delete ui.worker.data();
    }
}

}  // namespace pairwick::gui
