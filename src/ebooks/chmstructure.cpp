#include "ebooks/chmstructure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <limits>

namespace ebooks {

namespace {

constexpr qint64 kItsfV2Length = 0x58;
constexpr qint64 kItsfV3Length = 0x60;
constexpr qint64 kItspLength = 0x54;
constexpr qint64 kPmglHead = 0x14;
constexpr qint64 kPmgiHead = 0x08;
constexpr quint64 kMaxPath = 512;          // chmlib's CHM_MAX_PATHLEN
constexpr qint64 kMaxChunk = 1 << 20;      // real files use 4 KB chunks
constexpr qint64 kMaxDirectory = 1LL << 31; // chmlib refuses offsets and lengths past 32 bits
constexpr quint64 kMaxDecompressSlack = 6144; // what chmlib allows a compressed block beyond its block length
constexpr quint64 kLzxFrame = 0x8000;         // LZX decodes 32 KB frames: every block of the reset table is one
constexpr quint64 kMinWindow = 1 << 15;       // the windows LZX knows: 2^15 to 2^21 bytes
constexpr quint64 kMaxWindow = 1 << 21;

const char kResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
const char kContent[] = "::DataSpace/Storage/MSCompressed/Content";
const char kControlData[] = "::DataSpace/Storage/MSCompressed/ControlData";

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint64 le64(const char* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

struct Unit
{
    quint64 space = 0;
    quint64 start = 0;
    quint64 length = 0;
};

using Entry = ChmStructure::Entry;

// Reads one of the file's variable-length numbers (7 bits a byte, high bit: more follows) inside [*at, end).
bool encint(const QByteArray& chunk, qint64* at, qint64 end, quint64* value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at >= end)
            return false;
        const unsigned char b = static_cast<unsigned char>(chunk[*at]);
        ++*at;
        v = (v << 7) | (b & 0x7f);
        if (b < 0x80) {
            *value = v;
            return true;
        }
    }
    return false; // longer than any 64-bit number
}

// An entry's name (a length, then that many bytes) inside [*at, end); false when it runs past the end or past the
// longest name chmlib takes.
bool entryName(const QByteArray& chunk, qint64* at, qint64 end, QByteArray* name)
{
    quint64 length = 0;
    if (!encint(chunk, at, end, &length) || length > kMaxPath || qint64(length) > end - *at)
        return false;
    *name = chunk.mid(*at, qsizetype(length));
    *at += qint64(length);
    return true;
}

class Checker
{
public:
    explicit Checker(QFile& file) : file_(file), size_(file.size()) {}

    QString run()
    {
        QByteArray itsf;
        if (!readAt(0, kItsfV3Length, &itsf) || !itsf.startsWith("ITSF"))
            return QStringLiteral("没有ITSF文件头");
        const quint32 version = le32(itsf.constData() + 4);
        const quint32 headLength = le32(itsf.constData() + 8);
        if ((version != 2 && version != 3) || headLength < (version == 3 ? kItsfV3Length : kItsfV2Length))
            return QStringLiteral("ITSF文件头的版本或长度有误");
        const quint64 dirOffset = le64(itsf.constData() + 0x48);
        const quint64 dirLength = le64(itsf.constData() + 0x50);
        if (dirOffset > quint64(size_) || dirLength > quint64(size_) - dirOffset || dirLength > quint64(kMaxDirectory) ||
            dirLength < quint64(kItspLength))
            return QStringLiteral("目录的位置或长度超出文件");
        dataOffset_ = version == 3 ? le64(itsf.constData() + 0x58) : dirOffset + dirLength;
        if (dataOffset_ > quint64(size_))
            return QStringLiteral("内容区的位置超出文件");

        if (!readAt(qint64(dirOffset), qint64(dirLength), &directory_) || !directory_.startsWith("ITSP"))
            return QStringLiteral("没有ITSP目录头");
        const char* itsp = directory_.constData();
        if (le32(itsp + 4) != 1 || le32(itsp + 8) != kItspLength)
            return QStringLiteral("ITSP目录头的版本或长度有误");
        chunkLength_ = le32(itsp + 0x10);
        const qint32 root = qint32(le32(itsp + 0x1c));
        const qint32 head = qint32(le32(itsp + 0x20));
        if (chunkLength_ < 0x100 || chunkLength_ > kMaxChunk || chunkLength_ % 8)
            return QStringLiteral("目录块长度有误");
        // The chunks the directory's length holds (chmlib reads chunks by number and never looks at the count the
        // header states, which writers do not all fill in the same way).
        chunkCount_ = (qint64(dirLength) - kItspLength) / chunkLength_;
        if (chunkCount_ <= 0)
            return QStringLiteral("目录中没有目录块");
        for (qint64 i = 0; i < chunkCount_; ++i)
            chunks_.append(QByteArray::fromRawData(itsp + kItspLength + i * chunkLength_, qsizetype(chunkLength_)));

        if (head < 0 || head >= chunkCount_ || !isListing(head))
            return QStringLiteral("第一个目录块不存在");
        if (root < -1 || root >= chunkCount_)
            return QStringLiteral("索引根块不存在");

        // Every listing's entries, also of listings only the index reaches.
        for (qint64 i = 0; i < chunkCount_; ++i)
            if (isListing(i))
                if (QString why = readListing(i); !why.isEmpty())
                    return why;
        // The listing chain, from the first chunk by each chunk's "next": every chunk a listing, none twice.
        QList<bool> seen(chunkCount_, false);
        reached_ = QList<bool>(chunkCount_, false);
        for (qint64 at = head; at != -1;) {
            if (at < 0 || at >= chunkCount_ || !isListing(at))
                return QStringLiteral("目录块链指向不存在的块");
            if (seen[at])
                return QStringLiteral("目录块链指回已读过的块（第%1块）").arg(at);
            seen[at] = true;
            reached_[at] = true;
            at = qint32(le32(chunks_[at].constData() + 0x10));
        }
        // The index tree, from its root: every branch leads to listings or further branches, never back.
        if (root != -1 && isIndex(root)) {
            QList<int> state(chunkCount_, 0); // 0 not seen, 1 on the current path, 2 done
            if (QString why = walkIndex(root, state, 0); !why.isEmpty())
                return why;
        }
        return checkCompressed();
    }

