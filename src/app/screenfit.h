// Keeps every window of the program inside the screen's available area (the part panels and docks leave free):
// a window larger than that area is made smaller, one that would stand partly off it is moved in, each time it is
// shown (see WindowCare).
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace app {

class ScreenFit
{
public:
    // The window's client rectangle fitted into available, its frame (margins) included.
    static QRect fitted(const QRect& client, const QMargins& frame, const QRect& available);
    // Fits a top-level window into the available area of its screen now.
    static void fit(QWidget* window);
};

} // namespace app
