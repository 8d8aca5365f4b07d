// Small help files made byte by byte, sound or damaged in one chosen way: a directory chunk that names itself or an
// earlier one as the next, index chunks that point back, lengths and offsets past the end, compression values that
// chmlib divides by or decodes past its buffer with. chmlib reads the sound ones; each damaged one would make it spin
// for ever, read outside the file or die.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace chmtest {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

inline QByteArray le64(quint64 v)
{
    return le32(quint32(v)) + le32(quint32(v >> 32));
}

// The file's variable-length number: 7 bits a byte, most significant first, high bit set on all but the last.
inline QByteArray encint(quint64 v)
{
    QByteArray out(1, char(v & 0x7f));
    for (v >>= 7; v; v >>= 7)
        out.prepend(char(0x80 | (v & 0x7f)));
    return out;
}

struct ListEntry
{
    QByteArray name;
    quint64 space = 0;
    quint64 start = 0;
    quint64 length = 0;
};

constexpr int kChunk = 4096;

// A listing chunk (PMGL) with its neighbours' numbers; `freeSpace` < 0 states the real free space.
inline QByteArray listingChunk(const QList<ListEntry>& entries, qint32 previous, qint32 next, qint64 freeSpace = -1)
{
    QByteArray body;
    for (const ListEntry& e : entries)
        body += encint(quint64(e.name.size())) + e.name + encint(e.space) + encint(e.start) + encint(e.length);
    const quint32 free = freeSpace < 0 ? quint32(kChunk - 0x14 - body.size()) : quint32(freeSpace);
    QByteArray chunk = "PMGL" + le32(free) + le32(0) + le32(quint32(previous)) + le32(quint32(next)) + body;
    chunk.append(kChunk - chunk.size(), '\0');
    return chunk;
}

// An index chunk (PMGI): each entry the first name of a chunk and that chunk's number.
inline QByteArray indexChunk(const QList<QPair<QByteArray, quint64>>& entries)
{
    QByteArray body;
    for (const auto& e : entries)
        body += encint(quint64(e.first.size())) + e.first + encint(e.second);
    QByteArray chunk = "PMGI" + le32(quint32(kChunk - 0x08 - body.size())) + body;
    chunk.append(kChunk - chunk.size(), '\0');
    return chunk;
}

struct HostileChm
{
    QList<QByteArray> chunks;
    qint32 indexRoot = -1;
    qint32 indexHead = 0;
    QByteArray data;          // the uncompressed section
    qint64 directoryLengthExtra = 0; // added to the directory length the header states
    qint32 lastListing = -1;         // the last listing chunk (-1: indexHead, the one listing of a small book)
};

inline QByteArray chmBytes(const HostileChm& h)
{
    const quint64 dirOffset = 0x60;
    const quint64 dirLength = 0x54 + quint64(h.chunks.size()) * kChunk;
    QByteArray f = "ITSF" + le32(3) + le32(0x60) + le32(1) + le32(0) + le32(0x804) + QByteArray(32, '\x11') +
                   le64(0) + le64(0) + le64(dirOffset) + le64(dirLength + quint64(h.directoryLengthExtra)) +
                   le64(dirOffset + dirLength);
    f += "ITSP" + le32(1) + le32(0x54) + le32(0x0a) + le32(kChunk) + le32(2) + le32(1) + le32(quint32(h.indexRoot)) +
         le32(quint32(h.indexHead)) + le32(quint32(h.lastListing < 0 ? h.indexHead : h.lastListing)) +
         le32(0xffffffff) + le32(quint32(h.chunks.size())) + le32(0x804) + QByteArray(16, '\x22') + le32(0x54) +
         le32(0xffffffff) + le32(0xffffffff) + le32(0xffffffff);
    for (const QByteArray& c : h.chunks)
        f += c;
    return f + h.data;
}

// The sound book: one page "/a.htm" holding "hello", listed in one chunk.
inline HostileChm soundChm()
{
    HostileChm h;
    h.chunks = {listingChunk({{"/", 0, 0, 0}, {"/a.htm", 0, 0, 5}}, -1, -1)};
    h.data = "hello";
    return h;
}

