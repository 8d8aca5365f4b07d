// The benchmark's event-loop probe: a handler that keeps the window thread busy shows as one gap of its length;
// time the loop spends asleep waiting for work is no gap; turns of a nested loop split a long handler.
#include "mainwindow/eventloopprobe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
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

TEST(EventLoopProbe, BusyStretchesCountAndSleepsDoNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    {
        EventLoopProbe probe(path, nullptr);
        runInLoop([] { QThread::msleep(120); });
    }
    const QList<qint64> gaps = gapsIn(path);
    ASSERT_EQ(gaps.size(), 1) << "the two 150 ms sleeps are no gaps";
    EXPECT_GE(gaps[0], 115);
    EXPECT_LT(gaps[0], 400);
}

TEST(EventLoopProbe, ALongHandlerThatTurnsTheLoopIsNoGap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gaps.txt");
    {
        EventLoopProbe probe(path, nullptr);
        runInLoop([] {
            for (int i = 0; i < 12; ++i) {
                QThread::msleep(10);
                QCoreApplication::processEvents();
            }
        });
    }
    EXPECT_TRUE(gapsIn(path).isEmpty());
}
