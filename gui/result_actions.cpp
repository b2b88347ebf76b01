#include <QMessageBox>

#include <exception>
#include <iostream>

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

// The log goes into the folder named in the field at this moment, which need not be the scanned one.
Path action_log_folder(const MainWindow& ui) {
    return to_engine_path(ui.folder_input->text());
}

QString destination_text(const MovePlan& plan, const ScanResult& result, const Path& log_path) {
    QStringList lines;
    if (plan.moves_duplicates) {
        lines << QStringLiteral("Duplicates") + QString::fromUtf8(ARROW) + to_display_path(result.dup_folder);
    }
    if (plan.moves_review) {
        lines << QStringLiteral("Review") + QString::fromUtf8(ARROW) + to_display_path(result.review_folder);
    }
    lines << QString() << QString::fromUtf8(plan.log_intro) << to_display_path(log_path);
    return lines.join(QLatin1Char('\n'));
}

// Files the action left alone on purpose, said after the action's own text; empty when there are none.
QString left_text(const ActionReport& report) {
    QString text;
    if (const std::int64_t changed = report.changed_count(); changed > 0) {
        text += QStringLiteral(" %1.").arg(counted(changed, "file was left because it changed since the scan",
                                                   "files were left because they changed since the scan"));
    }
    if (const std::int64_t kept = report.kept_file_count(); kept > 0) {
        text += QStringLiteral(" %1.").arg(counted(kept, "file was left because it is the kept file itself",
                                                   "files were left because they are the kept file itself"));
    }
    if (const std::int64_t kept_changed = report.kept_changed_count(); kept_changed > 0) {
        text += QStringLiteral(" %1.").arg(
            counted(kept_changed, "file was left because the file kept in its place changed since the scan",
                    "files were left because the file kept in their place changed since the scan"));
    }
    if (const std::int64_t in_protected = report.left_count(LeftReason::protected_folder); in_protected > 0) {
        text +=
            QStringLiteral(" %1.").arg(counted(in_protected, "file was left because it is in a protected folder",
                                               "files were left because they are in a protected folder"));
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
        lines << QStringLiteral("%1 into %2.")
                     .arg(counted(static_cast<std::int64_t>(request.selection.duplicates.size()),
                                  "duplicate file goes", "duplicate files go"),
                          to_display_path(result.dup_folder));
    }
    if (review) {
        lines << QStringLiteral("%1 into %2.")
                     .arg(counted(static_cast<std::int64_t>(request.selection.review.size()), "review file goes",
                                  "review files go"),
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
    if (ui.findings_window != nullptr) {
        ui.findings_window->refresh_controls();
        if (report.moved_count() > 0) {
            ui.findings_window->show_status(
                report.moved_count() == 1 ? QStringLiteral("1 file was moved; Undo Last Move puts it back.")
                                          : QStringLiteral("%1 files were moved; Undo Last Move puts them back.")
                                                .arg(report.moved_count()));
        }
    }
}

// The log is a journal written ahead of every move, so a move that fails part-way still leaves the
// record of what moved. A log of the same second is never replaced: it may be the only record of an
// earlier action's moves.
void run_move_action(MainWindow& ui, const MovePlan& plan) {
    if (!ui.scan_result.has_value()) {
        return;
    }
    const ScanResult& result = *ui.scan_result;
    const ActionRequest request = request_for(ui, ActionKind::move, plan.moves_duplicates, plan.moves_review);
    if (!confirm_action(ui.window.get(), QString::fromUtf8(plan.question),
                        destination_detail(request, result, plan.moves_duplicates, plan.moves_review))) {
        return;
    }
    const ActionReport report = run_action(result, request);
    remember_action(ui, report);
    const QString log = to_display_path(report.log_path);
    const QString moved_text =
        counted(report.moved_count(), "file moved successfully", "files moved successfully");
    switch (report.ending) {
        case ActionEnding::log_not_made:
        case ActionEnding::no_trash:
            show_status(ui,
                        QStringLiteral("No files were moved: the log could not be written: %1")
                            .arg(to_display_text(report.message.c_str())),
                        true);
            return;
        case ActionEnding::failed:
        case ActionEnding::stopped:
            // Said plainly, so an earlier action's success text is never taken for this one's.
            show_status(ui,
                        QStringLiteral("Move stopped after %1: %2. The log lists them: %3")
                            .arg(counted(report.moved_count(), "file", "files"),
                                 to_display_text(report.message.c_str()), log),
                        true);
            return;
        case ActionEnding::log_incomplete:
            show_status(
                ui,
                moved_text +
                    QStringLiteral(", but the full log could not be written (%1); %2 lists every moved file")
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

bool confirm_secure_delete(QWidget* parent, std::size_t files) {
    const QString text = QStringLiteral(
        "This Secure Delete action will send all detected duplicate and review files to the Recycle Bin.\n\n"
        "You can restore them if needed.\n\nContinue?");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Secure Delete"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(QStringLiteral("%1 to the trash.").arg(counted(files, "file goes", "files go")));
    return box.exec() == QMessageBox::Yes;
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
    if (!ui.scan_result.has_value()) {
        return;
    }
    const ActionRequest request = request_for(ui, ActionKind::trash, true, true);
    const std::size_t chosen = request.selection.duplicates.size() + request.selection.review.size();
    if (!confirm_secure_delete(ui.window.get(), chosen)) {
        return;
    }
    const ActionReport report = run_action(*ui.scan_result, request);
    remember_action(ui, report);
    for (const TrashFailure& failure : report.trash_failures) {
        // The window's diagnostic line for each file the trash refused.
        std::cout << "Error deleting " << failure.path << ": " << failure.message << std::endl;
    }
    if (report.ending == ActionEnding::no_trash || report.ending == ActionEnding::log_not_made) {
        // Nothing was touched: without its log, a trashing could not be undone.
        QMessageBox::critical(
            ui.window.get(), QStringLiteral("Error"),
            QStringLiteral("Secure Delete failed: %1").arg(to_display_text(report.message.c_str())));
        return;
    }
    if (report.trash_failures.empty() && report.ending == ActionEnding::done) {
        show_status(ui, QStringLiteral("Files sent to Recycle Bin.") + left_text(report));
    } else if (report.trash_failures.empty()) {
        show_status(ui,
                    QStringLiteral("Secure Delete stopped after %1: %2. The log lists them: %3")
                        .arg(counted(report.moved_count(), "file", "files"),
                             to_display_text(report.message.c_str()), to_display_path(report.log_path)),
                    true);
    } else {
        show_status(ui,
                    QStringLiteral("%1 of %2 could not be sent to Recycle Bin.")
                            .arg(report.trash_failures.size())
                            .arg(counted(chosen, "file", "files")) +
                        left_text(report),
                    true);
    }
    set_action_buttons_enabled(ui, false);
}

}  // namespace pairwick::gui
