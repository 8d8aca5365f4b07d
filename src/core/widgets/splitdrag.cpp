/*
 * Runs the drag of a splitter bar from press to release. SplitterMouseDown records the form's
 * rectangle in global pixels, each move clamps the cursor to the margins inside that rectangle and
 * lays a rubber band there, and the release hides the band and moves the bar. The bar itself stays
 * put until then. Moves and releases without a preceding press do nothing.
 */
#include "core/widgets/splitdrag.h"

#include <QCursor>
#include <QRubberBand>
#include <QWidget>

namespace core::widgets {

SplitDrag::SplitDrag(QObject* parent) : QObject(parent) {}

SplitDrag::~SplitDrag()
{
    // The band is created without a parent widget, so nothing else deletes it; it is still null if
    // no drag ever ran.
    delete rubber_;
}

void SplitDrag::setSplitObject(QWidget* bar)
{
    bar_ = bar;
    applyCursorShape();
}

void SplitDrag::applyCursorShape()
{
    // A Horizontal bar travels up and down, hence the vertical size cursor.
    if (bar_)
        bar_->setCursor(orientation_ == Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void SplitDrag::setBorder(int index, int pixels)
{
    if (index >= 1 && index <= 4)
        border_[index - 1] = pixels;
}

int SplitDrag::border(int index) const
{
    return index >= 1 && index <= 4 ? border_[index - 1] : -1;
}

void SplitDrag::setOrientation(int orientation)
{
    orientation_ = orientation;
    // Without a bar only the orientation is stored. With one, the margins are reset below, so
    // margins of one's own must be set after this call.
    if (!bar_)
        return;
    applyCursorShape();
    if (orientation == Horizontal) {
        border_[0] = 0, border_[1] = 64, border_[2] = 0, border_[3] = 64;
    } else {
        border_[0] = 64, border_[1] = 0, border_[2] = 64, border_[3] = 0;
    }
}

void SplitDrag::SplitterMouseDown(QWidget* form)
{
    form_ = form;
    if (!form)
        return;
    area_ = QRect(form->mapToGlobal(QPoint(0, 0)), form->size());
    dragging_ = true;
    lastBand_ = QRect();
    if (!rubber_)
        rubber_ = new QRubberBand(QRubberBand::Line);
    // Shows the band at the press point, before the mouse has moved.
    SplitterFormMouseMove();
}

void SplitDrag::SplitterFormMouseMove()
{
    SplitterFormMouseMove(QCursor::pos());
}

void SplitDrag::SplitterFormMouseMove(const QPoint& cursor)
{
    if (!dragging_)
        return;
    QRect band;
    // QRect's right()/bottom() are one short of the Windows rectangle's exclusive edge.
    const int areaRight = area_.left() + area_.width();
    const int areaBottom = area_.top() + area_.height();
    if (orientation_ != Horizontal) {
        const int top = area_.top() + border_[1];
        const int bottom = areaBottom - border_[3];
        const int lo = area_.left() + border_[0];
        const int hi = areaRight - border_[2];
        const int x = cursor.x();
        int from, to;
        // With area_ from 100 to 500 and margins of 64, lo is 164 and hi 436; a cursor at 50 pins
        // the band to 164, covering columns 162 to 166.
        if (x > hi || x < lo) {
            const int pin = x >= lo ? hi : lo;
            from = pin - 2, to = pin + 3;
        } else {
            from = x - 2, to = x + 2;
        }
        // to and bottom are exclusive while QRect's corner points are inclusive, hence the - 1: x
        // = 300 covers columns 298 to 301.
        band = QRect(QPoint(from, top), QPoint(to - 1, bottom - 1));
    } else {
        const int left = area_.left() + border_[0];
        const int right = areaRight - border_[2];
        const int lo = area_.top() + border_[1];
        const int hi = areaBottom - border_[3];
        const int y = cursor.y();
        int from, to;
        if (y >= hi || y < lo) {
            const int pin = y >= lo ? hi : lo;
            from = pin - 2, to = pin + 3;
        } else {
            from = y - 2, to = y + 2;
        }
        band = QRect(QPoint(left, from), QPoint(right - 1, to - 1));
    }
    lastBand_ = band;
    if (rubber_) {
        rubber_->setGeometry(band);
        rubber_->show();
    }
}

bool SplitDrag::SplitterFormMouseUp()
{
    return SplitterFormMouseUp(QCursor::pos());
}

bool SplitDrag::SplitterFormMouseUp(const QPoint& cursor)
{
    if (!dragging_)
        return false;
    dragging_ = false;
    if (rubber_)
        rubber_->hide();
    const int areaRight = area_.left() + area_.width();
    const int areaBottom = area_.top() + area_.height();
    // The position is clamped afresh from the release point, not taken from lastBand_, so a
    // release without a move before it lands correctly too.
    const int x = qBound(area_.left() + border_[0], cursor.x(), areaRight - border_[2]);
    const int y = qBound(area_.top() + border_[1], cursor.y(), areaBottom - border_[3]);
    // Both are QPointers and turn null if a widget is deleted during the drag; the result still
    // tells that a drag has ended.
    if (!form_ || !bar_)
        return true;
    const QPoint client = form_->mapFromGlobal(QPoint(x, y));
    QWidget* parent = bar_->parentWidget();
    // mapFrom needs form_ to be an ancestor of the bar's parent.
    const QPoint inParent = parent && parent != form_ ? parent->mapFrom(form_, client) : client;
    if (orientation_ != Horizontal)
        bar_->move(inParent.x() - 2, bar_->y());
    else
        bar_->move(bar_->x(), inParent.y() - 2);
    return true;
}

} // namespace core::widgets
