/*
 * Polls a condition from a local event loop: a repeating timer tests it and quits the loop once it
 * holds.
 */
#include "update/runwait.h"

#include "core/programcontext.h"
#include "core/tasks/task.h"

#include <QTimer>

namespace update {

void waitTurns(core::ProgramContext& ctx, const std::function<bool()>& done, int turnMs)
{
    if (done())
        return;
    core::TaskLoop loop;
    const bool suspends = core::TaskLoop::suspends();
    QTimer turn;
    turn.setInterval(turnMs);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!suspends)
            ctx.yieldEvents(); // a suspended task's thread turns its own loop already
        // Tested after the yield, so that events handled in this turn already count.
        if (done())
            loop.quit();
    });
    turn.start();
    loop.exec();
}

} // namespace update
