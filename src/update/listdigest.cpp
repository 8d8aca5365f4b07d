#include "update/listdigest.h"

#include "core/library/ownschema.h"
#include "core/storage/database.h"
#include "core/storage/dbaccess.h"
#include "core/storage/recordset.h"

#include <QDataStream>
#include <QIODevice>

#include <sqlite3.h>

#include <cstring>

namespace update {

namespace {

// The form of the bytes and of the reading they stand for: a program that reads lists otherwise takes a digest of an
// earlier one for none.
constexpr quint32 kForm = 0x4c44'0002;

quint64 mum(quint64 a, quint64 b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return quint64(r) ^ quint64(r >> 64);
}

quint64 read64(const unsigned char* p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Sixteen bytes a step, each step mixed into the last: a few megabytes of a long list in a millisecond or two.
quint64 hashBytes(const void* data, qsizetype size, quint64 seed)
{
    constexpr quint64 p0 = 0xa0761d6478bd642full, p1 = 0xe7037ed1a0b428dbull, p2 = 0x8ebc6af09c88c6e3ull;
    const auto* s = static_cast<const unsigned char*>(data);
    quint64 h = seed ^ p0 ^ quint64(size);
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16)
        h = mum(read64(s + i) ^ p1, read64(s + i + 8) ^ h);
    unsigned char rest[16] = {};
    if (size > i) // an empty text may have no storage at all
        std::memcpy(rest, s + i, size_t(size - i));
    h = mum(read64(rest) ^ p1, read64(rest + 8) ^ h);
    return mum(h ^ p2, quint64(size) ^ p0);
}

} // namespace

quint64 ListDigest::hash(QStringView text)
{
    return hashBytes(text.data(), text.size() * qsizetype(sizeof(char16_t)), 0);
}

quint64 ListDigest::keyOf(const QList<QStringView>& texts)
{
    quint64 h = kForm;
    for (const QStringView t : texts)
        h = hashBytes(t.data(), t.size() * qsizetype(sizeof(char16_t)), h);
    return h;
}

QByteArray ListDigest::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kForm << qint64(textLength) << textHash << qint64(links) << qint64(stored) << storedHash
        << qint64(lastPosition) << state << key << qint64(dropped.size());
    for (const qsizetype d : dropped)
        out << qint64(d);
    return bytes;
}

std::optional<ListDigest> ListDigest::fromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 form = 0;
    qint64 textLength = 0, links = 0, stored = 0, lastPosition = 0, dropped = 0;
    ListDigest d;
    in >> form;
    if (form != kForm)
        return std::nullopt;
    in >> textLength >> d.textHash >> links >> stored >> d.storedHash >> lastPosition >> d.state >> d.key >> dropped;
    if (in.status() != QDataStream::Ok || textLength <= 0 || links <= 0 || stored <= 0 || stored > links ||
        lastPosition <= 0 || lastPosition > textLength || d.state == 0 || dropped != links - stored)
        return std::nullopt;
    d.textLength = textLength;
    d.links = links;
    d.stored = stored;
    d.lastPosition = lastPosition;
    d.dropped.reserve(dropped);
    for (qint64 i = 0; i < dropped; ++i) {
        qint64 at = -1;
        in >> at;
        // Ascending, inside the head, and not its last link (which is one of the stored).
        if (in.status() != QDataStream::Ok || at < (d.dropped.isEmpty() ? 0 : d.dropped.constLast() + 1) ||
            at >= links - 1)
            return std::nullopt;
        d.dropped.append(at);
    }
    if (!in.atEnd())
        return std::nullopt;
    return d;
}

const char* ListDigests::table()
{
    return "book_listdigest";
}

void ListDigests::keep(core::Database& db, const QString& novelId, const QByteArray& before, const QByteArray& bytes)
{
    if (bytes == before)
        return;
    if (bytes.isEmpty()) {
        core::ExecuteSQL(db, QStringLiteral("delete from book_listdigest where NovelID=?"), {novelId});
        return;
    }
    // One statement when the table is there, as after the first update of any novel.
    if (!core::ownschema::Made(db, QString::fromLatin1(table())) &&
        !core::ExecuteSQL(db, QString::fromLatin1(core::ownschema::kListDigestTable)))
        return;
    core::ExecuteSQL(db, QStringLiteral("insert or replace into book_listdigest(NovelID,Digest) values(?,?)"),
                     {novelId, bytes});
}

QByteArray ListDigests::read(core::Database& db, const QString& novelId)
{
    // Read where the table may be missing (no update kept one yet): a statement that cannot be made is no digest.
    core::SqlStatus status;
    sqlite3_stmt* stmt =
        db.prepare(QStringLiteral("select Digest from book_listdigest where NovelID=?"), {novelId}, status);
    if (!stmt)
        return QByteArray();
    QByteArray bytes;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    db.release(stmt);
    return bytes;
}

} // namespace update
