#include "mainwindow/chapterrows.h"

#include "core/storage/dbaccess.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <sqlite3.h>

namespace mainwindow {

namespace {
const QString kChapterPrefix = QStringLiteral("章节");

// "YYYY-MM-DD" and "HH:MM" from what the row holds; an empty value stays empty.
QString listDate(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    QDate d = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(stored.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

QString listTime(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    QTime t = QTime::fromString(stored, QStringLiteral("H:m:s"));
    if (!t.isValid())
        t = QTime::fromString(stored, QStringLiteral("H:m"));
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : stored;
}

QString fields()
{
    return QString::fromLatin1(ChapterRows::kFields);
}
} // namespace

ChapterRows::ChapterRows(core::ProgramContext& ctx, const QString& novelId) : ctx_(ctx), novelId_(novelId) {}

bool ChapterRows::readCounts()
{
    // Both counts come from an index alone (the unread one from the index of unread rows), and the newest id from
    // the end of the table: nothing here grows with the rows' length. A row still waiting for its text (no read
    // mark yet) is not unread, as the tree counts.
    core::Recordset rs;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select (select count(*) from book_novelcontent where novelid=?), "
                                            "(select count(*) from book_novelcontent where novelid=? and "
                                            "bisRead<>'1' and bIsRead is not '1'), "
                                            "(select max(id) from book_novelcontent)"),
                             ctx_.DBConnection, {novelId_, novelId_}) ||
        rs.atEnd())
        return false;
    total_ = int(core::FieldInt(rs.field(0)));
    unread_ = int(core::FieldInt(rs.field(1)));
    newest_ = core::FieldInt(rs.field(2));
    return true;
}

QSet<qint64> ChapterRows::unreadIds() const
{
    QSet<qint64> ids;
    core::Recordset rs;
    if (core::OpenRecordset(rs,
                            QStringLiteral("select id from book_novelcontent where novelid=? and bIsRead is not '1'"),
                            ctx_.DBConnection, {novelId_}))
        for (const auto& r : rs.rows())
            ids.insert(r[0].toLongLong());
    return ids;
}

ListRow ChapterRows::rowOf(const std::vector<QVariant>& r)
{
    ListRow row;
    row.key = kChapterPrefix + QString::number(r[0].toLongLong());
    const bool read = core::FieldText(r[1]) == QLatin1String("1");
    // A row without a read mark still waits for its text (or failed to get it): it is no unread chapter, as the
    // counts have it, and is drawn as one waiting.
    const bool waiting = r[1].isNull();
    row.picture = read ? QStringLiteral("Read") : waiting ? QStringLiteral("Wait") : QStringLiteral("NotRead");
    row.bold = !read && !waiting;
    const qint64 length = core::FieldInt(r[7]);
    row.cells = {core::FieldText(r[2]),
                 listDate(core::FieldText(r[3])) + QLatin1Char(' ') + listTime(core::FieldText(r[4])),
                 core::FieldText(r[5]), core::FieldText(r[6]), length ? QString::number(length) : QString()};
    return row;
}

RowSource ChapterRows::source() const
{
    core::ProgramContext* ctx = &ctx_;
    const QString novelId = novelId_;
    const qint64 newest = newest_;
    RowSource s;
    // The order is total (id breaks ties of display order) and served by the index on (NovelID, displayorder),
    // whose entries end in the id: a block of the last rows skips the others inside the index.
    s.rowsAt = [ctx, novelId, newest](int first, int count) {
        std::vector<ListRow> rows;
        core::Recordset rs;
        if (!core::OpenRecordset(rs,
                                 QStringLiteral("select %1 from book_novelcontent where novelid=? and id<=? "
                                                "order by displayorder, id limit ? offset ?")
                                     .arg(fields()),
                                 ctx->DBConnection, {novelId, newest, count, first}))
            return rows;
        rows.reserve(rs.rows().size());
        for (const auto& r : rs.rows())
            rows.push_back(rowOf(r));
        return rows;
    };
    s.ids = [ctx, novelId, newest](std::vector<qint64>& ids) {
        core::Database& db = ctx->DBConnection;
        core::SqlStatus status;
        sqlite3_stmt* stmt = db.prepare(QStringLiteral("select id from book_novelcontent where novelid=? and id<=? "
                                                       "order by displayorder, id"),
                                        {novelId, newest}, status);
        if (!stmt) {
            db.report(status, core::MessageIcon::None);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(stmt, 0));
        if (rc != SQLITE_DONE) {
            db.fail(status, rc, stmt);
            db.report(status, core::MessageIcon::None);
        }
        db.release(stmt);
        return rc == SQLITE_DONE;
    };
    s.rowsOf = [ctx](const std::vector<qint64>& ids) {
        // One statement for a block of ids: the same text every time, so it is prepared once.
        constexpr int kIds = BookListModel::kBlock;
        static const QString sql = [] {
            QString q = QStringLiteral("select %1 from book_novelcontent where id in (?").arg(fields());
            for (int i = 1; i < kIds; ++i)
                q += QStringLiteral(",?");
            return q + QLatin1Char(')');
        }();
        std::vector<ListRow> rows(ids.size());
        for (size_t from = 0; from < ids.size(); from += kIds) {
            const size_t to = qMin(ids.size(), from + kIds);
            QVariantList params;
            QHash<qint64, size_t> at;
            for (size_t i = from; i < to; ++i) {
                params << ids[i];
                at.insert(ids[i], i);
            }
            while (params.size() < kIds)
                params << 0; // no chapter has id 0
            core::Recordset rs;
            if (!core::OpenRecordset(rs, sql, ctx->DBConnection, params))
                break;
            for (const auto& r : rs.rows())
                if (const auto i = at.constFind(r[0].toLongLong()); i != at.constEnd())
                    rows[*i] = rowOf(r);
        }
        return rows;
    };
    return s;
}

} // namespace mainwindow
