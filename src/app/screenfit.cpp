#include "app/screenfit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace app {

QRect ScreenFit::fitted(const QRect& client, const QMargins& frame, const QRect& available)
{
    if (available.isEmpty())
        return client;
    const int width = std::max(1, std::min(client.width(), available.width() - frame.left() - frame.right()));
    const int height = std::max(1, std::min(client.height(), available.height() - frame.top() - frame.bottom()));
    // The frame's left-top corner moved so the whole frame lies inside; left and top win where it cannot.
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    int x = client.x() - frame.left();
    int y = client.y() - frame.top();
    x = std::max(available.left(), std::min(x, available.left() + available.width() - outerWidth));
    y = std::max(available.top(), std::min(y, available.top() + available.height() - outerHeight));
    return QRect(x + frame.left(), y + frame.top(), width, height);
}

void ScreenFit::fit(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen() || window->isMinimized())
        return;
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QRect client = window->geometry();
    const QRect inside = fitted(client, frame, screen->availableGeometry());
    if (inside.size() != client.size())
        window->resize(inside.size());
    if (inside.topLeft() != client.topLeft())
        window->move(inside.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace app
