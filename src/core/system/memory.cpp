#include "core/system/memory.h"

#include <malloc.h>

#include <algorithm>

namespace core {

void KeepFreedMemory()
{
    // glibc gives a freed block of 128 KB or more straight back to the kernel (its own block mapped for it), and
    // trims the top of the heap past 128 KB free: the next run's buffers are then new pages again, each touched for
    // the first time. Blocks up to 32 MB (the largest the C library allows here: a long contents page's text and its
    // copies are 4–10 MB) come from the heap, and up to 256 MB freed stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

namespace {

template <typename Buffer>
qsizetype bytesOf(const Buffer& b)
{
    return b.capacity() * qsizetype(sizeof(typename Buffer::value_type));
}

template <typename Buffer>
qsizetype bytesIn(const QList<Buffer>& kept)
{
    qsizetype total = 0;
    for (const Buffer& b : kept)
        total += bytesOf(b);
    return total;
}

template <typename Buffer>
Buffer takeFrom(QList<Buffer>& kept, qsizetype size, qsizetype smallest)
{
    qsizetype best = -1;
    // A short text takes no kept buffer: its holder would keep megabytes for it.
    for (qsizetype i = 0; size * qsizetype(sizeof(typename Buffer::value_type)) >= smallest / 4 && i < kept.size(); ++i)
        if (kept[i].capacity() >= size && (best < 0 || kept[i].capacity() < kept[best].capacity()))
            best = i;
    if (best < 0) {
        Buffer fresh;
        fresh.reserve(size);
        return fresh;
    }
    return kept.takeAt(best);
}

template <typename Buffer>
void keepIn(QList<Buffer>& kept, Buffer&& b, qsizetype already, qsizetype smallest, qsizetype most, int count)
{
    // Only a buffer this holder alone has: one still shared would be written under its other holders.
    if (!b.isDetached() || bytesOf(b) < smallest || bytesOf(b) > most)
        return void(b = Buffer());
    b.resize(0); // its storage and capacity stay
    kept.append(std::move(b));
    b = Buffer();
    // Past the bounds the smallest go first: the long lists' buffers are those worth keeping.
    std::sort(kept.begin(), kept.end(), [](const Buffer& x, const Buffer& y) { return x.capacity() > y.capacity(); });
    qsizetype total = already;
    qsizetype i = 0;
    for (; i < kept.size() && i < count; ++i) {
        if (total + bytesOf(kept[i]) > most)
            break;
        total += bytesOf(kept[i]);
    }
    kept.resize(i);
}

} // namespace

QString BufferPool::text(qsizetype units)
{
    std::lock_guard lock(mutex_);
    return takeFrom(texts_, units, kSmallest);
}

QByteArray BufferPool::bytes(qsizetype size)
{
    std::lock_guard lock(mutex_);
    return takeFrom(bytes_, size, kSmallest);
}

void BufferPool::keep(QString&& text)
{
    std::lock_guard lock(mutex_);
    keepIn(texts_, std::move(text), bytesIn(bytes_), kSmallest, kKeptBytes, kKeptBuffers);
}

void BufferPool::keep(QByteArray&& bytes)
{
    std::lock_guard lock(mutex_);
    keepIn(bytes_, std::move(bytes), bytesIn(texts_), kSmallest, kKeptBytes, kKeptBuffers);
}

qsizetype BufferPool::keptBytes() const
{
    std::lock_guard lock(mutex_);
    return bytesIn(texts_) + bytesIn(bytes_);
}

void BufferPool::clear()
{
    std::lock_guard lock(mutex_);
    texts_.clear();
    bytes_.clear();
}

} // namespace core
