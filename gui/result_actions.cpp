#include <QMessageBox>

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "findings_window.h"
#include "gui_test_v5.h"

namespace pairwick::gui {

namespace {

constexpr const char* ARROW = " \u2192 ";

// What one move action does: which lists it moves and how it words its result.
struct MovePlan {
    const char* question;
    bool moves_duplicates;
    bool moves_review;
    const char* log_intro;
};

// The log goes into the scanned folder, whatever the field says now: an undo acts only on the folder
// that holds its log, so a log written where the field was edited to could never be undone.
Path action_log_folder(const MainWindow& ui) {
    return ui.scan_result.has_value() ? ui.scan_result->folder : to_engine_path(ui.folder_input->text());
}

QString destination_text(const MovePlan& plan, const ScanResult& result, const Path& log_path) {
    QStringList lines;
    if (plan.moves_duplicates) {
        lines << Texts::tr("Duplicates") + QString::fromUtf8(ARROW) + to_display_path(result.dup_folder);
    }
    if (plan.moves_review) {
        lines << Texts::tr("Review") + QString::fromUtf8(ARROW) + to_display_path(result.review_folder);
    }
    lines << QString() << QString::fromUtf8(plan.log_intro) << to_display_path(log_path);
    return lines.join(QLatin1Char('\n'));
}

// Files the action left alone on purpose, said after the action's own text; empty when there are none.
QString left_text(const ActionReport& report) {
    QString text;
    for (const LeftReason reason : LEFT_REASONS) {
        if (const std::int64_t count = report.left_count(reason); count > 0) {
            text += QStringLiteral(" %1.").arg(left_words(count, reason));
        }
    }
    return text;
}

// The user's choice from the findings window; unchanged, it is exactly the scan's own lists.
ActionRequest request_for(const MainWindow& ui, ActionKind kind, bool duplicates, bool review) {
    ActionRequest request;
    request.kind = kind;
    request.selection = ui.findings.has_value() ? selection_of(*ui.findings, *ui.scan_result, duplicates, review)
                                                : default_selection(*ui.scan_result, duplicates, review);
    request.log_folder = action_log_folder(ui);
    return request;
}

// "38 duplicate files go into /photos/Duplicates." and the same for review files.
QString destination_detail(const ActionRequest& request, const ScanResult& result, bool duplicates, bool review) {
    QStringList lines;
    if (duplicates) {
        lines << Texts::tr("%1 into %2.")
                     .arg(Texts::tr("%Ln duplicate files go", nullptr,
                                    static_cast<std::int64_t>(request.selection.duplicates.size())),
                          to_display_path(result.dup_folder));
    }
    if (review) {
        lines << Texts::tr("%1 into %2.")
                     .arg(Texts::tr("%Ln review files go", nullptr,
                                    static_cast<std::int64_t>(request.selection.review.size())),
                          to_display_path(result.review_folder));
    }
    return lines.join(QLatin1Char('\n'));
}

// An action that moved something can be undone from the findings window.
void remember_action(MainWindow& ui, const ActionReport& report) {
    if (!report.log_path.empty() && report.moved_count() > 0) {
        ui.last_action_log = report.log_path;
    }
    // What moved is no longer where the scan saw it: the findings say where it went, and the next
    // action does not try it again.
    follow_moves(ui, report.moved);
}

// What the engine's report says once a move has ended; the action's own texts, as they always read.
void finish_move(MainWindow& ui, const MovePlan& plan, const ActionReport& report) {
    const ScanResult& result = *ui.scan_result;
    remember_action(ui, report);
    const QString log = to_display_path(report.log_path);
    const QString moved_text = Texts::tr("%Ln files moved successfully", nullptr, report.moved_count());
    switch (report.ending) {
        case ActionEnding::log_not_made:
        case ActionEnding::no_trash:
            show_status(ui,
                        Texts::tr("No files were moved: the log could not be written: %1")
                            .arg(to_display_text(report.message.c_str())),
                        true);
            return;
        case ActionEnding::busy:
            show_status(ui, to_display_text(report.message.c_str()), true);
            return;
        case ActionEnding::failed:
        case ActionEnding::stopped:
            // Said plainly, so an earlier action's success text is never taken for this one's.
            show_status(ui,
                        Texts::tr("Move stopped after %1: %2. The log lists them: %3")
                            .arg(Texts::tr("%Ln files", nullptr, report.moved_count()),
                                 to_display_text(report.message.c_str()), log),
                        true);
            return;
        case ActionEnding::log_incomplete:
            show_status(ui,
                        moved_text +
                            Texts::tr(", but the full log could not be written (%1); %2 lists every moved file")
                                .arg(to_display_text(report.message.c_str()), log) +
                            left_text(report),
                        true);
            return;
        case ActionEnding::done:
            break;
    }
    // The action's own text stays as it always read; files left alone follow as sentences of their own.
    const QString left = left_text(report);
    show_status(ui, left.isEmpty() ? moved_text : moved_text + QLatin1Char('.') + left);
    ui.action_result_label->setText(destination_text(plan, result, report.log_path));
}

// Runs the engine's action on its own thread; `finish` gets its report on the GUI thread. The scan's
// result is read in place: nothing replaces it while an action runs, since no scan can start then.
void start_engine_action(MainWindow& ui, const QString& doing, ActionRequest request,
                         std::function<void(MainWindow&, const ActionReport&)> finish) {
    auto report = std::make_shared<ActionReport>();
    const ScanResult& result = *ui.scan_result;
    start_action(
        ui, doing,
        [&result, request = std::move(request), report](const std::atomic<bool>* keep_going,
                                                        const ActionProgress& progress) mutable {
            request.keep_going = keep_going;
            request.progress = progress;
            try {
                *report = run_action(result, request);
            } catch (const std::exception& error) {
                report->ending = ActionEnding::failed;
                report->message = error.what();
            }
        },
        [&ui, report, finish = std::move(finish)] { finish(ui, *report); });
}

// The log is a journal written ahead of every move, so a move that fails part-way still leaves the
// record of what moved. A log of the same second is never replaced: it may be the only record of an
// earlier action's moves.
void run_move_action(MainWindow& ui, const MovePlan& plan) {
    if (!ui.scan_result.has_value() || !control_states(ui).actions) {
        return;
    }
    const ScanResult& result = *ui.scan_result;
    ActionRequest request = request_for(ui, ActionKind::move, plan.moves_duplicates, plan.moves_review);
    if (!confirm_action(dialog_parent(ui), QString::fromUtf8(plan.question),
                        destination_detail(request, result, plan.moves_duplicates, plan.moves_review))) {
        return;
    }
    start_engine_action(
        ui, Texts::tr("Moving files"), std::move(request),
        [plan](MainWindow& shown, const ActionReport& report) { finish_move(shown, plan, report); });
}

bool confirm_secure_delete(QWidget* parent, std::size_t files) {
    const QString text = Texts::tr(
        "This Secure Delete action will send all detected duplicate and review files to the Recycle Bin.\n\n"
        "You can restore them if needed.\n\nContinue?");
    QMessageBox box(QMessageBox::Question, Texts::tr("Secure Delete"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setInformativeText(
        Texts::tr("%1 to the trash.").arg(Texts::tr("%Ln files go", nullptr, static_cast<std::int64_t>(files))));
    return box.exec() == QMessageBox::Yes;
}

void finish_secure_delete(MainWindow& ui, std::size_t chosen, const ActionReport& report) {
    remember_action(ui, report);
    for (const TrashFailure& failure : report.trash_failures) {
        // The window's diagnostic line for each file the trash refused.
        std::cout << "Error deleting " << failure.path << ": " << failure.message << std::endl;
    }
    if (report.ending == ActionEnding::no_trash || report.ending == ActionEnding::log_not_made ||
        report.ending == ActionEnding::busy) {
        // Nothing was touched: without its log, a trashing could not be undone.
        QMessageBox::critical(dialog_parent(ui), Texts::tr("Error"),
                              Texts::tr("Secure Delete failed: %1").arg(to_display_text(report.message.c_str())));
        return;
    }
    if (report.trash_failures.empty() && report.ending == ActionEnding::done) {
        show_status(ui, Texts::tr("Files sent to Recycle Bin.") + left_text(report));
    } else if (report.trash_failures.empty()) {
        show_status(ui,
                    Texts::tr("Secure Delete stopped after %1: %2. The log lists them: %3")
                        .arg(Texts::tr("%Ln files", nullptr, report.moved_count()),
                             to_display_text(report.message.c_str()), to_display_path(report.log_path)),
                    true);
    } else {
        show_status(ui,
                    Texts::tr("%1 of %2 could not be sent to Recycle Bin.")
                            .arg(report.trash_failures.size())
                            .arg(Texts::tr("%Ln files", nullptr, static_cast<std::int64_t>(chosen))) +
                        left_text(report),
                    true);
    }
    set_action_buttons_enabled(ui, false);
}

// Both windows say how the undo went: it was started in the findings window, and the main window's
// status showed its progress.
void finish_undo(MainWindow& ui, const UndoReport& report) {
    if (report.ending == ActionEnding::log_not_made || report.ending == ActionEnding::busy) {
        show_status(ui, Texts::tr("Nothing was put back: %1").arg(to_display_text(report.message.c_str())), true);
        return;
    }
    QString text = Texts::tr("%Ln files put back.", nullptr, report.put_back);
    if (report.already_home > 0) {
        text +=
            QLatin1Char(' ') + Texts::tr("%Ln were already back where they were.", nullptr, report.already_home);
    }
    if (!report.removed_cut_off_copies.empty()) {
        text += QLatin1Char(' ') + Texts::tr("%Ln incomplete copies left by a stopped run were removed.", nullptr,
                                             static_cast<std::int64_t>(report.removed_cut_off_copies.size()));
    }
    if (!report.not_put_back.empty()) {
        const LeftFile& first = report.not_put_back.front();
        const auto staying = static_cast<std::int64_t>(report.not_put_back.size());
        text += Texts::tr(" %1 (%2: %3). The undo log lists them: %4", nullptr, staying)
                    .arg(Texts::tr("%Ln files stay where they are", nullptr, staying), to_display_path(first.path),
                         to_display_text(first.detail.c_str()), to_display_path(report.log_path));
    } else if (report.ending != ActionEnding::done) {
        text += Texts::tr(" The undo stopped: %1").arg(to_display_text(report.message.c_str()));
    }
    show_status(ui, text, !report.not_put_back.empty() || report.ending != ActionEnding::done);
    follow_put_back(ui, report.returned);
    if (ui.scan_result.has_value()) {
        note_put_back(*ui.scan_result, report);
    }
    // A stopped undo can be taken up again: the same log puts back what is still away, and leaves what
    // is already back.
    if (report.ending != ActionEnding::stopped) {
        ui.last_action_log.clear();
    }
    // The files are where the scan saw them again, so the scan's findings can be acted on again.
    if (ui.scan_result.has_value()) {
        ui.actions_offered = true;
    }
}

}  // namespace

void move_duplicates(MainWindow& ui) {
    run_move_action(ui, {"Move duplicate files?", true, false, "To verify or compare files, view the log here:"});
}

void move_review(MainWindow& ui) {
    run_move_action(ui, {"Move review files?", false, true, "To verify or compare files, view the log here:"});
}

void move_all(MainWindow& ui) {
    run_move_action(ui, {"Move all files?", true, true, "To compare or verify files, view the log at:"});
}

void secure_delete_logic(MainWindow& ui) {
    if (!ui.scan_result.has_value() || !control_states(ui).actions) {
        return;
    }
    ActionRequest request = request_for(ui, ActionKind::trash, true, true);
    const std::size_t chosen = request.selection.duplicates.size() + request.selection.review.size();
    if (!confirm_secure_delete(dialog_parent(ui), chosen)) {
        return;
    }
    start_engine_action(
        ui, Texts::tr("Sending files to Recycle Bin"), std::move(request),
        [chosen](MainWindow& shown, const ActionReport& report) { finish_secure_delete(shown, chosen, report); });
}

void start_action(MainWindow& ui, const QString& doing, ActionThread::Work work, std::function<void()> finish) {
    auto* action = new ActionThread(std::move(work));
    ui.action = action;
    // The action's progress takes the status line; when it ends with no word of its own (an error box
    // says it instead), the line says again what it said before.
    const QString status_before = ui.status_label->text();
    const bool failure_before = ui.status_label->property("failure").toBool();
    ui.action_in_progress = true;
    ui.progress_bar->setRange(0, 100);
    ui.progress_bar->setValue(0);
    if (ui.findings_window != nullptr) {
        ui.findings_window->set_progress(0);
    }
    show_status(ui, doing + QStringLiteral("..."));
    apply_control_states(ui);
    // As a scan's worker does, each action deletes itself once its own thread has ended, after its
    // last signal has been handled.
    QObject::connect(action, &QThread::finished, action, &QObject::deleteLater);
    QObject::connect(
        action, &ActionThread::progress, ui.window.get(),
        [&ui, doing](std::int64_t done, std::int64_t total) {
            if (!ui.action_in_progress || ui.action == nullptr || ui.action->stopping()) {
                return;
            }
            const QString text = Texts::tr("%1... %2 of %3").arg(doing, display_count(done), display_count(total));
            show_status(ui, text);
            if (total > 0) {
                ui.progress_bar->setValue(progress_percent(done, total));
                if (ui.findings_window != nullptr) {
                    ui.findings_window->set_progress(progress_percent(done, total));
                }
            }
        },
        Qt::QueuedConnection);
    QObject::connect(
        action, &ActionThread::finished, ui.window.get(),
        [&ui, finish = std::move(finish), status_before, failure_before] {
            ui.action_in_progress = false;
            show_status(ui, status_before, failure_before);
            finish();
            apply_control_states(ui);
        },
        Qt::QueuedConnection);
    if (ui.action_made) {
        ui.action_made(action);
    }
    action->start();
}

void stop_action(MainWindow& ui) {
    if (ui.action_in_progress && ui.action != nullptr) {
        ui.action->stop();
        show_status(ui, Texts::tr("Stopping after the current file... Please wait."));
        apply_control_states(ui);
    }
}

void undo_last_move(MainWindow& ui) {
    if (ui.last_action_log.empty() || !control_states(ui).undo) {
        return;
    }
    auto report = std::make_shared<UndoReport>();
    start_action(
        ui, Texts::tr("Putting files back"),
        [report, log = ui.last_action_log, protected_folders = ui.protected_folders](
            const std::atomic<bool>* keep_going, const ActionProgress& progress) {
            try {
                *report = undo_action(log, keep_going, progress, protected_folders);
            } catch (const std::exception& error) {
                report->ending = ActionEnding::failed;
                report->message = error.what();
            }
        },
        [&ui, report] { finish_undo(ui, *report); });
}

}  // namespace pairwick::gui
