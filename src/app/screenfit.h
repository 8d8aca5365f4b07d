// Keeps every window of the program inside the screen's available area (the part panels and docks leave free):
// a window larger than that area is made smaller, one that would stand partly off it is moved in, when it is shown
// and when it grows (see WindowCare). A window that cannot be made small enough (its fields need more height than
// the screen has) shows its contents in a scroll area, its row of buttons below it, always in view.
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
    // The frame a desktop puts around a window: its own once it is known, else a title bar and thin borders, so a
    // window is made to fit before its frame is known.
    static QMargins frameOf(const QWidget* window);
    // When the window's minimum size (its frame included) is larger than the available area of its screen, its
    // contents go into a scroll area, the button row at its foot outside it. True when it did so now.
    static bool scrollWhenTooLarge(QWidget* window);
};

} // namespace app