// A book of any number of files, stored as they are, listed in as many chunks as they need, chained in order (no
// index): names are taken as given, so a test can give a book names no compiler would write.
inline HostileChm plainChm(const QList<QPair<QByteArray, QByteArray>>& files)
{
    HostileChm h;
    QList<QList<ListEntry>> listings{{{"/", 0, 0, 0}}};
    qsizetype used = 0;
    for (const auto& [name, bytes] : files) {
        const ListEntry e{name, 0, quint64(h.data.size()), quint64(bytes.size())};
        const qsizetype size = encint(quint64(name.size())).size() + name.size() + encint(e.space).size() +
                               encint(e.start).size() + encint(e.length).size();
        if (used + size > kChunk - 0x14 - 8) {
            listings.append(QList<ListEntry>());
            used = 0;
        }
        listings.last().append(e);
        used += size;
        h.data += bytes;
    }
    for (qsizetype i = 0; i < listings.size(); ++i)
        h.chunks.append(listingChunk(listings[i], qint32(i) - 1, i + 1 < listings.size() ? qint32(i) + 1 : -1));
    h.lastListing = qint32(listings.size()) - 1;
    return h;
}

// A book laid out as chmcmd writes a larger one: two listing chunks in name order and an index over both, with the
// directory header naming the second listing as the first, so the chain misses the first and only the index leads
// to it. `files` (name, bytes) in name order; the first `inFirstChunk` go into the first chunk.
inline HostileChm splitDirectoryChm(const QList<QPair<QByteArray, QByteArray>>& files, int inFirstChunk)
{
    HostileChm h;
    QList<ListEntry> first{{"/", 0, 0, 0}};
    QList<ListEntry> second;
    for (qsizetype i = 0; i < files.size(); ++i) {
        (i < inFirstChunk ? first : second)
            .append({files[i].first, 0, quint64(h.data.size()), quint64(files[i].second.size())});
        h.data += files[i].second;
    }
    h.chunks = {listingChunk(first, -1, 1), listingChunk(second, 0, -1),
                indexChunk({{"/", 0}, {second.first().name, 1}})};
    h.indexRoot = 2;
    h.indexHead = 1;
    return h;
}

struct HostileCase
{
    const char* name;
    std::function<void(HostileChm&)> damage;
};

// The compression values of a book whose page lies in the compressed section: the control data's version, reset
// interval, window size (both counted in 32 KB units in version 2) and windows per reset, and the reset table's
// block length.
struct Lzx
{
    quint32 version = 2;
    quint32 resetInterval = 2;
    quint32 windowSize = 2;
    quint32 windowsPerReset = 1;
    quint64 blockLength = 0x8000;
    bool corruptData = false; // the compressed bytes are no LZX stream
};

// The sound book with its page `entry` ("hello") in the compressed section, in one LZX block stored uncompressed:
// a 32 KB frame (the page, then zeros) behind the block's header.
inline HostileChm compressedChm(const Lzx& lzx = {}, const QByteArray& entry = "/a.htm")
{
    QByteArray frame = "hello";
    frame.append(0x8000 - frame.size(), '\0');
    // Bits, most significant first in little-endian 16-bit words: no E8 translation, block type 3 (uncompressed),
    // the 24-bit block size, padding to the word; then the three repeated offsets and the bytes.
    const quint32 bits = (3u << 28) | (quint32(frame.size()) << 4);
    QByteArray content = QByteArray(1, char((bits >> 16) & 0xff)) + char((bits >> 24) & 0xff) + char(bits & 0xff) +
                         char((bits >> 8) & 0xff) + le32(1) + le32(1) + le32(1) + frame;
    if (lzx.corruptData)
        content.fill('\0', 16); // block type 0: no LZX block
    const QByteArray control = le32(6) + "LZXC" + le32(lzx.version) + le32(lzx.resetInterval) + le32(lzx.windowSize) +
                               le32(lzx.windowsPerReset) + le32(0);
    const QByteArray table = le32(2) + le32(1) + le32(8) + le32(0x28) + le64(quint64(frame.size())) +
                             le64(quint64(content.size())) + le64(lzx.blockLength) + le64(0);
    HostileChm h;
    h.data = control + table + content;
    const quint64 cn = quint64(control.size() + table.size());
    h.chunks = {listingChunk(
        {{"/", 0, 0, 0},
         {entry, 1, 0, 5},
         {"::DataSpace/Storage/MSCompressed/Content", 0, cn, quint64(content.size())},
         {"::DataSpace/Storage/MSCompressed/ControlData", 0, 0, quint64(control.size())},
         {"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable",
          0, quint64(control.size()), quint64(table.size())}},
        -1, -1)};
    return h;
}

