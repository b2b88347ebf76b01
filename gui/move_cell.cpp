/*
 * Turns clicks and accessible toggles on a checkable cell into a changed choice, while selection
 * stays by whole rows. The delegate handles the mouse and writes the new check state to the model;
 * the selection model catches bare one-cell selections in the move column and passes them to a
 * callback instead.
 */
#include "move_cell.h"

#include <QMouseEvent>

namespace pairwick::gui {

bool MoveCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (!(index.flags() & Qt::ItemIsUserCheckable)) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // The whole cell counts as the check box, not just its indicator. Other events, such as key
    // presses, go to the base class.
    if (release || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) {
            return false;
        }
        // The press already selected the row; the release chooses. A double click is two clicks.
        if (release) {
            // Anything but Checked becomes Checked, so a partly checked cell is checked first.
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

RowSelection::RowSelection(QAbstractItemModel* model, int move_column,
                           std::function<void(const QModelIndex&)> toggle, QObject* parent)
    : QItemSelectionModel(model, parent), move_column_(move_column), toggle_(std::move(toggle)) {}

void RowSelection::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
    // The view itself always clears, or says Rows or Current; a bare Select or Deselect of one cell comes
    // from the cell's accessible Toggle.
    const bool bare = command == QItemSelectionModel::Select || command == QItemSelectionModel::Deselect;
    if (bare && index.isValid() && index.column() == move_column_ && index.parent().isValid()) {
        // The index is used again below, so the callback must not reset the model or remove this
        // row.
        toggle_(index);
        QItemSelectionModel::select(QItemSelection(index, index),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the row selection just made.
        setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        return;
    }
    // The base class wraps the index in a QItemSelection and calls the virtual overload below,
    // which adds Rows.
    QItemSelectionModel::select(index, command);
}

void RowSelection::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
    // A plain Clear or NoUpdate passes through unchanged.
    if (command & (QItemSelectionModel::Select | QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        command |= QItemSelectionModel::Rows;
    }
    QItemSelectionModel::select(selection, command);
}

}  // namespace pairwick::gui
