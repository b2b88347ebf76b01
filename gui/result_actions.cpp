#include <QDateTime>
#include <QMessageBox>

#include <exception>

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
Path action_log_path(const MainWindow& ui) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return join_path(to_engine_path(ui.folder_input->text()), "log_" + stamp.toStdString() + ".txt");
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

// The duplicates first, then the candidate of every review pair; references stay where they are.
PathList findings(const ScanResult& result, bool duplicates, bool review) {
    PathList files;
    if (duplicates) {
        files = result.duplicates;
    }
    if (review) {
        files.reserve(files.size() + result.review.size());
        for (const ReviewPair& pair : result.review) {
            files.push_back(pair.first);
        }
    }
    return files;
}

// Runs the plan's engine calls in order, each move on the journal before the next starts, and returns
// how many files moved. A failure part-way is thrown as MoveError with the count of every file this
// action moved before it.
std::int64_t run_moves(const MovePlan& plan, const ScanResult& result, MoveJournal& journal) {
    const MoveControl control{&journal, nullptr};
    std::int64_t moved = 0;
    if (plan.moves_duplicates) {
        moved += move_files(result.duplicates, result.dup_folder, control).moved_count;
    }
    if (plan.moves_review) {
        try {
            moved += move_review_files(result.review, result.review_folder, control).moved_count;
        } catch (const MoveError& error) {
            throw MoveError(error.what(), moved + error.moved_count);
        }
    }
    return moved;
}

// The log is opened before the first move and names each moved file before the next one goes, so a
// move that fails part-way still leaves the record of what moved. A log of the same second is never
// replaced: it may be the only record of an earlier action's moves.
void run_move_action(MainWindow& ui, const MovePlan& plan) {
    if (!ui.scan_result.has_value() || !confirm_action(ui.window.get(), QString::fromUtf8(plan.question))) {
        return;
    }
    const ScanResult& result = *ui.scan_result;
    MoveJournal journal;
    try {
        journal = open_move_journal(action_log_path(ui), LogNaming::next_free,
                                    findings(result, plan.moves_duplicates, plan.moves_review));
    } catch (const std::exception& error) {
        ui.status_label->setText(QStringLiteral("No files were moved: the log could not be written: %1")
                                     .arg(to_display_text(error.what())));
        return;
    }
    std::int64_t moved = 0;
    try {
        moved = run_moves(plan, result, journal);
    } catch (const MoveError& error) {
        close_unfinished_move_journal(journal, error.what());
        // Said plainly, so an earlier action's success text is never taken for this one's.
        ui.status_label->setText(QStringLiteral("Move stopped after %1 files: %2. The log lists them: %3")
                                     .arg(error.moved_count)
                                     .arg(to_display_text(error.what()), to_display_path(journal.path)));
        return;
    }
    const QString moved_text = QStringLiteral("%1 files moved successfully").arg(moved);
    ui.status_label->setText(moved_text);
    try {
        complete_move_journal(journal, result.dup_groups, result.review_groups, result.errors);
    } catch (const std::exception& error) {
        ui.status_label->setText(moved_text +
                                 QStringLiteral(", but the full log could not be written (%1); %2 "
                                                "lists every moved file")
                                     .arg(to_display_text(error.what()), to_display_path(journal.path)));
        return;
    }
    ui.action_result_label->setText(destination_text(plan, result, journal.path));
}

bool confirm_secure_delete(QWidget* parent) {
    const QString text = QStringLiteral(
        "This Secure Delete action will send all detected duplicate and review files to the Recycle Bin.\n\n"
        "You can restore them if needed.\n\nContinue?");
    return QMessageBox::question(parent, QStringLiteral("Secure Delete"), text) == QMessageBox::Yes;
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
    if (!ui.scan_result.has_value() || !confirm_secure_delete(ui.window.get())) {
        return;
    }
    try {
        const PathList files = findings(*ui.scan_result, true, true);
        const std::vector<TrashFailure> failures = stage_for_deletion(files);
        if (failures.empty()) {
            ui.status_label->setText(QStringLiteral("Files sent to Recycle Bin."));
        } else {
            ui.status_label->setText(QStringLiteral("%1 of %2 files could not be sent to Recycle Bin.")
                                         .arg(failures.size())
                                         .arg(files.size()));
        }
    } catch (const std::exception& error) {
        QMessageBox::critical(ui.window.get(), QStringLiteral("Error"),
                              QStringLiteral("Secure Delete failed: %1").arg(to_display_text(error.what())));
        return;
    }
    ui.secure_delete_btn->setEnabled(false);
    ui.move_dup_btn->setEnabled(false);
    ui.move_review_btn->setEnabled(false);
    ui.move_all_btn->setEnabled(false);
}

}  // namespace pairwick::gui
