#include "app/screenfit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace app {

namespace {

const char* const kScrolled = "screenFitScrolled";

// A scroll area that asks for the whole size of its contents (Qt's caps it at a few dozen lines) and needs no more
// than a few lines of height, with the width of its contents, so the window around it can shrink to the screen.
class FittingScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int f = 2 * frameWidth();
        return widget()->sizeHint() + QSize(f + verticalScrollBar()->sizeHint().width(), f);
    }
    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        const int f = 2 * frameWidth();
        const QSize inner = widget()->minimumSizeHint();
        int width = inner.width() + f + verticalScrollBar()->sizeHint().width();
        if (const QScreen* s = screen())
            width = std::min(width, s->availableGeometry().width() / 2);
        return QSize(width, std::min(inner.height(), 6 * fontMetrics().height()) + f);
    }
};

bool isButtonRowWidget(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QDialogButtonBox*>(w);
}

// A row of buttons (and the labels between them) at the foot of a window, the row that ends the dialog.
bool isButtonRow(QLayoutItem* item)
{
    if (QWidget* w = item->widget())
        return qobject_cast<QDialogButtonBox*>(w) != nullptr;
    QLayout* layout = item->layout();
    if (!layout)
        return false;
    bool anyButton = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* inner = layout->itemAt(i);
        if (inner->spacerItem())
            continue;
        if (!inner->widget() || !isButtonRowWidget(inner->widget()))
            return false;
        anyButton = anyButton || qobject_cast<QAbstractButton*>(inner->widget());
    }
    return anyButton;
}

} // namespace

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

QMargins ScreenFit::frameOf(const QWidget* window)
{
    const QMargins known = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (!known.isNull())
        return known;
    // What the usual desktops draw: a title bar of about two lines and borders of a few pixels.
    return QMargins(4, 2 * window->fontMetrics().height(), 4, 4);
}

bool ScreenFit::scrollWhenTooLarge(QWidget* window)
{
    QScreen* screen = window->screen();
    QLayout* top = window->layout();
    // A window laid out by hand, or one that carries a menu bar, keeps its shape: neither is made so tall.
    if (!screen || !top || top->menuBar() || window->property(kScrolled).toBool())
        return false;
    const QMargins frame = frameOf(window);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    const QSize needed = top->totalMinimumSize().expandedTo(window->minimumSize());
    if (needed.height() <= room.height() && needed.width() <= room.width())
        return false;
    window->setProperty(kScrolled, true);

    // The row of buttons at the foot stays outside the scroll area.
    QLayoutItem* foot = nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(top); box && box->direction() == QBoxLayout::TopToBottom) {
        for (int i = box->count() - 1; i >= 0; --i) {
            QLayoutItem* item = box->itemAt(i);
            if (item->spacerItem())
                continue;
            if (isButtonRow(item))
                foot = box->takeAt(i);
            break;
        }
    }
    QWidget* focused = window->focusWidget();
    const QMargins margins = top->contentsMargins();
    auto* area = new FittingScrollArea(window);
    area->setObjectName(QStringLiteral("screenFitScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("screenFitContents"));
    contents->setLayout(top); // the window's layout and its widgets move into the scroll area
    area->setWidget(contents);
    contents->show(); // made after the window may have been shown: shown with it
    area->show();
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, foot ? margins.bottom() : 0);
    outer->addWidget(area, 1);
    if (foot) {
        if (QLayout* row = foot->layout()) {
            row->setParent(nullptr);
            auto* holder = new QWidget(window);
            holder->setObjectName(QStringLiteral("screenFitButtons"));
            holder->setLayout(row);
            row->setContentsMargins(margins.left(), 0, margins.right(), 0);
            outer->addWidget(holder);
            holder->show();
        } else {
            auto* holder = new QWidget(window);
            holder->setObjectName(QStringLiteral("screenFitButtons"));
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(margins.left(), 0, margins.right(), 0);
            foot->widget()->setParent(holder);
            line->addWidget(foot->widget());
            foot->widget()->show();
            delete foot;
            outer->addWidget(holder);
            holder->show();
        }
    }
    // The window's minimum is the new layout's from now on, so it can be made smaller at once; it is made wider by
    // the scroll bar, so its fields need not scroll sideways.
    outer->activate();
    if (const int wide = std::min(outer->sizeHint().width(), room.width()); window->width() < wide)
        window->resize(wide, window->height());
    // A field that had the focus keeps it; the scroll area brings it into view.
    if (focused) {
        focused->setFocus();
        if (contents->isAncestorOf(focused))
            area->ensureWidgetVisible(focused);
    }
    return true;
}

} // namespace app
