// Two pictures side by side with one zoom and one pan: whatever part of one is shown, the same part of
// the other is shown beside it, whatever the two pictures' sizes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>

namespace pairwick::gui {

class PictureCompare;

// What one side shows. `image` may be smaller than the picture (a reduced decode); `original` is the
// picture's own size, which zoom and "100 %" are measured in.
struct ComparedPicture {
    QByteArray path;  // the file's path, as bytes
    QString role;     // "Kept", "Copy"...
    QImage image;
    QSize original;
    // A video's compared frames, laid out in `image` in this many columns and rows; `original` is the
    // whole layout's size at the video's own scale.
    int columns = 1;
    int rows = 1;
    QString caption;  // "Kept: name.jpg"
    QString error;    // shown instead of a picture
};

class PicturePane : public QWidget {
public:
    PicturePane(PictureCompare& owner, int side);

    // Screen pixels per picture pixel when the picture just fits.
    double fit_scale() const;
    // The point of the pane the view's centre is shown at.
    QPointF view_centre() const;
    // Where the picture is drawn, in the pane's coordinates.
    QRectF picture_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const ComparedPicture& shown() const;
    PictureCompare& owner_;
    int side_;
    QPointF drag_from_;
    bool dragging_ = false;
};

class PictureCompare : public QWidget {
    Q_OBJECT

public:
    static constexpr double MAX_ZOOM = 64.0;  // times the fitted size

    explicit PictureCompare(QWidget* parent = nullptr);

    // A new pair: the view goes back to fit, unswapped and unflipped.
    void set_pictures(ComparedPicture left, ComparedPicture right);
    // A better picture for one side of the same pair (a larger decode arrived); the view stays.
    void update_picture(int side, ComparedPicture picture);
    void clear();

    void fit();
    void actual_size();
    // `factor` > 1 zooms in, keeping the picture point under `at` (in `pane`'s coordinates) in place.
    void zoom_at(const PicturePane& pane, QPointF at, double factor);
    void pan(const PicturePane& pane, QPointF screen_delta);
    void swap_sides();
    // Shows the right picture in the left pane, and back: the two in one place, to spot a difference.
    void flip();

    // The pictures as set: 0 the left one of set_pictures, 1 the right.
    const ComparedPicture& picture(int side) const { return pictures_[static_cast<std::size_t>(side)]; }
    // The picture each pane shows (0 left, 1 right), after swapping and flipping.
    const ComparedPicture& shown(int pane) const;
    double zoom() const { return zoom_; }
    QPointF centre() const { return centre_; }
    bool flipped() const { return flipped_; }
    PicturePane* pane(int side) const { return panes_[static_cast<std::size_t>(side)]; }

signals:
    void view_changed();

private:
    void changed();

    std::array<ComparedPicture, 2> pictures_;
    std::array<PicturePane*, 2> panes_{};
    double zoom_ = 1.0;         // times the fitted size, the same for both sides
    QPointF centre_{0.5, 0.5};  // the picture point at the panes' centre, as a fraction of its size
    bool swapped_ = false;
    bool flipped_ = false;
};

}  // namespace pairwick::gui
