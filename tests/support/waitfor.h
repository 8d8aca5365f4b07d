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

namespace testsupport {

// What `read` gives once it gives `expected`, or at the end of the time: the value the wait ended on. A page read
// twice may be coming in again between the two reads (the pane loads a page once more when the engine reports an
// earlier load's end late), so a check looks at the value the wait saw, not at a second read.
template <typename Read, typename Value> auto settledOn(Read read, const Value& expected, int ms)
{
    decltype(read()) seen;
    (void)waitFor([&] { return (seen = read()) == expected; }, ms);
    return seen;
}

} // namespace testsupport
