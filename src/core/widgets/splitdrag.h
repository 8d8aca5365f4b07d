// The drag logic of one splitter bar: a band follows the mouse inside margins, the bar is placed on release.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QRubberBand;
class QWidget;

namespace core::widgets {

class SplitDrag : public QObject
{
    Q_OBJECT
public:
    enum Orientation { Vertical = 1, Horizontal = 2 };

    explicit SplitDrag(QObject* parent = nullptr);
    ~SplitDrag() override;

    QWidget* SplitObject() const { return bar_; }
    void setSplitObject(QWidget* bar);
    // Margins in pixels, index 1 left, 2 top, 3 right, 4 bottom; any other index is ignored (getter gives -1).
    void setBorder(int index, int pixels);
    int border(int index) const;
    int orientation() const { return orientation_; }
    void setOrientation(int orientation);
    bool isDragging() const { return dragging_; }

    // Starts a drag of the bar inside form; the cursor is read from the platform unless given.
    void SplitterMouseDown(QWidget* form);
    void SplitterFormMouseMove();
    bool SplitterFormMouseUp();
    // The same with the cursor position (global pixels) given: tests and synthetic events.
    void SplitterFormMouseMove(const QPoint& cursor);
    bool SplitterFormMouseUp(const QPoint& cursor);

    // The band shown last (global pixels); empty when no drag runs.
    QRect band() const { return dragging_ ? lastBand_ : QRect(); }

private:
    void applyCursorShape();

    bool dragging_ = false;
    QRect lastBand_;
    QRect area_;
    QPointer<QWidget> form_;
    QPointer<QWidget> bar_;
    int orientation_ = Vertical;
    int border_[4] = {64, 0, 64, 0};
    QRubberBand* rubber_ = nullptr;
};

} // namespace core::widgets
