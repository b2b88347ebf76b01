// The Move cell of the findings list, chosen the same way by a click anywhere in it, by Space, and by a
// screen reader's Toggle.
#pragma once

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <functional>

namespace pairwick::gui {

// A click anywhere in a file's Move cell turns the choice over, not only one on its small box.
class MoveCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The list's selection, a row at a time. Qt's item views offer a screen reader a cell's Toggle action as
// selecting or unselecting that one cell; for a Move cell, that is taken as the choice the cell shows,
// and the row stays selected. The view selects items (not rows) so that the cell reaches here whole:
// every other selection is widened to its row.
class RowSelection : public QItemSelectionModel {
public:
    // `toggle` turns the choice of a Move cell over; `move_column` is that cell's column.
    RowSelection(QAbstractItemModel* model, int move_column, std::function<void(const QModelIndex&)> toggle,
                 QObject* parent = nullptr);

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    int move_column_;
    std::function<void(const QModelIndex&)> toggle_;
};

}  // namespace pairwick::gui
