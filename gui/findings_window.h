// The findings window: every group of the last complete scan, a side-by-side compare of a copy with
// the file that stays, the user's choice of what moves, and the undo of the last move. It knows nothing
// of the main window: findings and busy/idle come in, an undo request and each change of choice go out.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "findings_model.h"
#include "picture_compare.h"
#include "thumbnail_loader.h"

namespace pairwick::gui {

class FindingsWindow : public QWidget {
    Q_OBJECT

public:
    // Thumbnails and compared pictures together never hold more than this.
    static constexpr std::size_t CACHE_BYTES = 200u << 20u;
    // Compared pictures are decoded to fit this box: "100 %" is exact up to 16 MP, which covers most
    // cameras, and each side stays far below the cache.
    static constexpr int COMPARE_BOX = 4096;
    // The compare's least height: room for two pictures and their properties; less with compact rows.
    static constexpr int COMPARE_MIN_HEIGHT = 240;
    static constexpr int COMPACT_COMPARE_MIN_HEIGHT = 170;

    explicit FindingsWindow(QWidget* parent);
    ~FindingsWindow() override;
    FindingsWindow(const FindingsWindow&) = delete;
    FindingsWindow& operator=(const FindingsWindow&) = delete;

    // Shows `findings` over `result`, both the caller's, which keeps them alive and unchanged by anyone
    // else until the next call; null lets go of the findings shown, before the caller replaces them.
    void show_findings(const ScanResult* result, Findings* findings);
    // While a scan or an action runs, nothing can be chosen and nothing undone.
    void set_busy(bool busy);
    // Whether there is a move of this session for Undo Last Move to put back.
    void set_undo_available(bool available);
    // The rows follow what an action moved, or an undo put back, by changing the findings shown; false
    // when none are shown, and the caller changes its findings itself.
    bool follow_moves(const std::vector<MovedFile>& moved);
    bool follow_put_back(const PathList& put_back);
    // Enables what can be done now: choosing needs findings, undo a move of this session.
    void refresh_controls();
    void show_status(const QString& text, bool failure = false);
    // Shows the compare alone, over the whole window (W), or the list and the compare again (Escape).
    void set_full_compare(bool full);
    bool full_compare() const { return full_compare_; }
    // Moves the list to the first copy of the next (1) or previous (-1) group shown (N, P).
    void step_group(int step);
    // Moves the list to the next (1) or previous (-1) copy shown, across groups (the arrows in the
    // full-window compare); stays on the last one.
    void step_copy(int step);

    // What the action buttons allow, as the main window's rules decide it; the bar shows while an
    // action or a scan runs.
    struct ActionStates {
        bool move_duplicates = false;
        bool move_review = false;
        bool move_all = false;
        bool secure_delete = false;
        bool stop = false;
        bool bar = false;
    };
    void set_action_states(const ActionStates& states);
    void set_progress(int percent);

    FindingsModel* model() const { return model_.get(); }
    // Puts the keyboard in the list, where the user works: the arrows, Space and End at once.
    void focus_list();

    // Where "Keep From Folder…" asks for the folder; a test puts its own here.
    std::function<QString(QWidget* parent)> choose_folder;

signals:
    // Undo Last Move was pressed.
    void undo_requested();
    // The choice of what moves, or of what is kept, changed.
    void choice_changed();
    // An action button was pressed: the main window confirms and runs the action on the chosen files.
    void move_duplicates_requested();
    void move_review_requested();
    void move_all_requested();
    void secure_delete_requested();
    void stop_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* build_choice_row();
    QHBoxLayout* build_arrange_row();
    QHBoxLayout* build_action_row();
    void arrange();
    void set_up_list();
    void toggle_move(const QModelIndex& index);
    void build_compare_panel(QWidget* panel);
    void keep_by(KeepRule rule, const QString& what);
    void keep_in_folder();
    void keep_this_instead();
    void show_current();
    void picture_ready(const QByteArray& path, int box);
    ComparedPicture picture_of(const Path& path, const QString& role) const;
    void fill_properties();
    void update_summary();
    void prefetch_below();
    void keep_focus_on_list(QWidget* focused);
    void name_parts();

    // The window's parts carry these names as their object names too, for tests and tools to find.
    QLabel* summary_label_ = nullptr;
    QPushButton* keep_oldest_btn_ = nullptr;
    QPushButton* keep_largest_btn_ = nullptr;
    QPushButton* keep_most_pixels_btn_ = nullptr;
    QPushButton* keep_in_folder_btn_ = nullptr;
    QPushButton* keep_instead_btn_ = nullptr;
    QPushButton* undo_btn_ = nullptr;
    QComboBox* order_combo_ = nullptr;
    QComboBox* show_combo_ = nullptr;
    QLineEdit* filter_edit_ = nullptr;
    QCheckBox* compact_check_ = nullptr;
    QPushButton* full_compare_btn_ = nullptr;
    QTreeView* list_ = nullptr;
    QPushButton* fit_btn_ = nullptr;
    QPushButton* actual_size_btn_ = nullptr;
    QPushButton* swap_btn_ = nullptr;
    QPushButton* flip_btn_ = nullptr;
    PictureCompare* compare_ = nullptr;
    QTableWidget* properties_ = nullptr;
    QProgressBar* action_bar_ = nullptr;
    QPushButton* move_dup_btn_ = nullptr;
    QPushButton* move_review_btn_ = nullptr;
    QPushButton* move_all_btn_ = nullptr;
    QPushButton* secure_delete_btn_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QLabel* status_label_ = nullptr;
    ThumbnailLoader* loader_ = nullptr;
    std::unique_ptr<FindingsModel> model_;
    bool busy_ = false;
    bool undo_available_ = false;
    QSplitter* splitter_ = nullptr;    // the list above, the compare below
    QWidget* browse_panel_ = nullptr;  // the choices, the order and the filter: hidden in a full compare
    QWidget* compare_panel_ = nullptr;
    bool full_compare_ = false;
    // The keys of the full-window compare, on only while it shows: the arrows step from copy to copy
    // and Space chooses whether the copy moves, as they do in the list.
    std::vector<QShortcut*> full_compare_keys_;
    // The pair in the compare: the file that stays, and the one set beside it.
    Path kept_;
    Path other_;
};

}  // namespace pairwick::gui
