/*
 * Runs the bookcase's SQL on the context's connection, with values from the caller bound as
 * parameters rather than put into the statement text. The book lists share one select and one row
 * reader, so the columns named in the select and those read must change together. Changes to
 * several books run one statement per book, with no transaction around them here, so some may
 * succeed while others fail.
 */
#include "ebooks/bookcase.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"

namespace ebooks {

namespace {
// The left join keeps books without a matching category. The alias tells the category's MC from
// the book's own MC, and clauses appended to this text must begin with a space.
const QString kListSql = QStringLiteral("Select a.*,b.MC as LBTitle from pri_mynovel a left join dic_noveltype b on "
                                        " a.LB=b.DM");

// LIKE with our own escape, so that only "%" and "_" of the user's text act as wildcards.
QString likeEscape(const QString& text)
{
    QString out = text;
    // The user's backslash is doubled so that it stands for itself: "a\" becomes "a\\". Left
    // single, it would escape the "%" that FindBooks puts after the text.
    out.replace('\\', QStringLiteral("\\\\"));
    return out;
}
} // namespace

QList<Category> Bookcase::Categories()
{
    QList<Category> out;
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select * from dic_noveltype order by dm"), ctx_.DBConnection))
        return out;
    // The code is taken by position, so it has to stay the table's first column.
    for (; !rs.atEnd(); rs.MoveNext())
        out.append({core::FieldText(rs.field(0)), core::FieldText(rs.field("MC"))});
    return out;
}

// An empty list alone does not tell a failed query from one without rows; only `ok` does.
QList<BookRow> Bookcase::rows(const QString& sql, const QVariantList& params, bool* ok)
{
    QList<BookRow> out;
    core::Recordset rs;
    const bool opened = core::OpenRecordset(rs, sql, ctx_.DBConnection, params);
    if (ok)
        *ok = opened;
    for (; opened && !rs.atEnd(); rs.MoveNext()) {
        BookRow row;
        row.id = core::FieldInt(rs.field("id"));
        row.MC = core::FieldText(rs.field("MC"));
        row.ZZ = core::FieldText(rs.field("ZZ"));
        row.LBTitle = core::FieldText(rs.field("LBTitle"));
        row.WJLJ = core::FieldText(rs.field("WJLJ"));
        out.append(row);
    }
    return out;
}

QList<BookRow> Bookcase::ListBooks(const QString& code, bool* ok)
{
    if (code.isEmpty())
        return rows(kListSql + QStringLiteral(" order by a.id"), {}, ok);
    return rows(kListSql + QStringLiteral(" where a.lb=? order by a.id"), {code}, ok);
}

QList<BookRow> Bookcase::FindBooks(const QString& code, const QString& text)
{
    // The condition that is always true lets each filter below start with "and". Parameters must
    // be added in the order of their question marks: code first, then title.
    QString sql = kListSql + QStringLiteral(" where 1=1 ");
    QVariantList params;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" and b.DM=?");
        params << code;
    }
    sql += QStringLiteral(" and a.MC like ? escape '\\'");
    // Text that is empty after trimming gives "%%", which matches every title that is not NULL.
    params << QStringLiteral("%") + likeEscape(text.trimmed()) + QStringLiteral("%");
    return rows(sql, params, nullptr);
}

// A failed query also gives false, as a free path does.
bool Bookcase::PathTaken(const QString& path, qint64 exceptId)
{
    core::Recordset rs;
    return core::OpenRecordset(rs, QStringLiteral("select id from pri_mynovel where WJLJ=? and id<>?"),
                               ctx_.DBConnection, {path, exceptId}) &&
           !rs.atEnd();
}

QString Bookcase::CategoryCode(const QString& name)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select DM from dic_noveltype where MC=?"), ctx_.DBConnection,
                             {name}) ||
        rs.atEnd())
        return QString();
    return core::FieldText(rs.field(0));
}

QList<qint64> Bookcase::MoveBooksToCategory(const QList<qint64>& ids, const QString& code)
{
    QList<qint64> moved;
    for (qint64 id : ids) {
        if (core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("update Pri_MyNovel set LB=? where id=?"), {code, id}))
            moved.append(id);
    }
    return moved;
}

bool Bookcase::SetPath(qint64 id, const QString& path)
{
    return bool(
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("Update pri_mynovel set WJLJ=? where ID=?"), {path, id}));
}

void Bookcase::DeleteBooks(const QList<qint64>& ids, const QStringList& paths, bool deleteFiles)
{
    for (int i = 0; i < ids.size(); ++i) {
        // The lists run in parallel by position. With three ids and two paths, the third book
        // loses only its row.
        if (deleteFiles && i < paths.size() && !paths.at(i).isEmpty())
            core::DeleteFileIfExists(core::ResolveFileNameCase(paths.at(i)));
        core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("delete from pri_mynovel where id=?"), {ids.at(i)});
    }
}

bool Bookcase::AddEbookRow(const QString& name, const QString& code, const QString& author, const QString& file)
{
    core::Recordset rs;
    if (!core::OpenRecordset(rs, QStringLiteral("select id from pri_mynovel where WJLJ=?"), ctx_.DBConnection, {file}))
        return false;
    // The row already there stays as it is; the name, category and author passed in are not
    // written to it.
    if (!rs.atEnd())
        return true;
    return bool(core::ExecuteSQL(ctx_.DBConnection,
                                 QStringLiteral("insert into pri_mynovel(MC,LB,ZZ,WJLJ) values(?,?,?,?)"),
                                 {name, code.isEmpty() ? QVariant() : QVariant(code), author, file}));
}

QList<int> Bookcase::MissingFiles(const QStringList& paths)
{
    QList<int> out;
    for (int i = 0; i < paths.size(); ++i) {
        // The position is kept, not the path, so the caller can find the matching book: if only
        // the second of three files is missing, the result is {1}.
        if (!core::FileExists(core::ResolveFileNameCase(paths.at(i))))
            out.append(i);
    }
    return out;
}

} // namespace ebooks
