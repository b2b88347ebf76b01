// The findings window: every group of the last complete scan, a side-by-side compare of a copy with
// the file that stays, the user's choice of what moves, and the undo of the last move.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

#include "findings_model.h"
#include "picture_compare.h"
#include "thumbnail_loader.h"

namespace pairwick::gui {

struct MainWindow;

class FindingsWindow : public QWidget {
    Q_OBJECT

public:
    // Thumbnails and compared pictures together never hold more than this.
    static constexpr std::size_t CACHE_BYTES = 200u << 20u;
    // Compared pictures are decoded to fit this box: "100 %" is exact up to 16 MP, which covers most
    // cameras, and each side stays far below the cache.
    static constexpr int COMPARE_BOX = 4096;

    explicit FindingsWindow(MainWindow& ui);
    ~FindingsWindow() override;
    FindingsWindow(const FindingsWindow&) = delete;
    FindingsWindow& operator=(const FindingsWindow&) = delete;

    // Lets go of the findings shown, before the main window replaces them.
    void drop_findings();
    // Shows the findings of the main window's last complete scan.
    void reload();
    // Enables what can be done now: choosing needs findings, undo a move of this session.
    void refresh_controls();
    void show_status(const QString& text, bool failure = false);
    // Shows the compare alone, over the whole window (W), or the list and the compare again (Escape).
    void set_full_compare(bool full);
    bool full_compare() const { return full_compare_; }
    // Moves the list to the first copy of the next (1) or previous (-1) group shown (N, P).
    void step_group(int step);

    FindingsModel* model() const { return model_.get(); }

    QLabel* summary_label = nullptr;
    QPushButton* keep_oldest_btn = nullptr;
    QPushButton* keep_largest_btn = nullptr;
    QPushButton* keep_most_pixels_btn = nullptr;
    QPushButton* keep_in_folder_btn = nullptr;
    QPushButton* keep_instead_btn = nullptr;
    QPushButton* undo_btn = nullptr;
    QComboBox* order_combo = nullptr;
    QComboBox* show_combo = nullptr;
    QLineEdit* filter_edit = nullptr;
    QCheckBox* compact_check = nullptr;
    QPushButton* full_compare_btn = nullptr;
    QTreeView* list = nullptr;
    QPushButton* fit_btn = nullptr;
    QPushButton* actual_size_btn = nullptr;
    QPushButton* swap_btn = nullptr;
    QPushButton* flip_btn = nullptr;
    PictureCompare* compare = nullptr;
    QTableWidget* properties = nullptr;
    QLabel* status_label = nullptr;
    ThumbnailLoader* loader = nullptr;

    // Where "Keep From Folder…" asks for the folder; a test puts its own here.
    std::function<QString(QWidget* parent)> choose_folder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* build_choice_row();
    QHBoxLayout* build_arrange_row();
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

    MainWindow& ui_;
    std::unique_ptr<FindingsModel> model_;
    QWidget* browse_panel_ = nullptr;  // the choices, the order and the filter: hidden in a full compare
    QWidget* compare_panel_ = nullptr;
    bool full_compare_ = false;
    // The pair in the compare: the file that stays, and the one set beside it.
    Path kept_;
    Path other_;
};

// Opens the findings window (made on first use) and brings it to the front.
void open_findings(MainWindow& ui);

// Follows what an action moved, or an undo put back: the findings (and the window's rows, when it shows
// them) say where the files went and leave them out of the choice, and the counts follow.
void follow_moves(MainWindow& ui, const std::vector<MovedFile>& moved);
void follow_put_back(MainWindow& ui, const PathList& put_back);

// Puts back what the last move or Secure Delete of this session moved, and says how it went.
void undo_last_move(MainWindow& ui);

}  // namespace pairwick::gui
