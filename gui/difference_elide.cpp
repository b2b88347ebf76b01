/*
 * Shortens a text so that the part where it departs from its neighbour stays visible. The
 * delegate's paint takes the neighbouring cell's text and the room the style leaves, and
 * elide_keeping_difference tries ever shorter forms until one fits. Widths are measured with the
 * cell's own font metrics, not counted in characters.
 */
#include "difference_elide.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace pairwick::gui {

namespace {

const QString ELLIPSIS = QStringLiteral("\u2026");
// Shared characters kept before the difference, so that it reads in its place ("…ure0B.jpg").
constexpr qsizetype SHARED_CONTEXT = 4;

// Compares case-sensitively, and stops at the shorter text's end when one is the start of the
// other.
qsizetype shared_start(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < most && a[same] == b[same]) {
        ++same;
    }
    return same;
}

}  // namespace

QString elide_keeping_difference(const QString& text, const QString& other, const QFontMetrics& metrics,
                                 int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const qsizetype shared = shared_start(text, other);
    // With nothing shared, or nothing different, there is no difference to protect.
    if (shared == 0 || text == other) {
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    }
    // For "picture0A.jpg" beside "picture0B.jpg", 8 characters are shared, so the cut is at 4 and
    // "ure0A.jpg" is kept; the loop tries "pict…ure0A.jpg", then "pic…ure0A.jpg", down to
    // "p…ure0A.jpg".
    const qsizetype cut_from = std::max<qsizetype>(shared - SHARED_CONTEXT, 0);
    const QString kept = text.mid(cut_from);
    // As much of the shared start as fits before the cut.
    for (qsizetype head = cut_from; head > 0; --head) {
        QString candidate = text.left(head) + ELLIPSIS + kept;
        if (metrics.horizontalAdvance(candidate) <= width) {
            return candidate;
        }
    }
    // No room for the shared start: fewer shared characters before the difference, then the rest cut
    // at its end, the difference first.
    for (const qsizetype context : {qsizetype{2}, qsizetype{1}, qsizetype{0}}) {
        // The same name now gives "…e0A.jpg", "…0A.jpg" and "…A.jpg" in turn.
        const qsizetype from = std::max<qsizetype>(shared - context, 0);
        QString candidate = (from > 0 ? ELLIPSIS : QString()) + text.mid(from);
        if (metrics.horizontalAdvance(candidate) <= width) {
            return candidate;
        }
    }
    const qsizetype from = std::max<qsizetype>(shared - 2, 0);
    return metrics.elidedText((from > 0 ? ELLIPSIS : QString()) + text.mid(from), Qt::ElideRight, width);
}

void DifferenceElideDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // Maps column 0 to 1 and 1 to 0; without a valid neighbour the other text is empty and the
    // cell is cut in its middle.
    const QModelIndex beside = index.siblingAtColumn(1 - index.column());
    const QString other = beside.isValid() ? beside.data().toString() : QString();
    QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    // Qt's common style insets item text by this margin on both sides: a focus margin of 2 takes
    // off 6 pixels.
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).width() -
                      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1);
    cell.text = elide_keeping_difference(cell.text, other, cell.fontMetrics, width);
    // The text is already cut to fit, so the style must not add an ellipsis of its own.
    cell.textElideMode = Qt::ElideNone;
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

}  // namespace pairwick::gui
