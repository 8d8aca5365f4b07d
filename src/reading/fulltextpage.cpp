#include "reading/fulltextpage.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "mainwindow/bookwindow.h"

#include <QRegularExpression>
#include <QUrl>

namespace reading {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString FullTextPage::textToHtml(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    html.replace(kCrLf, QStringLiteral("<br><br>"));
    return html;
}

QString FullTextPage::pageText(const QString& page)
{
    QString body = page;
    const QString start = QStringLiteral("<!--BookContent Start-->");
    const qsizetype s = page.indexOf(start);
    const qsizetype e = s < 0 ? -1 : page.indexOf(QStringLiteral("<!--BookContent End-->"), s);
    if (e > s) {
        body = page.mid(s + start.size(), e - s - start.size());
    } else {
        static const QRegularExpression bodyTag(QStringLiteral("<body[^>]*>([\\s\\S]*)</body>"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = bodyTag.match(page);
        if (m.hasMatch())
            body = m.captured(1);
    }
    static const QRegularExpression hidden(QStringLiteral("<(script|style)[^>]*>[\\s\\S]*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>|</p\\s*>|</div\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression manyBreaks(QStringLiteral("\n(\\s*\n)+"));
    body.remove(hidden);
    body.replace(lineEnds, QStringLiteral(" "));
    body.replace(breaks, QStringLiteral("\n"));
    body.remove(tags);
    QString decoded;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        decoded += body.mid(last, m.capturedStart() - last);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        const char32_t character = code;
        decoded += ok && code > 0 && code <= 0x10FFFF ? core::charset::codePointText(character) : m.captured(0);
        last = m.capturedEnd();
    }
    decoded += body.mid(last);
    decoded.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    decoded.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    decoded.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    decoded.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    decoded.replace(manyBreaks, QStringLiteral("\n"));
    QStringList lines = decoded.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed().isEmpty() ? QString() : line;
    lines.removeAll(QString());
    return lines.join(kCrLf);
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
        return true;
    }
    download::ChapterPageWriter pages(ctx);
    QStringList parts;
    for (; !rows.atEnd(); rows.MoveNext()) {
        const qint64 id = rows.field(0).toLongLong();
        parts << rows.text(QStringLiteral("Title")) + kCrLf +
                     pageText(core::ReadPageFile(pages.chapterFilePath(novelId, id)));
        ctx.yieldEvents();
    }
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
    bool make =
        !core::FileExists(path) || ctx.messageSink->ask(QStringLiteral("全文阅读文件已存在，是否按最新的重新生成？"));
    if (make) {
        // Another build owns the build state: its pages are left alone.
        if (window.bIsMakeBook)
            return;
        window.bIsMakeBook = true;
        QString text;
        const bool ok = makeText ? makeText(novelId, text) : novelText(ctx, novelId, text);
        window.bIsMakeBook = false;
        if (!ok)
            return;
        download::NovelPageWriter writer(ctx, pages);
        if (!writer.WriteFullTextPage(textToHtml(text), novelId)) {
            ctx.message(QStringLiteral("全文阅读文件写入失败：") + pages.error(), core::MessageIcon::Exclamation);
            return;
        }
    }
    QUrl url = QUrl::fromLocalFile(core::ResolveFileNameCase(folder + QStringLiteral("/all.htm")));
    url.setQuery(QStringLiteral("op=read"));
    emit window.navigate(url);
}

} // namespace reading
