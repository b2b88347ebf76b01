/*
 * Draws two pictures side by side and keeps their views in step. PictureCompare holds the
 * pictures, the zoom, the centre and the swap and flip state; a PicturePane holds only its side
 * and its drag, and asks the owner for the rest when it paints. Wheel and drag events go from a
 * pane to the owner's zoom_at and pan, which change the shared view and call changed(), and that
 * repaints both panes. The centre is a fraction of the picture's size, so pictures of different
 * sizes show the same part.
 */
#include "picture_compare.h"
#include "texts.h"
#include "window_colours.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pairwick::gui {

namespace {

constexpr int CAPTION_HEIGHT = 22;

}  // namespace

// The owner is kept by reference and must outlive the pane; `side` is 0 for left, 1 for right.
PicturePane::PicturePane(PictureCompare& owner, int side) : owner_(owner), side_(side) {
    setMinimumSize(160, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(side == 0 ? Texts::tr("Left picture") : Texts::tr("Right picture"));
}

const ComparedPicture& PicturePane::shown() const {
    return owner_.shown(side_);
}

// The smaller of the two ratios, so the whole picture fits below the caption with 8 pixels to
// spare each way. A 4000x3000 picture in an 808x630 pane gives min(800/4000, 600/3000) = 0.2. With
// no size known it is 1.0, and the max() calls keep it above zero in a tiny pane.
double PicturePane::fit_scale() const {
    const QSize original = shown().original;
    if (original.isEmpty()) {
        return 1.0;
    }
    const double width = std::max(1, this->width() - 8);
    const double height = std::max(1, this->height() - CAPTION_HEIGHT - 8);
    return std::min(width / original.width(), height / original.height());
}

QPointF PicturePane::view_centre() const {
    return {width() / 2.0, CAPTION_HEIGHT + (height() - CAPTION_HEIGHT) / 2.0};
}

// Painting and the pointer arithmetic both use this rectangle, so what is under the cursor matches
// what is drawn. It is empty when the picture has no size, which zoom_at and pan test for.
QRectF PicturePane::picture_rect() const {
    const QSize original = shown().original;
    const double scale = fit_scale() * owner_.zoom();
    const QSizeF size(original.width() * scale, original.height() * scale);
    const QPointF centre = view_centre();
    const QPointF top_left(centre.x() - owner_.centre().x() * size.width(),
                           centre.y() - owner_.centre().y() * size.height());
    return {top_left, size};
}

void PicturePane::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(colours::DEEP));
    const ComparedPicture& picture = shown();
    const QRect picture_area(0, CAPTION_HEIGHT, width(), height() - CAPTION_HEIGHT);
    // A zoomed picture can reach past its area; the clip keeps it off the caption strip, and is
    // lifted before that strip is drawn.
    painter.setClipRect(picture_area);
    if (!picture.image.isNull()) {
        // Smooth when shrinking; sharp pixels when zoomed in past the picture's own size, to judge detail.
        const QRectF drawn = picture_rect();
        // Measured against the decoded image, not `original`: a 1000-pixel decode of a 4000-pixel
        // picture counts as enlarged once it is drawn wider than 1000.
        const bool enlarged = drawn.width() > picture.image.width();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !enlarged);
        painter.drawImage(drawn, picture.image);
        // A video's frames meet edge to edge: a line of the background between them tells them apart.
        painter.setPen(QPen(QColor(colours::DEEP), 2.0));
        for (int column = 1; column < picture.columns; ++column) {
            const double x = drawn.left() + drawn.width() * column / picture.columns;
            painter.drawLine(QPointF(x, drawn.top()), QPointF(x, drawn.bottom()));
        }
        for (int row = 1; row < picture.rows; ++row) {
            const double y = drawn.top() + drawn.height() * row / picture.rows;
            painter.drawLine(QPointF(drawn.left(), y), QPointF(drawn.right(), y));
        }
    } else {
        painter.setPen(picture.error.isEmpty() ? QColor(colours::MUTED) : QColor(colours::FAILURE));
        // Without an image, an error wins; a caption alone means the picture is still to come;
        // with neither, the pane stays blank.
        const QString text = picture.error.isEmpty()
                                 ? (picture.caption.isEmpty() ? QString() : Texts::tr("Loading…"))
                                 : Texts::tr("Cannot show this file:\n") + picture.error;
        painter.drawText(picture_area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    painter.setClipping(false);
    painter.fillRect(QRect(0, 0, width(), CAPTION_HEIGHT), QColor(colours::PANEL));
    // The left caption changes colour while flipped, as that pane then shows the other picture.
    painter.setPen(side_ == 0 && owner_.flipped() ? QColor(colours::DIFFERS) : QColor(colours::TEXT));
    painter.drawText(QRect(8, 0, width() - 16, CAPTION_HEIGHT), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(picture.caption, Qt::ElideMiddle, width() - 16));
}

void PicturePane::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and zooms by 1.25; a half notch of 60 gives the square root of
    // that, about 1.118, so fine-grained wheels and touchpads add up to the same zoom.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) {
        owner_.zoom_at(*this, event->position(), std::pow(1.25, steps));
    }
    event->accept();
}