// Compression values chmlib cannot take, each on the compressed book: it divides by zero, decodes with a window LZX
// does not have, or writes a whole frame into a shorter block.
inline QList<HostileCase> hostileCompressionCases()
{
    const auto with = [](Lzx lzx) { return [lzx](HostileChm& h) { h = compressedChm(lzx); }; };
    return {
        {"a window size of 0", with({.windowSize = 0})},
        {"a window size of 0 in version 1", with({.version = 1, .resetInterval = 0x10000, .windowSize = 0})},
        {"a window size of 1 in version 1", with({.version = 1, .resetInterval = 4, .windowSize = 1})},
        {"a window LZX does not have", with({.version = 1, .resetInterval = 2, .windowSize = 2})},
        {"a window past 32 bits", with({.resetInterval = 0x10000, .windowSize = 0x10000})},
        {"no windows per reset", with({.windowsPerReset = 0})},
        {"blocks per reset wrapping to 0", with({.windowsPerReset = 0x80000000})},
        {"a block length of 0", with({.blockLength = 0})},
        {"a block shorter than a frame", with({.blockLength = 0x4000})},
        {"a reset interval of 0", with({.resetInterval = 0})},
    };
}

// Each way a file can lead chmlib astray, applied to the sound book.
inline QList<HostileCase> hostileCases()
{
    const QList<ListEntry> page = {{"/", 0, 0, 0}, {"/a.htm", 0, 0, 5}};
    QList<HostileCase> cases = {
        {"a directory chunk naming itself as the next", [=](HostileChm& h) { h.chunks[0] = listingChunk(page, -1, 0); }},
        {"two directory chunks naming each other",
         [=](HostileChm& h) {
             h.chunks = {listingChunk(page, -1, 1), listingChunk({{"/b.htm", 0, 0, 5}}, 0, 0)};
         }},
        {"an index chunk pointing to itself",
         [=](HostileChm& h) {
             h.chunks.append(indexChunk({{"/", 1}}));
             h.indexRoot = 1;
         }},
        {"two index chunks pointing to each other",
         [=](HostileChm& h) {
             h.chunks.append(indexChunk({{"/", 2}}));
             h.chunks.append(indexChunk({{"/", 1}}));
             h.indexRoot = 1;
         }},
        {"an index entry past the last chunk",
         [=](HostileChm& h) {
             h.chunks.append(indexChunk({{"/", 7}}));
             h.indexRoot = 1;
         }},
        {"the first chunk past the last", [](HostileChm& h) { h.indexHead = 3; }},
        {"a next chunk past the last", [=](HostileChm& h) { h.chunks[0] = listingChunk(page, -1, 5); }},
        {"an entry past the end of the file",
         [](HostileChm& h) { h.chunks[0] = listingChunk({{"/a.htm", 0, 0, 500000}}, -1, -1); }},
        {"free space larger than the chunk",
         [=](HostileChm& h) { h.chunks[0] = listingChunk(page, -1, -1, kChunk * 2); }},
        {"an entry running off the chunk",
         [=](HostileChm& h) {
             QByteArray c = listingChunk(page, -1, -1);
             // The entries now end in a number whose bytes all say "more follows".
             const int used = 0x14 + 1 + 1 + 3 + 1 + 6 + 3;
             for (int i = used; i < kChunk; ++i)
                 c[i] = char(0x80);
             c.replace(4, 4, le32(0));
             h.chunks[0] = c;
         }},
        {"a directory longer than the file", [](HostileChm& h) { h.directoryLengthExtra = 1 << 20; }},
    };
    return cases + hostileCompressionCases();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace chmtest
