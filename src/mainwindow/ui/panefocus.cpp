#include "mainwindow/ui/panefocus.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWebEngineView>
#include <QWidget>

namespace mainwindow {

namespace {

bool shown(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// A browser pane holding the widget (the view or a part of it), or null.
QWidget* browserOf(QWidget* w, const QWidget* window)
{
    for (QWidget* p = w; p && p != window; p = p->parentWidget())
        if (qobject_cast<QWebEngineView*>(p))
            return p;
    return nullptr;
}

} // namespace

PaneFocus::PaneFocus(QWidget* window, const QList<QWidget*>& panes) : QObject(window), window_(window)
{
    for (QWidget* p : panes)
        panes_ << p;
    // Window-wide: the keys reach the window's shortcuts before the page, which would take them as its own.
    const auto key = [this, window](const QKeySequence& sequence, auto act) {
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    key(QKeySequence(Qt::Key_F6), [this] { cyclePanes(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { cyclePanes(-1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { leave(true); });
    // Shift+Tab comes as Backtab, but with Ctrl held the X server's key reaches the shortcuts as Ctrl+Shift+Tab: each
    // is one of the key's names, and only one of them matches a press.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { leave(false); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { leave(false); });
}

QWidget* PaneFocus::paneOf(const QWidget* w) const
{
    for (const QPointer<QWidget>& pane : panes_)
        if (pane && w && (pane == w || pane->isAncestorOf(w)))
            return pane;
    return nullptr;
}

void PaneFocus::cyclePanes(int step)
{
    QList<QWidget*> open;
    for (const QPointer<QWidget>& pane : panes_)
        if (shown(pane))
            open << pane;
    if (open.isEmpty())
        return;
    const qsizetype at = open.indexOf(paneOf(QApplication::focusWidget()));
    // From outside every pane, F6 goes to the first and Shift+F6 to the last.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : open.size() - 1) : (at + step + open.size()) % open.size();
    open.at(next)->setFocus(Qt::ShortcutFocusReason);
}

void PaneFocus::leave(bool forward)
{
    QWidget* from = QApplication::focusWidget();
    if (!from || from->window() != window_)
        return;
    // A browser pane is one stop, whatever part of its page has the focus.
    QWidget* stop = browserOf(from, window_);
    if (!stop)
        stop = from;
    QWidget* w = stop;
    for (int i = 0; i < 1000; ++i) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == stop)
            return;
        if (w->window() != window_ || !shown(w) || stop->isAncestorOf(w))
            continue;
        if (QWidget* browser = browserOf(w, window_)) {
            if (browser != stop && shown(browser)) {
                browser->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
            continue;
        }
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace mainwindow
