/*
 * Loads, adds and updates novels, keeping the book_novel row and the bookcase entry together in
 * one transaction. Adding also creates the novel's folder and an empty List.htm before the commit,
 * so a file error can still undo the rows. Updating goes through Sql, while adding uses the
 * connection directly.
 */
#include "library/novelstore.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "library/novelfolder.h"
#include "library/sql.h"

#include <QDir>

namespace library {

namespace {

// Optional fields left empty are stored as Null, not as empty text.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool NovelStore::load(const QString& novelId, core::NovelRecord& record)
{
    return core::LoadNovelRecord(ctx_, novelId, record);
}

bool NovelStore::add(core::NovelRecord& record, const QString& categoryName, QString* code)
{
    const QString lb = categoryName.isEmpty() ? QString() : core::GetTypeCode(ctx_, categoryName);
    // The code and the new NovelID are handed out before anything is stored, so both are set even
    // when the add fails later.
    if (code)
        *code = lb;
    record.NovelID = core::NewNovelID(ctx_);
    const QString folder = NovelFolder::folder(ctx_, record.NovelID);
    if (folder.isEmpty())
        return false;
    if (!ctx_.DBConnection.beginTransaction())
        return false;
    bool ok = core::InsertNovel(ctx_, record, lb) && core::AddToBookcase(ctx_, lb, record);
    bool madeFolder = false;
    if (ok) {
        // Asked before EnsureFolder, because afterwards the folder exists either way. The clean-up
        // below may remove only a folder this call made.
        madeFolder = !QDir(folder).exists();
        QString error;
        ok = core::EnsureFolder(folder, &error) &&
             core::WriteTextFile(QString(), folder + QStringLiteral("/List.htm"), &error);
        if (!ok)
            ctx_.message(error, core::MessageIcon::Exclamation);
    }
    // The commit comes last; if it fails, control falls through to the same clean-up as for a
    // failed step.
    if (ok && ctx_.DBConnection.commit())
        return true;
    ctx_.DBConnection.rollback();
    if (madeFolder)
        QDir(folder).removeRecursively();
    return false;
}

bool NovelStore::update(const core::NovelRecord& r)
{
    Sql sql(ctx_);
    if (!sql.begin())
        return false;
    const core::SqlStatus st = sql.exec(
        QStringLiteral("update book_novel set NovelName=?, ListUrl=?, bIsEnd=?, Author=?, ListStart=?, "
                       "ListEnd=?, VolumeStart=?, VolumeEnd=?, ContentStart=?, ContentEnd=?, NeedDelStr=?, "
                       "Brief=?, BookImg=? where NovelID=?"),
        {r.NovelName, r.ListUrl, r.bIsEnd ? QStringLiteral("1") : QStringLiteral("0"), orNull(r.Author),
         orNull(r.ListStart), orNull(r.ListEnd), orNull(r.VolumeStart), orNull(r.VolumeEnd), orNull(r.ContentStart),
         orNull(r.ContentEnd), orNull(r.NeedDelStr), orNull(r.Brief), orNull(r.BookImg), r.NovelID});
    // A novel deleted while its dialog was open is not brought back as a bookcase entry.
    if (st && st.changes == 0)
        ctx_.message(QStringLiteral("该小说已经不存在，无法保存"), core::MessageIcon::Exclamation);
    // Zero changed rows means the novel is gone: the bookcase step is skipped and the transaction
    // rolled back.
    if (st && st.changes > 0 && core::AddToBookcase(ctx_, QString(), r))
        return sql.commit();
    sql.rollback();
    return false;
}

} // namespace library
