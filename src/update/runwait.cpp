#include "update/runwait.h"

#include "core/programcontext.h"

#include <QEventLoop>
#include <QTimer>

namespace update {

void waitTurns(core::ProgramContext& ctx, const std::function<bool()>& done, int turnMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer turn;
    turn.setInterval(turnMs);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        ctx.yieldEvents();
        if (done())
            loop.quit();
    });
    turn.start();
    loop.exec();
}

} // namespace update
