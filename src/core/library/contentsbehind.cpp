#include "core/library/contentsbehind.h"

#include "core/storage/contentsbehindnotes.h"
#include "core/storage/dbaccess.h"
#include "core/library/ownschema.h"

namespace core {

bool ContentsBehind::hasTable(Database& db)
{
    return ownschema::Made(db, QStringLiteral("book_contentsbehind"));
}

bool ContentsBehind::mark(Database& db, const QString& novelId)
{
    if (novelId.isEmpty())
        return false;
    // Made the first time it is needed, in a new library as in an older one. A mark that stands gets a new
    // generation, so a contents page made from rows read before it does not clear it.
    return ExecuteSQL(db, QString::fromLatin1(ownschema::kContentsBehindTable)) &&
           ExecuteSQL(db,
                      QStringLiteral("insert into book_contentsbehind(NovelID,Generation) values(?,1) "
                                     "on conflict(NovelID) do update set Generation=Generation+1"),
                      {novelId});
}

qint64 ContentsBehind::generation(Database& db, const QString& novelId)
{
    if (novelId.isEmpty() || !hasTable(db))
        return 0;
    Recordset rs;
    if (!OpenRecordset(rs, QStringLiteral("select Generation from book_contentsbehind where NovelID=?"), db,
                       {novelId}) ||
        rs.atEnd())
        return 0;
    return FieldInt(rs.field(0));
}

namespace {
// A note beside the command's own work: its failure (the disk the page could not go to is full) is no second word
// to the user, and the mark it would clear or explain stays for the next start.
void note(Database& db, const QString& sql, const QVariantList& params)
{
    MessageSink* sink = db.messageSink();
    db.setMessageSink(nullptr);
    ExecuteSQL(db, sql, params);
    db.setMessageSink(sink);
}
} // namespace

void ContentsBehind::caughtUp(Database& db, const QString& novelId, qint64 generation)
{
    if (generation <= 0)
        return;
    note(db, QStringLiteral("delete from book_contentsbehind where NovelID=? and Generation=?"), {novelId, generation});
}

void ContentsBehind::writeFailed(Database& db, const QString& novelId, const QString& why)
{
    if (novelId.isEmpty() || why.isEmpty() || !hasTable(db))
        return;
    note(db, QStringLiteral("update book_contentsbehind set Reason=? where NovelID=?"), {why, novelId});
}

bool ContentsBehind::isBehind(Database& db, const QString& novelId, QString* why)
{
    if (novelId.isEmpty() || !hasTable(db))
        return false;
    Recordset rs;
    if (!OpenRecordset(rs, QStringLiteral("select Reason from book_contentsbehind where NovelID=?"), db, {novelId}) ||
        rs.atEnd())
        return false;
    if (why)
        *why = FieldText(rs.field(0));
    return true;
}

ContentsBehind::State ContentsBehind::stateOf(Database& db, const ContentsBehindNotes& notes, const QString& novelId)
{
    State state;
    Recordset rs;
    if (novelId.isEmpty() || !hasTable(db) ||
        !OpenRecordset(rs, QStringLiteral("select Generation, Reason from book_contentsbehind where NovelID=?"), db,
                       {novelId}) ||
        rs.atEnd())
        return state;
    const qint64 generation = FieldInt(rs.field(0));
    const ContentsBehindNotes::Note note = notes.of(novelId);
    // Written since the mark was made; the delete that would have said so found no room.
    if (note.written >= generation)
        return state;
    state.behind = true;
    state.why = note.failure.isEmpty() ? FieldText(rs.field(1)) : note.failure;
    // Cut short: the mark is one an earlier run left (without a record of the start, a window never opened, any mark
    // is taken for one), and that run did not close the library as the program closes it. A run that ended cleanly
    // wrote its pages or failed to; why, when the full disk kept the library from storing it, is not known.
    state.interrupted = state.why.isEmpty() && (note.atStart < 0 || note.atStart == generation) &&
                        !note.earlierRunEndedCleanly;
    return state;
}

void ContentsBehind::takeStartMarks(Database& db, ContentsBehindNotes& notes)
{
    QHash<QString, qint64> marks;
    Recordset rs;
    if (hasTable(db) &&
        OpenRecordset(rs, QStringLiteral("select NovelID, Generation from book_contentsbehind"), db))
        for (; !rs.atEnd(); rs.MoveNext())
            marks.insert(FieldText(rs.field(0)), FieldInt(rs.field(1)));
    notes.takeStartMarks(marks);
}

QStringList ContentsBehind::novels(Database& db)
{
    QStringList out;
    Recordset rs;
    if (!hasTable(db) ||
        !OpenRecordset(rs, QStringLiteral("select NovelID from book_contentsbehind order by NovelID"), db))
        return out;
    for (; !rs.atEnd(); rs.MoveNext())
        out << FieldText(rs.field(0));
    return out;
}

void ContentsBehind::forget(Database& db, const QString& novelId)
{
    if (novelId.isEmpty() || !hasTable(db))
        return;
    ExecuteSQL(db, QStringLiteral("delete from book_contentsbehind where NovelID=?"), {novelId});
}

} // namespace core
