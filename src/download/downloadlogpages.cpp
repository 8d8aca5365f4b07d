/*
 * Turns chapter rows and recorded failures into one HTML table: a query picked by mode, a loop
 * that makes one table row per record, and a page template that takes the result. The page is
 * written to disk before it is shown, because the browser pane opens the file itself. All the menu
 * entries end up in this one method and share its output file.
 */
#include "download/downloadlogpages.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/programcontext.h"
#include "update/chapterfailures.h"
#include "update/services.h"

namespace download {

// WordNums tells the states apart: null is still waiting, 0 is failed, any other value is the
// length of a stored text. A mode other than Failed or Waiting is handled as Downloaded.
QString DownloadLogPages::ViewRecentDown(const QString& caption, const QDate& day, int count, int mode)
{
    view_.setStatusText(1, QStringLiteral("正在取日志内容，请稍候..."));
    // Lets the window paint the status text before the query and the file work hold the thread.
    ctx_.yieldEvents();

    const QString base = QStringLiteral("select a.id, a.NovelID, a.Title, a.Volume, a.bIsRead, a.DownDate, a.DownTime, "
                                        "b.NovelName from book_novelcontent a left join book_novel b on "
                                        "a.NovelID=b.NovelID where ");
    QString sql;
    QVariantList params;
    if (mode == Failed) {
        // Every failed chapter with the reason its last download failed: rows marked failed, rows still waiting
        // after a failure, and links that failed before they got a row (one by one a failure makes none).
        update::ChapterFailures::ensureTable(ctx_.DBConnection);
        // Both halves of the union must keep the same ten columns in the same order, since the
        // sort names columns 6 and 7 by position and the loop reads fields by index. The sort and
        // the limit apply to the combined result. A row whose WordNums is null and that has a
        // recorded failure shows up here and, if its date and time are set, among the waiting ones
        // too.
        sql = QStringLiteral(
            "select a.id, a.NovelID, a.Title, a.Volume, a.bIsRead, coalesce(f.FailDate, a.DownDate), "
            "coalesce(f.FailTime, a.DownTime), b.NovelName, f.Reason, a.ComeFrom from book_novelcontent a "
            "left join book_novel b on a.NovelID=b.NovelID left join book_failedchapter f on f.NovelID=a.NovelID "
            "and f.ComeFrom=a.ComeFrom where (a.DownDate is not null and a.DownTime is not null and a.WordNums=0) "
            "or (f.NovelID is not null and (a.WordNums=0 or a.WordNums is null)) "
            "union all select null, f.NovelID, f.Title, null, null, f.FailDate, f.FailTime, b.NovelName, "
            "f.Reason, f.ComeFrom from book_failedchapter f left join book_novel b on f.NovelID=b.NovelID where "
            "not exists (select 1 from book_novelcontent a where a.NovelID=f.NovelID and a.ComeFrom=f.ComeFrom) "
            "order by 6 desc, 7 desc limit 1000");
    } else if (mode == Waiting) {
        sql = base + QStringLiteral("a.DownDate is not null and a.DownTime is not null and a.WordNums is null "
                                    "order by a.id desc limit 1000");
    } else if (count != 0) {
        sql = base + QStringLiteral("a.DownDate is not null and a.DownTime is not null and (a.WordNums is not null and "
                                    "a.WordNums<>0) order by a.id desc limit ?");
        params << count;
    } else {
        // The day is compared as text, so it must have the yyyy-MM-dd form in which the download
        // run writes DownDate. This query has no limit: the whole day is listed.
        sql = base + QStringLiteral("a.DownDate=? and (a.WordNums is not null and a.WordNums<>0) order by a.id desc");
        params << day.toString(QStringLiteral("yyyy-MM-dd"));
    }

    QStringList rows;
    core::Recordset rs;
    // If the query cannot be opened, rows stays empty and the page is still built, with the
    // no-content row.
    if (core::OpenRecordset(rs, sql, ctx_.DBConnection, params)) {
        QString previous;
        bool shaded = true;
        for (bool first = true; !rs.atEnd(); rs.MoveNext(), first = false) {
            const QString novelId = core::FieldText(rs.field(1));
            // The shade flips whenever the novel differs from the row before, so neighbouring
            // chapters of one novel form a band: novels 7, 7, 9 give plain, plain, shaded. The
            // first flag makes the first row flip too, even when its novel id is empty and so
            // equals the initial value of previous.
            if (first || novelId != previous)
                shaded = !shaded;
            previous = novelId;
            // A link that failed before it got a row links to its address.
            const bool hasRow = !rs.field(0).isNull();
            // Fields 8 and 9, reason and address, exist only in the failed query; the other
            // queries end at field 7.
            const QString address = mode == Failed ? core::FieldText(rs.field(9)) : QString();
            // The web address is also HTML-escaped because it goes into a quoted href, where an &
            // between query parameters would otherwise stand bare.
            const QString file =
                hasRow ? QUrl::fromLocalFile(ctx_.ProgramFolder + QStringLiteral("/chm/") + novelId + QLatin1Char('/') +
                                             QString::number(core::FieldInt(rs.field(0))) + QStringLiteral(".htm"))
                             .toString(QUrl::FullyEncoded)
                       : QUrl(address).toString(QUrl::FullyEncoded).toHtmlEscaped();
            const bool read = core::FieldText(rs.field(4)) == QLatin1String("1");
            // Names and titles are stored text, so they are escaped; a title such as a<b would
            // otherwise be read as a tag.
            const QString label = QStringLiteral("《") + core::FieldText(rs.field(7)).toHtmlEscaped() +
                                  QStringLiteral("》") + core::FieldText(rs.field(3)).toHtmlEscaped() +
                                  QLatin1Char('-') + core::FieldText(rs.field(2)).toHtmlEscaped();
            QString row = shaded ? QStringLiteral("<tr bgcolor=#e0f3fe>") : QStringLiteral("<tr>");
            row += QStringLiteral("<td><a href=\"") + file + QStringLiteral("\">");
            if (mode == Failed) {
                // The state is why it failed.
                const QString reason = core::FieldText(rs.field(8));
                // A row marked failed can lack a failure record, as the left join allows; its
                // reason is then empty and the general failure text stands in.
                row += QStringLiteral("<font color=blue>") + label +
                       QStringLiteral("</a></td><td align=center><font color=red>") +
                       (reason.isEmpty() ? QStringLiteral("下载失败") : reason.toHtmlEscaped()) +
                       QStringLiteral("</font></td>");
            } else {
                row += read ? QStringLiteral("<font color=brown>") + label +
                                  QStringLiteral("</a></td><td align=center>已读</td>")
                            : QStringLiteral("<font color=blue>") + label +
                                  QStringLiteral("</a></td><td align=center><font color=blue></td>");
            }
            row += QStringLiteral("<td align=center>") + core::FieldText(rs.field(5)) +
                   QStringLiteral("</td><td align=center>") + core::FieldText(rs.field(6)) +
                   QStringLiteral("</td></tr>");
            rows << row;
        }
    }
    // The placeholder spans four columns because each normal row has four cells: chapter, state,
    // date and time.
    const QString content =
        rows.isEmpty() ? QStringLiteral("<tr><td align=center colspan=4>无内容</td></tr>") : rows.join(QString());

    QString page = core::ReadTextFile(core::paths::modelFolder() + QStringLiteral("/vbrecentdown.htm"));
    // The content is put in last, so a chapter title that happens to contain [[Title]] is left as
    // it is.
    page.replace(QStringLiteral("[[Title]]"), QStringLiteral("下载日志") + caption);
    page.replace(QStringLiteral("[[Content]]"), content);
    // A fixed name: each call overwrites the page of the call before, whichever log it showed.
    const QString path = ctx_.ProgramFolder + QStringLiteral("/recentdown.htm");
    // Nothing is shown unless the write succeeds; a failure gives a message and leaves the pane as
    // it was.
    if (core::WriteTextFile(page, path)) {
        if (navigate)
            navigate(QUrl::fromLocalFile(path));
        else
            view_.ShowHtml(page);
    } else {
        ctx_.message(QStringLiteral("无法写入文件：") + path, core::MessageIcon::Exclamation);
    }
    // Reached on success and failure alike, so the waiting text does not stay. The path is
    // returned even when the write failed and is no proof of a new page.
    view_.setStatusText(1, QString());
    return path;
}

} // namespace download
