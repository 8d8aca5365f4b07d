// The benchmark's event-loop probe: a handler that keeps the window thread busy shows as one gap of its length;
// time the loop spends asleep waiting for work is no gap; turns of a nested loop split a long handler.
#include "mainwindow/eventloopprobe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <time.h>
#include "support/testprocess.h"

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
    EventLoopProbe::Clock clock()
    {
        return [this] { return ns; };
    }
};

// It signals its own process: a process of its own.
PELVORA_OWN_PROCESS("EventLoopProbe.ASignalAppends*");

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

// Asked by a signal, the probe appends the clocks of the process and of its window thread; the lines of gaps it
// writes meanwhile stay whole and in order. A thread that has ended still counts in the process's figure.
TEST(EventLoopProbe, ASignalAppendsTheProcessAndWindowThreadClocksBetweenWholeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    FakeClock t;
    QList<QList<qint64>> cpu;
    {
        EventLoopProbe probe(path, nullptr, t.clock());
        probe.answerCpuQueries();
        t.advanceMs(30);
        probe.entering(); // a gap line before
        probe.leaving();
        raise(SIGUSR2);
        std::thread([] {
            // Until the thread itself has used 5 ms of processor time, however busy the machine.
            timespec used{};
            volatile quint64 spin = 0;
            do {
                spin = spin + 1;
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
            } while (used.tv_sec == 0 && used.tv_nsec < 5'000'000);
        }).join();
        raise(SIGUSR2);
        t.advanceMs(40);
        probe.entering(); // and one after
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> kinds;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts[0] == "cpu") {
            kinds.append("cpu");
            cpu.append({parts[1].toLongLong(), parts[2].toLongLong(), parts[3].toLongLong()});
        } else if (parts.size() == 2) {
            kinds.append("gap");
        } else {
            EXPECT_TRUE(line.isEmpty()) << line.constData();
        }
    }
    EXPECT_EQ(kinds, QList<QByteArray>({"gap", "cpu", "cpu", "gap"}));
    ASSERT_EQ(cpu.size(), 2);
    EXPECT_GT(cpu[1][0], cpu[0][0]);
    EXPECT_GE(cpu[0][1], cpu[0][2]) << "the process has used at least what its window thread has";
    // A clock in ticks of 10 ms, or one that forgot ended threads, would show nothing of the spin.
    EXPECT_GE(cpu[1][1] - cpu[0][1], 5'000'000);
    EXPECT_LT(cpu[1][2] - cpu[0][2], cpu[1][1] - cpu[0][1]) << "the spin ran on another thread";
}

// The end of start-up is noted at the turn after an event of the watched window once it is ready, and asked
// nowhere else: a window never made ready leaves the loop asleep.
TEST(EventLoopProbe, ReadyIsAskedAtTheEventsOfTheWatchedWindowOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    FakeClock t;
    QObject window;
    bool ready = false;
    int asked = 0;
    auto readyLines = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("ready ") : -1;
    };
    {
        EventLoopProbe probe(path, nullptr, t.clock());
        probe.noteReadyWhen(
            [&] {
                ++asked;
                return ready;
            },
            {&window});
        runInLoop([] {});
        EXPECT_EQ(asked, 1); // once at the start, then not while nothing happens
        ready = true;
        runInLoop([] {});
        EXPECT_EQ(readyLines(), 0);
        runInLoop([&] { QCoreApplication::postEvent(&window, new QEvent(QEvent::User)); });
        EXPECT_EQ(readyLines(), 1);
        runInLoop([&] { QCoreApplication::postEvent(&window, new QEvent(QEvent::User)); });
        EXPECT_EQ(readyLines(), 1); // noted once
        EXPECT_EQ(asked, 2);
    }
}
