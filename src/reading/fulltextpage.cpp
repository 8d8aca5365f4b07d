/*
 * Joins a novel's chapters into one page, all.htm in the novel's folder, and sends the window to
 * it. ShowFullText asks the user, gets plain text from novelText or a supplied maker, and passes
 * it through textToHtml to the page writer. novelText in turn reduces each stored page with
 * pageText. The text travels with CR LF line ends, and bIsMakeBook is held while it is gathered.
 */
#include "reading/fulltextpage.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/html/htmlcleanup.h"
#include "core/programcontext.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/storedchaptertext.h"
#include "mainwindow/bookwindow.h"

#include <QUrl>

namespace reading {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString FullTextPage::textToHtml(const QString& text)
{
    // Escaping has to come first, or the tags and &nbsp; added below would be escaped too. "a
    // <b>", a line break and "c" come out as a&nbsp;&lt;b&gt;<br><br>c.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    html.replace(kCrLf, QStringLiteral("<br><br>"));
    return html;
}

QString FullTextPage::pageText(const QString& page, const download::StoredChapterText& chapterText)
{
    // The chapter's text alone, never the words of the template around it, as a browser shows it.
    const QString body = chapterText.text(page);
    // Only a null body falls back to the whole page; a body that was found but is empty stays
    // empty, so no template words slip in.
    QString shown = core::HtmlToText(body.isNull() ? page : body);
    shown.replace(QChar(0x00A0), QLatin1Char(' '));
    QStringList lines = shown.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Trimming is only a test here: blank lines are emptied and then removed, while the others
        // keep their indentation.
        if (line.trimmed().isEmpty())
            line.clear();
    }
    lines.removeAll(QString());
    return lines.join(kCrLf);
}

QString FullTextPage::pageText(const QString& page)
{
    return pageText(page, download::StoredChapterText(QStringList()));
}

bool FullTextPage::novelText(core::ProgramContext& ctx, const QString& novelId, QString& text)
{
    const bool unreadOnly = ctx.settings.bIsNotReadChm == QLatin1String("1");
    core::Recordset rows;
    QString sql = QStringLiteral("SELECT id, Title FROM book_novelcontent WHERE NovelID = ?");
    if (unreadOnly)
        sql += QStringLiteral(" AND (bisread IS NULL OR bisread <> '1')");
    sql += QStringLiteral(" ORDER BY displayorder");
    if (!core::OpenRecordset(rows, sql, ctx.DBConnection, {novelId}))
        return false;
    if (unreadOnly && rows.RecordCount() == 0) {
        ctx.message(QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节"),
                    core::MessageIcon::Information);
        text.clear();
        // Counts as success with empty text, so ShowFullText goes on; false is kept for a failed
        // query.
        return true;
    }
    download::ChapterPageWriter pages(ctx);
    const download::StoredChapterText chapterText(ctx);
    QStringList parts;
    for (; !rows.atEnd(); rows.MoveNext()) {
        const qint64 id = rows.field(0).toLongLong();
        parts << rows.text(QStringLiteral("Title")) + kCrLf +
                     pageText(core::ReadPageFile(pages.chapterFilePath(novelId, id)), chapterText);
        ctx.yieldEvents();
    }
    // Two line breaks part the chapters, which textToHtml turns into four <br> tags.
    text = parts.join(kCrLf + kCrLf);
    return true;
}

void FullTextPage::ShowFullText(mainwindow::BookWindow& window, const TextMaker& makeText)
{
    core::ProgramContext& ctx = window.ctx;
    if (!window.novelSelected() || window.list().count() == 0)
        return;
    if (!ctx.messageSink || !ctx.messageSink->ask(QStringLiteral("您是否确定进行全文阅读？")))
        return;
    const QString novelId = window.selectedNovelId();
    download::ChapterPageWriter pages(ctx);
    const QString folder = pages.novelFolder(novelId);
    if (folder.isEmpty())
        return;
    const QString path = core::ResolveFileNameCase(folder + QStringLiteral("/all.htm"));
    // The question is asked only when the file exists; answering no shows the present file as it
    // is.
    bool make =
        !core::FileExists(path) || ctx.messageSink->ask(QStringLiteral("全文阅读文件已存在，是否按最新的重新生成？"));
    if (make) {
        // Another build owns the build state: its pages are left alone.
        if (window.bIsMakeBook)
            return;
        window.bIsMakeBook = true;
        QString text;
        const bool ok = makeText ? makeText(novelId, text) : novelText(ctx, novelId, text);
        // Released before the result is checked, so a failed gathering does not leave other builds
        // blocked.
        window.bIsMakeBook = false;
        if (!ok)
            return;
        download::NovelPageWriter writer(ctx, pages);
        if (!writer.WriteFullTextPage(textToHtml(text), novelId)) {
            ctx.message(QStringLiteral("全文阅读文件写入失败：") + pages.error(), core::MessageIcon::Exclamation);
            return;
        }
    }
    // Resolved again because the file may not have existed when path was worked out.
    QUrl url = QUrl::fromLocalFile(core::ResolveFileNameCase(folder + QStringLiteral("/all.htm")));
    url.setQuery(QStringLiteral("op=read"));
    emit window.navigate(url);
}

} // namespace reading
