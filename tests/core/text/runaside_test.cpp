// Long work over a page runs beside the window thread, which keeps turning until the results are there.
#include "core/runaside.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

TEST(RunAside, TheWindowThreadTurnsWhileTheWorkRunsOnAnotherThread)
{
    std::atomic<bool> release{false};
    QThread* workerThread = nullptr;
    int turns = 0;
    QStringList result;
    core::runAside(
        [&] {
            workerThread = QThread::currentThread();
            while (!release) // holds on until the window thread has turned a few times
                QThread::msleep(1);
            result << QStringLiteral("第1章") << QStringLiteral("第2章");
        },
        [&] {
            if (++turns == 3)
                release = true;
        });
    EXPECT_GE(turns, 3);
    EXPECT_NE(workerThread, QThread::currentThread());
    EXPECT_EQ(result, (QStringList{QStringLiteral("第1章"), QStringLiteral("第2章")}));

    // Without a way to yield it simply runs here.
    core::runAside([&] { workerThread = QThread::currentThread(); }, {});
    EXPECT_EQ(workerThread, QThread::currentThread());
}
