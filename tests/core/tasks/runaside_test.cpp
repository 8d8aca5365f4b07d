// Long work over a page runs beside the window thread, which keeps turning until the results are there.
#include "core/tasks/runaside.h"

#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <QMutex>
#include <QSemaphore>
#include <QSet>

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

TEST(RunAside, RangesCoverEveryItemOnceOnSeveralThreadsWhileTheWindowThreadTurns)
{
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(10), qsizetype(50001)}) {
        QList<int> seen(count, 0);
        QMutex lock;
        QSet<QThread*> threads;
        std::atomic<int> turns{0};
        core::runAsideInRanges(
            count,
            [&](qsizetype from, qsizetype to) {
                {
                    QMutexLocker g(&lock);
                    threads.insert(QThread::currentThread());
                }
                for (qsizetype i = from; i < to; ++i)
                    ++seen[i];
                // A range ends only once the window thread has turned, however the machine schedules them.
                for (int wait = 0; turns == 0 && wait < 30000; ++wait)
                    QThread::msleep(1);
            },
            [&] { ++turns; });
        EXPECT_EQ(seen.count(1), count) << count;
        if (count == 0) {
            EXPECT_TRUE(threads.isEmpty());
        } else if (count < 1000) {
            EXPECT_EQ(threads, (QSet<QThread*>{QThread::currentThread()})) << count; // short: right here
            EXPECT_GT(turns, 0) << count;
        } else {
            EXPECT_FALSE(threads.contains(QThread::currentThread()));
            // Ranges go to whichever pooled thread is free: at most one thread per range.
            EXPECT_LE(threads.size(), qBound(1, QThread::idealThreadCount() - 1, 4));
            EXPECT_GT(turns, 0);
        }
    }
}

// Work started aside goes on while the window thread does other work; collecting it turns the window until it ends.
TEST(RunAside, AsideWorkRunsWhileTheWindowThreadGoesOnAndIsCollectedWithTurns)
{
    std::atomic<bool> release{false};
    QThread* workerThread = nullptr;
    int result = 0;
    int turns = 0;
    {
        core::AsideWork work([&] {
            workerThread = QThread::currentThread();
            while (!release)
                QThread::msleep(1);
            result = 42;
        });
        EXPECT_EQ(result, 0); // the window thread goes on meanwhile
        work.finish([&] {
            if (++turns == 3)
                release = true;
        });
        EXPECT_EQ(result, 42);
    }
    EXPECT_GE(turns, 3);
    EXPECT_NE(workerThread, QThread::currentThread());

    // Never collected: destroying it waits for the work.
    {
        core::AsideWork work([&] {
            QThread::msleep(20);
            result = 7;
        });
    }
    EXPECT_EQ(result, 7);
}

// Every pooled thread taken while it lives.
class HeldPool
{
public:
    HeldPool()
    {
        for (int i = 0; i < count_; ++i)
            pool_->start([this] {
                holding_.release();
                release_.acquire();
            });
        holding_.acquire(count_);
    }
    ~HeldPool()
    {
        release_.release(count_);
        pool_->waitForDone();
    }

private:
    QThreadPool* pool_ = QThreadPool::globalInstance();
    const int count_ = pool_->maxThreadCount();
    QSemaphore holding_;
    QSemaphore release_;
};

// Work that waits for other work while every pooled thread is taken still ends: ranges are taken by the thread that
// asked for them, and work set aside gets a thread of its own.
TEST(RunAside, WorkEndsWhenEveryPooledThreadIsTaken)
{
    HeldPool held;

    QList<int> seen(5000, 0);
    core::runInRanges(seen.size(), [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            ++seen[i];
    });
    EXPECT_EQ(seen.count(1), seen.size());

    int result = 0;
    QThread* workerThread = nullptr;
    {
        core::AsideWork work([&] {
            workerThread = QThread::currentThread();
            QList<int> inner(1000, 0);
            core::runInRanges(inner.size(), [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    inner[i] = 1;
            });
            result = int(inner.count(1));
        });
        work.finish({});
    }
    EXPECT_EQ(result, 1000);
    EXPECT_NE(workerThread, QThread::currentThread());
}

// Pieces cover every item once, whatever the count and the piece size, none longer than a piece; and they end when
// every pooled thread is taken (the calling thread then takes them all).
TEST(RunAside, PiecesCoverEveryItemOnceAndEndWhenEveryPooledThreadIsTaken)
{
    const auto cover = [](qsizetype count, qsizetype piece) {
        QList<int> seen(count, 0);
        core::runInPieces(count, piece, [&](qsizetype from, qsizetype to) {
            EXPECT_LE(to - from, piece);
            for (qsizetype i = from; i < to; ++i)
                ++seen[i];
        });
        EXPECT_EQ(seen.count(1), count) << count << " in pieces of " << piece;
    };
    const struct
    {
        qsizetype count, piece;
    } cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 32}, {33, 32}, {3000, 32}, {7, 2}, {5, 1}, {10, 3}};
    for (const auto& c : cases)
        cover(c.count, c.piece);

    HeldPool held;
    cover(3000, 32);
}