    // The entries of every listing the chain or the index reaches, in the order of their chunks: a writer that names
    // a later chunk as the first (chmcmd does, for larger books) leaves the earlier ones to the index alone.
    QList<Entry> entries() const
    {
        QList<Entry> all;
        for (qint64 i = 0; i < chunkCount_; ++i)
            if (reached_.value(i))
                all += listed_.value(i);
        return all;
    }

private:
    bool readAt(qint64 offset, qint64 length, QByteArray* out)
    {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset || !file_.seek(offset))
            return false;
        *out = file_.read(length);
        return out->size() == length;
    }
    bool isListing(qint64 i) const { return chunks_[i].startsWith("PMGL"); }
    bool isIndex(qint64 i) const { return chunks_[i].startsWith("PMGI"); }

    // Where a chunk's entries end: its length less the free space it states.
    qint64 entriesEnd(qint64 i, qint64 head, QString* why) const
    {
        const quint32 free = le32(chunks_[i].constData() + 4);
        if (free > quint64(chunkLength_ - head)) {
            *why = QStringLiteral("目录块的空闲长度超出块（第%1块）").arg(i);
            return -1;
        }
        return chunkLength_ - free;
    }

    QString readListing(qint64 i)
    {
        QString why;
        const qint64 end = entriesEnd(i, kPmglHead, &why);
        if (end < 0)
            return why;
        const QByteArray& chunk = chunks_[i];
        for (qint64 at = kPmglHead; at < end;) {
            QByteArray name;
            Unit u;
            if (!entryName(chunk, &at, end, &name))
                return QStringLiteral("目录项的名称超出块（第%1块）").arg(i);
            if (!encint(chunk, &at, end, &u.space) || !encint(chunk, &at, end, &u.start) ||
                !encint(chunk, &at, end, &u.length))
                return QStringLiteral("目录项超出块（第%1块）").arg(i);
            if (u.space > 1 || u.length > std::numeric_limits<quint64>::max() - u.start)
                return QStringLiteral("目录项的位置有误（第%1块）").arg(i);
            if (u.space == 0 && (u.start + u.length > quint64(size_) - dataOffset_))
                return QStringLiteral("目录项“%1”的位置超出文件").arg(QString::fromUtf8(name));
            if (u.space == 1)
                compressedEnd_ = std::max(compressedEnd_, u.start + u.length);
            listed_[i].append({name, int(u.space), u.start, u.length});
            units_.insert(name.toLower(), u);
        }
        return QString();
    }

    QString walkIndex(qint64 i, QList<int>& state, int depth)
    {
        if (state[i] == 1 || depth > 64)
            return QStringLiteral("索引块指回自身（第%1块）").arg(i);
        if (state[i] == 2)
            return QString();
        state[i] = 1;
        QString why;
        const qint64 end = entriesEnd(i, kPmgiHead, &why);
        if (end < 0)
            return why;
        const QByteArray& chunk = chunks_[i];
        for (qint64 at = kPmgiHead; at < end;) {
            QByteArray name;
            quint64 target = 0;
            if (!entryName(chunk, &at, end, &name))
                return QStringLiteral("索引项的名称超出块（第%1块）").arg(i);
            if (!encint(chunk, &at, end, &target))
                return QStringLiteral("索引项超出块（第%1块）").arg(i);
            if (target >= quint64(chunkCount_) || (!isListing(qint64(target)) && !isIndex(qint64(target))))
                return QStringLiteral("索引项指向不存在的块（第%1块）").arg(i);
            if (isListing(qint64(target)))
                reached_[qint64(target)] = true;
            if (isIndex(qint64(target)))
                if (QString deeper = walkIndex(qint64(target), state, depth + 1); !deeper.isEmpty())
                    return deeper;
        }
        state[i] = 2;
        return QString();
    }

