#include "core/runaside.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

namespace core {

void runAside(const std::function<void()>& work, const std::function<void()>& yield)
{
    if (!yield || !QCoreApplication::instance()) {
        work();
        return;
    }
    // The window thread turns only through the yield, as it does in the loops of the engines. The yield itself
    // decides whether a turn is due; waking more often than that keeps a late wake-up on a busy machine from
    // stretching the gap between turns.
    constexpr int kTurnMs = 4;
    std::unique_ptr<QThread> worker(QThread::create(work));
    worker->start();
    while (!worker->wait(QDeadlineTimer(kTurnMs)))
        yield();
}

} // namespace core

namespace core {

void runAside(const std::function<void()>& work, const std::function<void()>& yield, qsizetype textSize)
{
    // About the size of a contents page of a thousand chapters: passes over it take a few milliseconds.
    constexpr qsizetype kAsideFrom = 200 * 1000;
    runAside(work, textSize >= kAsideFrom ? yield : std::function<void()>());
}

} // namespace core
