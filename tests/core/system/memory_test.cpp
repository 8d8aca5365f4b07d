// Buffers one run hands back and the next takes again.
#include "core/system/memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

using core::BufferPool;

namespace {

constexpr qsizetype kMB = 1024 * 1024;

QString filledText(qsizetype units)
{
    QString t(units, u'字');
    return t;
}

} // namespace

TEST(BufferPool, AKeptTextIsTakenAgainWithItsStorage)
{
    BufferPool pool;
    QString page = filledText(4 * kMB);
    const QChar* storage = page.constData();
    pool.keep(std::move(page));
    EXPECT_TRUE(page.isEmpty());
    EXPECT_GE(pool.keptBytes(), 8 * kMB);

    QString again = pool.text(3 * kMB);
    EXPECT_EQ(again.constData(), storage);
    EXPECT_TRUE(again.isEmpty());
    EXPECT_GE(again.capacity(), 4 * kMB);
    EXPECT_EQ(pool.keptBytes(), 0);
    // Nothing kept: a fresh one, with the room asked for.
    const QString fresh = pool.text(2 * kMB);
    EXPECT_NE(fresh.constData(), storage);
    EXPECT_GE(fresh.capacity(), 2 * kMB);
}

TEST(BufferPool, TakesTheSmallestLargeEnoughAndNoneForAShortText)
{
    BufferPool pool;
    QByteArray large(8 * kMB, 'a'), middle(2 * kMB, 'b');
    const char* largeAt = large.constData();
    const char* middleAt = middle.constData();
    pool.keep(std::move(large));
    pool.keep(std::move(middle));
    // A short page takes no megabytes with it.
    EXPECT_NE(pool.bytes(4 * 1024).constData(), middleAt);
    EXPECT_EQ(pool.bytes(1 * kMB).constData(), middleAt);
    // Larger than every kept one: fresh, the large one still kept.
    EXPECT_NE(pool.bytes(9 * kMB).constData(), largeAt);
    EXPECT_EQ(pool.bytes(5 * kMB).constData(), largeAt);
}

TEST(BufferPool, LetsGoSharedSmallAndTooManyBuffers)
{
    BufferPool pool;
    // Another holder still reads it: taking it in would let the next run write under that holder.
    QString shared = filledText(1 * kMB);
    const QString other = shared;
    pool.keep(std::move(shared));
    EXPECT_EQ(pool.keptBytes(), 0);
    EXPECT_EQ(other.size(), 1 * kMB);

    QString small = filledText(1000);
    pool.keep(std::move(small));
    EXPECT_EQ(pool.keptBytes(), 0);

    // No more than the pool's bounds, the largest kept.
    for (int i = 0; i < BufferPool::kKeptBuffers + 2; ++i)
        pool.keep(QByteArray(qsizetype(i + 1) * kMB, 'x'));
    qsizetype expected = 0;
    for (int i = 2; i < BufferPool::kKeptBuffers + 2; ++i)
        expected += qsizetype(i + 1) * kMB;
    EXPECT_GE(pool.keptBytes(), expected);
    EXPECT_LT(pool.keptBytes(), expected + 2 * kMB);
    pool.keep(QByteArray(BufferPool::kKeptBytes, 'y')); // fills the bound alone
    EXPECT_LE(pool.keptBytes(), BufferPool::kKeptBytes + kMB);
    pool.clear();
    EXPECT_EQ(pool.keptBytes(), 0);
}

TEST(KeepFreedMemory, AFreedLargeBlockStaysWithTheProcess)
{
#ifdef PELVORA_SANITIZE
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's, whose thresholds this sets";
#endif
    core::KeepFreedMemory();
    // A block of a long contents page's size, freed: kept as free memory of the heap, not handed back to the
    // kernel. (Larger than the C library's own threshold ever grows to from the blocks freed above: 8 MB.)
    const size_t size = 20 * kMB;
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const size_t freeBefore = mallinfo2().fordblks;
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, freeBefore + size);
}