void PicturePane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        drag_from_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void PicturePane::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        owner_.pan(*this, event->position() - drag_from_);
        // Moved on at each event, so pan gets only the distance since the last one.
        drag_from_ = event->position();
    }
}

void PicturePane::mouseReleaseEvent(QMouseEvent* /*event*/) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

PictureCompare::PictureCompare(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (int side = 0; side < 2; ++side) {
        panes_[static_cast<std::size_t>(side)] = new PicturePane(*this, side);
        // The layout makes this widget the pane's parent, so Qt deletes the panes and `panes_`
        // only points to them.
        layout->addWidget(panes_[static_cast<std::size_t>(side)]);
    }
}

// Swapping exchanges both panes; flipping then changes the left one only. Flipped alone, both
// panes show picture 1; swapped and flipped, both show picture 0.
const ComparedPicture& PictureCompare::shown(int pane) const {
    int side = swapped_ ? 1 - pane : pane;
    if (flipped_ && pane == 0) {
        side = 1 - side;
    }
    return pictures_[static_cast<std::size_t>(side)];
}

void PictureCompare::set_pictures(ComparedPicture left, ComparedPicture right) {
    pictures_ = {std::move(left), std::move(right)};
    swapped_ = false;
    flipped_ = false;
    zoom_ = 1.0;
    centre_ = {0.5, 0.5};
    changed();
}

// `side` counts the pictures as they were set, not the panes, so a late decode lands correctly
// even after a swap or flip. It must be 0 or 1, as the index is not checked.
void PictureCompare::update_picture(int side, ComparedPicture picture) {
    pictures_[static_cast<std::size_t>(side)] = std::move(picture);
    changed();
}

void PictureCompare::clear() {
    set_pictures({}, {});
}

void PictureCompare::fit() {
    zoom_ = 1.0;
    centre_ = {0.5, 0.5};
    changed();
}

void PictureCompare::actual_size() {
    // One picture pixel to one screen pixel for the left pane's picture; the right shows the same part.
    const double fit_scale = panes_[0]->fit_scale();
    // Zoom counts from the fitted size, so a fit scale of 0.2 needs a zoom of 5. The lower limit
    // leaves a picture smaller than its pane at fit.
    zoom_ = std::clamp(1.0 / fit_scale, 1.0, MAX_ZOOM);
    changed();
}

void PictureCompare::zoom_at(const PicturePane& pane, QPointF at, double factor) {
    const QRectF before = pane.picture_rect();
    if (before.isEmpty()) {
        return;
    }
    // The picture point under `at` stays under it: the centre moves to that point less the cursor's
    // offset from the pane's centre, measured in the new size.
    const QPointF point((at.x() - before.left()) / before.width(), (at.y() - before.top()) / before.height());
    const double zoom = std::clamp(zoom_ * factor, 1.0, MAX_ZOOM);
    const QSizeF size = before.size() * (zoom / zoom_);
    const QPointF from_centre = at - pane.view_centre();
    zoom_ = zoom;
    // Back at fit, the picture is centred again, whatever was panned before.
    centre_ = zoom_ == 1.0 ? QPointF(0.5, 0.5)
                           : QPointF(std::clamp(point.x() - from_centre.x() / size.width(), 0.0, 1.0),
                                     std::clamp(point.y() - from_centre.y() / size.height(), 0.0, 1.0));
    changed();
}

void PictureCompare::pan(const PicturePane& pane, QPointF screen_delta) {
    const QRectF shown = pane.picture_rect();
    if (shown.isEmpty() || zoom_ == 1.0) {
        return;
    }
    // Minus, so that the picture follows the hand: dragging 100 pixels right over a width of 1000
    // lowers the centre by 0.1. The clamp keeps some point of the picture at the pane's centre.
    centre_ = {std::clamp(centre_.x() - screen_delta.x() / shown.width(), 0.0, 1.0),
               std::clamp(centre_.y() - screen_delta.y() / shown.height(), 0.0, 1.0)};
    changed();
}

void PictureCompare::swap_sides() {
    swapped_ = !swapped_;
    changed();
}

void PictureCompare::flip() {
    flipped_ = !flipped_;
    changed();
}

// Everything that alters the pictures or the view ends here, so the panes, their descriptions for
// screen readers and listeners to view_changed stay in step.
void PictureCompare::changed() {
    for (PicturePane* pane : panes_) {
        pane->setAccessibleDescription(shown(pane == panes_[0] ? 0 : 1).caption);
        pane->update();
    }
    emit view_changed();
}

}  // namespace pairwick::gui
