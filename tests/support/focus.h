// Window activation and keyboard focus for tests that press keys: the one way such a test makes a window active or
// puts the focus on a control. The window system activates a window some time after it is asked, and on a busy
// display a late activation of another window (one that just closed, or the main window behind a dialog) can take it
// back; so these ask again while they wait, and wait until the application itself reports the result. The deadline
// is generous: it costs nothing when the window is quick.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline constexpr int kFocusDeadlineMs = 60000;

namespace detail {

inline QString describeWidget(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Asks the window system once more every half second: a request it lost to another window's is not repeated by Qt.
inline void askToActivate(QWidget* window, QDeadlineTimer& again)
{
    if (!again.hasExpired())
        return;
    window->raise();
    window->activateWindow();
    again.setRemainingTime(500);
}

} // namespace detail

// Makes the widget's window the active one and waits until the application says it is.
[[nodiscard]] inline ::testing::AssertionResult activate(QWidget* widget, int ms = kFocusDeadlineMs)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no window to activate";
    QWidget* window = widget->window();
    QDeadlineTimer deadline(ms);
    QDeadlineTimer again(0);
    while (!window->isActiveWindow()) {
        if (!window->isVisible() || deadline.hasExpired())
            return ::testing::AssertionFailure()
                   << qPrintable(detail::describeWidget(window)) << " is not the active window; "
                   << qPrintable(detail::describeWidget(QApplication::activeWindow())) << " is"
                   << (window->isVisible() ? "" : " (it is not shown)");
        detail::askToActivate(window, again);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return ::testing::AssertionSuccess();
}

// Puts the keyboard focus on the widget (on its focus proxy, if it has one), its window made active first, and waits
// until the application reports the focus there.
[[nodiscard]] inline ::testing::AssertionResult focusOn(QWidget* widget, Qt::FocusReason reason = Qt::OtherFocusReason,
                                                        int ms = kFocusDeadlineMs)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no widget to focus";
    QWidget* target = widget;
    while (target->focusProxy())
        target = target->focusProxy();
    QWidget* window = widget->window();
    QDeadlineTimer deadline(ms);
    QDeadlineTimer again(0);
    while (QApplication::focusWidget() != target || !window->isActiveWindow()) {
        if (!widget->isVisible() || deadline.hasExpired())
            return ::testing::AssertionFailure()
                   << "the focus is on " << qPrintable(detail::describeWidget(QApplication::focusWidget()))
                   << ", not on " << qPrintable(detail::describeWidget(target)) << "; the active window is "
                   << qPrintable(detail::describeWidget(QApplication::activeWindow()))
                   << (widget->isVisible() ? "" : " (the widget is not shown)");
        if (!window->isActiveWindow())
            detail::askToActivate(window, again);
        if (QApplication::focusWidget() != target)
            widget->setFocus(reason);
        if (QApplication::focusWidget() != target || !window->isActiveWindow())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
