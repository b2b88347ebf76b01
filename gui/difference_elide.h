// Cutting a text that does not fit where it agrees with the text it is compared with, so that the part
// that differs (a name's extension, the folder below the one both share) always shows.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

namespace pairwick::gui {

// `text`, cut to fit `width` with "…" in the part it shares with `other` from the start (keeping a few
// of the shared characters before the difference, and cutting the end too when the rest is still too
// long); cut in its middle when the two differ from their first character or are the same.
QString elide_keeping_difference(const QString& text, const QString& other, const QFontMetrics& metrics,
                                 int width);

// Draws a two-column table's cells cut as elide_keeping_difference cuts them, each against the cell
// beside it; the cell's own text (what a screen reader reads) and its tooltip stay whole.
class DifferenceElideDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace pairwick::gui
