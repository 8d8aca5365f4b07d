// The keys that move between the main window's panes, as file managers and browsers have them: F6 and Shift+F6 go to
// the next and the previous of the navigation tree, the list and the reading pane (those shown); Ctrl+Tab and
// Ctrl+Shift+Tab go on to the window's next or previous control, out of the reading pane too, whose page Tab walks
// link by link (a contents page of 2,000 chapters has 2,000 stops).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace mainwindow {

class PaneFocus : public QObject
{
public:
    // The panes in their order; the keys work anywhere in `window`.
    PaneFocus(QWidget* window, const QList<QWidget*>& panes);

    // F6 (step 1) and Shift+F6 (step -1): the pane after or before the one that has the focus.
    void cyclePanes(int step);
    // Ctrl+Tab and Ctrl+Shift+Tab: the control after or before the one that has the focus, taking the reading pane
    // as one stop.
    void leave(bool forward);

private:
    // The pane that holds the widget, or null.
    QWidget* paneOf(const QWidget* w) const;

    QPointer<QWidget> window_;
    QList<QPointer<QWidget>> panes_;
};

} // namespace mainwindow
