/*
 * Finds rows whose WordNums is null although a whole page for them lies in the novel's folder, and
 * stores them from that page. The first pass only reads, collecting rows and page lengths into a
 * list; the second writes that list back in one transaction. The result is the list's size when
 * the transaction succeeds, otherwise 0.
 */
#include "download/waitingrows.h"

#include "core/html/chaptermarkup.h"
#include "core/html/markuptext.h"
#include "core/library/novelqueries.h"
#include "core/library/ownschema.h"
#include "core/programcontext.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>

namespace download {

namespace {

struct Found
{
    qint64 id = 0;
    QString novelId;
    QString address;
    qint64 length = 0;
    QDateTime written;
};

// The page's body is whole when both markers stand in it, in order; its length is what the body shows.
qint64 wholeLength(const QString& page)
{
    if (!core::MarkedBody(page))
        return 0;
    return core::ShownLength(page);
}

} // namespace

int StoreWaitingRowsWithPages(core::ProgramContext& ctx)
{
    QList<Found> found;
    {
        core::Recordset rs;
        // Through the index of waiting rows: a long library's stored rows are never read.
        if (!core::OpenRecordset(rs,
                           QStringLiteral("select ID, NovelID, ComeFrom from book_novelcontent where (WordNums=0 or "
                                          "WordNums is null) and WordNums is null"),
                           ctx.DBConnection))
            return 0;
        for (; !rs.atEnd(); rs.MoveNext()) {
            Found f;
            f.id = core::FieldInt(rs.field(0));
            f.novelId = core::FieldText(rs.field(1));
            f.address = core::FieldText(rs.field(2));
            const QString folder = core::NovelFolderPath(ctx, f.novelId);
            // Without a folder the path would become "/12.htm" for ID 12, a file at the root.
            if (folder.isEmpty() || f.id <= 0)
                continue;
            const QFileInfo page(folder + QLatin1Char('/') + QString::number(f.id) + QStringLiteral(".htm"));
            if (!page.isFile())
                continue; // the usual waiting row: no page yet
            f.length = wholeLength(core::ReadPageFile(page.filePath()));
            f.written = page.lastModified();
            // Length 0 means the marked body is missing or shows nothing; the row then goes on
            // waiting.
            if (f.length > 0)
                found.append(f);
        }
    }
    if (found.isEmpty())
        return 0;
    // Decides whether the delete below runs at all: if it failed there, the lambda would return
    // false and no row would count as stored.
    const bool failures = core::ownschema::Made(ctx.DBConnection, QStringLiteral("book_failedchapter"));
    const bool stored = core::InTransaction(ctx.DBConnection, [&] {
        for (const Found& f : std::as_const(found)) {
            // Each coalesce works on its own: with DownDate set and DownTime null, only the time
            // comes from the page. The repeated null test leaves alone a row that got its WordNums
            // since the first pass.
            if (!core::ExecuteSQL(ctx.DBConnection,
                            QStringLiteral("update book_novelcontent set DownDate=coalesce(DownDate,?), "
                                           "DownTime=coalesce(DownTime,?), WordNums=?, bIsRead=coalesce(bIsRead,'0') "
                                           "where ID=? and WordNums is null"),
                            {f.written.toString(QStringLiteral("yyyy-MM-dd")),
                             f.written.toString(QStringLiteral("HH:mm:ss")), f.length, f.id}))
                return false;
            if (failures && !f.address.isEmpty() &&
                !core::ExecuteSQL(ctx.DBConnection,
                            QStringLiteral("delete from book_failedchapter where NovelID=? and ComeFrom=?"),
                            {f.novelId, f.address}))
                return false;
        }
        return true;
    });
    return stored ? int(found.size()) : 0;
}

} // namespace download
