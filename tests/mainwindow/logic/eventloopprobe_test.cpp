// The benchmark's event-loop probe: a handler that keeps the window thread busy shows as one gap of its length;
// time the loop spends asleep waiting for work is no gap; turns of a nested loop split a long handler.
#include "mainwindow/eventloopprobe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using mainwindow::EventLoopProbe;

namespace {

QList<qint64> gapsIn(const QString& path)
{
    QFile f(path);
    QList<qint64> gaps;
    if (!f.open(QIODevice::ReadOnly))
        return gaps;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (const QList<QByteArray> parts = line.split(' '); parts.size() == 2)
            gaps.append(parts[1].toLongLong());
    return gaps;
}

// Runs `work` from the event loop after a quiet wait, then lets the loop sleep a while longer.
void runInLoop(const std::function<void()>& work)
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, [&] {
        work();
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

} // namespace

// The probe reads a clock the test moves: time passes only where the test says the thread is busy or asleep, so
// the figures do not depend on the machine's load.
struct FakeClock
{
    qint64 ns = 1'000'000'000;
    void advanceMs(qint64 ms) { ns += ms * 1'000'000; }
    EventLoopProbe::Clock clock() { return [this] { return ns; }; }
};

TEST(EventLoopProbe, BusyStretchesCountAndSleepsDoNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    FakeClock t;
    {
        EventLoopProbe probe(path, nullptr, t.clock());
        probe.entering();
        t.advanceMs(150); // asleep in the poll
        probe.leaving();
        t.advanceMs(120); // a handler keeps the thread busy
        probe.entering();
        t.advanceMs(150);
        probe.leaving();
        t.advanceMs(15); // short stretches are not reported
        probe.entering();
    }
    const QList<qint64> gaps = gapsIn(path);
    EXPECT_EQ(gaps, QList<qint64>({120})) << "the sleeps are no gaps";
}

TEST(EventLoopProbe, AHandlerInTheRealLoopShowsAsOneGap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    FakeClock t;
    {
        EventLoopProbe probe(path, nullptr, t.clock());
        runInLoop([&] { t.advanceMs(120); });
    }
    EXPECT_EQ(gapsIn(path), QList<qint64>({120}));
}

TEST(EventLoopProbe, ALongHandlerThatTurnsTheLoopIsNoGap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    FakeClock t;
    {
        EventLoopProbe probe(path, nullptr, t.clock());
        runInLoop([&] {
            for (int i = 0; i < 12; ++i) {
                t.advanceMs(10);
                QCoreApplication::processEvents();
            }
        });
    }
    EXPECT_TRUE(gapsIn(path).isEmpty());
}
