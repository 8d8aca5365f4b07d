// Memory the program keeps between runs. On some virtual machines the kernel charges more for a page of memory a
// process touches for the first time (tens of microseconds) than the work done in it, and an update of a long novel
// touches thousands: what one run had, the next one takes again instead of asking for it afresh.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

namespace core {

// Tells the C library to keep freed memory for reuse: called once, first thing in main().
void KeepFreedMemory();

// Large text and byte buffers handed back by one run and taken by the next, their storage (and its touched pages)
// kept. Thread-safe: a buffer may be given on one thread and taken on another. It holds a few buffers, and no more
// than kKeptBytes in all; a buffer another holder still shares is not taken in.
class BufferPool
{
public:
    static constexpr qsizetype kKeptBytes = 64 * 1024 * 1024;
    static constexpr int kKeptBuffers = 4;

    // An empty text with room for at least `units` characters: a kept buffer's storage where one is large enough
    // (the smallest such) and the text is not short, else a fresh one.
    QString text(qsizetype units);
    QByteArray bytes(qsizetype size);
    // Keeps the buffer's storage for a later take (the buffer is left empty). Small buffers, shared ones and those
    // past the pool's bounds are let go.
    void keep(QString&& text);
    void keep(QByteArray&& bytes);
    // What is kept now, in bytes.
    qsizetype keptBytes() const;
    void clear();

private:
    static constexpr qsizetype kSmallest = 256 * 1024;
    mutable std::mutex mutex_;
    QList<QString> texts_;
    QList<QByteArray> bytes_;
};

} // namespace core
