// Runs the event loop until a condition holds or the time is up: for tests that wait on what a window does.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testsupport {

template <typename Condition> bool waitFor(Condition condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace testsupport