    // The compressed section as chmlib reads it: its reset table, control data and content within the file, every
    // compressed entry within what the table decompresses, and window, reset interval and block length as LZX takes
    // them. chmlib divides by the window and the blocks between resets, and decodes a whole frame into a block
    // however long the table says a block is: a zero or a short block kills it. Once the file names its compressed
    // section, a value chmlib would take as "no compression" is no help file either, so it is refused as well.
    QString checkCompressed()
    {
        const auto rt = units_.constFind(QByteArray(kResetTable).toLower());
        const auto cn = units_.constFind(QByteArray(kContent).toLower());
        const auto cd = units_.constFind(QByteArray(kControlData).toLower());
        if (rt == units_.constEnd() || cn == units_.constEnd() || cd == units_.constEnd() || rt->space || cn->space ||
            cd->space) {
            // chmlib then reads no compressed entry at all: nothing of it to check.
            return QString();
        }
        QByteArray control;
        if (cd->length < 0x18 || cd->length > 0x1000 ||
            !readAt(qint64(dataOffset_ + cd->start), qint64(cd->length), &control) ||
            !control.mid(4).startsWith("LZXC"))
            return QStringLiteral("压缩区的控制数据有误");
        QByteArray table;
        if (rt->length < 0x28 || !readAt(qint64(dataOffset_ + rt->start), qint64(rt->length), &table) ||
            le32(table.constData()) != 2)
            return QStringLiteral("压缩区的重置表有误");
        // chmlib's arithmetic in 64 bits: a value its 32 bits would wrap is refused, not wrapped.
        const quint32 controlVersion = le32(control.constData() + 8);
        const quint64 scale = controlVersion == 2 ? 0x8000 : 1;
        const quint64 resetInterval = quint64(le32(control.constData() + 12)) * scale;
        const quint64 windowSize = quint64(le32(control.constData() + 16)) * scale;
        const quint64 windowsPerReset = le32(control.constData() + 20);
        if (windowSize < kMinWindow || windowSize > kMaxWindow || (windowSize & (windowSize - 1)))
            return QStringLiteral("压缩区的窗口大小有误（%1）").arg(windowSize);
        if (resetInterval == 0 || resetInterval > std::numeric_limits<quint32>::max() ||
            resetInterval % (windowSize / 2) != 0)
            return QStringLiteral("压缩区的重置间隔有误（%1）").arg(resetInterval);
        const quint64 blocksPerReset = resetInterval / (windowSize / 2) * windowsPerReset;
        if (blocksPerReset == 0 || blocksPerReset > std::numeric_limits<quint32>::max())
            return QStringLiteral("压缩区每次重置的块数有误（%1）").arg(blocksPerReset);
        const quint64 blockCount = le32(table.constData() + 4);
        const quint64 tableOffset = le32(table.constData() + 12);
        const quint64 uncompressed = le64(table.constData() + 16);
        const quint64 compressed = le64(table.constData() + 24);
        const quint64 blockLength = le64(table.constData() + 32);
        if (blockLength != kLzxFrame)
            return QStringLiteral("压缩区的块长度有误（%1）").arg(blockLength);
        if (uncompressed > std::numeric_limits<quint32>::max() || compressed > std::numeric_limits<quint32>::max() ||
            compressed > cn->length || blockCount == 0 || tableOffset > rt->length ||
            blockCount > (rt->length - tableOffset) / 8 ||
            blockCount < (uncompressed + blockLength - 1) / blockLength || compressedEnd_ > uncompressed)
            return QStringLiteral("压缩区的重置表与内容不符");
        quint64 previous = 0;
        for (quint64 b = 0; b <= blockCount; ++b) {
            const quint64 at = b < blockCount ? le64(table.constData() + tableOffset + b * 8) : compressed;
            if (at < previous || at > compressed || (b > 0 && at - previous > blockLength + kMaxDecompressSlack))
                return QStringLiteral("压缩区的块位置有误（第%1块）").arg(b);
            previous = at;
        }
        return QString();
    }

    QFile& file_;
    qint64 size_;
    quint64 dataOffset_ = 0;
    qint64 chunkLength_ = 0;
    qint64 chunkCount_ = 0;
    QByteArray directory_; // the chunks below are views into it
    QList<QByteArray> chunks_;
    QHash<QByteArray, Unit> units_;      // by lower-case name, as chmlib looks them up
    QHash<qint64, QList<Entry>> listed_; // each listing's entries, names as stored
    QList<bool> reached_;                // listings the chain or the index leads to
    quint64 compressedEnd_ = 0;
};

} // namespace

QString ChmStructure::problem(const QString& path)
{
    return read(path, nullptr);
}

QString ChmStructure::read(const QString& path, QList<Entry>* entries)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件");
    Checker checker(file);
    QString why = checker.run();
    if (why.isEmpty() && entries)
        *entries = checker.entries();
    return why;
}

QString ChmStructure::damagedMessage(const QString& path)
{
    return QStringLiteral("chm文件已损坏：") + QDir::toNativeSeparators(path);
}

QString ChmStructure::unreadableMessage(const QString& path, const QString& entry)
{
    return damagedMessage(path) + QStringLiteral("（无法读出其中的 ") + entry + QStringLiteral("）");
}

bool ChmStructure::isHelpFile(const QString& path)
{
    return path.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive);
}

} // namespace ebooks
