// A task waits without nesting an event loop: the thread goes back to the loop it came from and takes the task up
// once what it waits for has come.
#include "core/tasks/runaside.h"
#include "core/tasks/task.h"
#include "support/waitfor.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

using core::TaskLoop;
using testsupport::waitFor;

namespace {

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

} // namespace

TEST(Task, StartReturnsAtTheFirstWaitAndTheLoopTurnsInTheCallersLevel)
{
    const int outer = loopLevel();
    TaskLoop* waiting = nullptr;
    QStringList steps;
    int levelWhileWaiting = -1;
    bool insideTask = false;
    core::startTask([&] {
        insideTask = core::inTask();
        steps << "before";
        TaskLoop loop;
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
        steps << "after";
    });
    EXPECT_TRUE(insideTask);
    EXPECT_FALSE(core::inTask());
    EXPECT_EQ(steps, QStringList{"before"});
    EXPECT_EQ(core::openTasks(), 1);
    ASSERT_NE(waiting, nullptr);

    // While the task waits, a timer of the thread fires in the loop the caller turns: no loop nests.
    QObject frame; // the timer goes with this test, fired or not
    QTimer::singleShot(1, &frame, [&] {
        levelWhileWaiting = loopLevel();
        waiting->quit();
    });
    ASSERT_TRUE(waitFor([&] { return core::openTasks() == 0; }, 30000));
    EXPECT_EQ(levelWhileWaiting, outer);
    EXPECT_EQ(steps, (QStringList{"before", "after"}));
}

TEST(Task, WakeUpsThatComeEarlyOrTwiceNeverEndTheWrongWait)
{
    TaskLoop first;
    TaskLoop second;
    int stage = 0;
    core::startTask([&] {
        first.exec();
        stage = 1;
        second.exec();
        stage = 2;
    });
    // Two wake-ups of the first wait: the second one finds the task waiting in the other loop, which goes on
    // waiting.
    first.quit();
    first.quit();
    waitFor([] { return false; }, 50);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(core::openTasks(), 1);
    second.quit();
    ASSERT_TRUE(waitFor([&] { return stage == 2; }, 30000));
    EXPECT_EQ(core::openTasks(), 0);

    // A quit before the wait is kept for it, inside a task and outside.
    TaskLoop early;
    early.quit();
    core::startTask([&] {
        early.exec();
        stage = 3;
    });
    EXPECT_EQ(stage, 3);
    early.quit();
    early.exec(); // outside a task: returns at once too
    EXPECT_EQ(core::openTasks(), 0);
}

TEST(Task, OutsideATaskTheWaitTurnsALocalLoop)
{
    const int outer = loopLevel();
    TaskLoop loop;
    int level = -1;
    QTimer::singleShot(1, &loop, [&] {
        level = loopLevel();
        loop.quit();
    });
    EXPECT_FALSE(TaskLoop::suspends());
    loop.exec();
    EXPECT_EQ(level, outer + 1);
    EXPECT_FALSE(core::yieldTask());
}

TEST(Task, ATaskStartedInsideATaskRunsThereAndYieldsLetTheLoopTurn)
{
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    bool nestedRan = false;
    bool ended = false;
    core::startTask([&] {
        core::startTask([&] { nestedRan = core::inTask(); });
        EXPECT_EQ(core::openTasks(), 1);
        const int before = turns;
        while (turns < before + 3)
            EXPECT_TRUE(core::yieldTask());
        ended = true;
    });
    EXPECT_TRUE(nestedRan);
    ASSERT_TRUE(waitFor([&] { return ended; }, 30000));
    EXPECT_EQ(core::openTasks(), 0);
}

TEST(Task, WorkAsideEndsTheWaitWithoutHoldingTheThread)
{
    QSemaphore release;
    std::atomic<bool> started{false};
    int result = 0;
    QList<int> cells(5000, 0);
    bool ended = false;
    core::startTask([&] {
        core::runAside(
            [&] {
                started = true;
                release.acquire();
                result = 42;
            },
            [] {}, 1 << 20);
        core::runAsideInRanges(
            cells.size(),
            [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    cells[i] = int(i);
            },
            [] {});
        ended = true;
    });
    // The task waits for the worker while this thread turns its loop; the worker's end takes it up again.
    ASSERT_TRUE(waitFor([&] { return started.load(); }, 30000));
    EXPECT_FALSE(ended);
    EXPECT_EQ(core::openTasks(), 1);
    release.release();
    ASSERT_TRUE(waitFor([&] { return ended; }, 30000));
    EXPECT_EQ(result, 42);
    for (int i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], i);
}
