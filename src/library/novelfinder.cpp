/*
 * Searches the novel table by parts of name and address and turns hits into an HTML page on disk.
 * find() returns plain records; writePage() joins one pageRow() per record, puts them where the
 * template has its [[Content]] mark and returns the address of the written file. A failed query
 * gives an empty list, the same as no hit.
 */
#include "library/novelfinder.h"

#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "library/sql.h"

namespace library {

namespace {

// Used when the shipped template is missing, so that the hits are still shown.
const char16_t* const kFallbackPage =
    u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>查找结果</title>"
    u"</head><body><table border=1 cellspacing=0 cellpadding=4 width=\"100%\"><tr><th>小说名称<th>分类<th>作者"
    u"<th>完成</tr>[[Content]]</table></body></html>";

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QList<FoundNovel> NovelFinder::find(const QString& namePart, const QString& urlPart)
{
    // The left join keeps novels whose LB matches no category. "where 1=1" lets each condition
    // below be appended with " and"; with both parts blank every novel is returned.
    QString sql = QStringLiteral("select a.NovelID, a.NovelName, a.Author, a.bIsEnd, b.MC as LBTitle from book_novel a "
                                 "left join dic_noveltype b on a.LB=b.DM where 1=1");
    QVariantList params;
    if (!namePart.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.NovelName like ?");
        params << QStringLiteral("%") + namePart.trimmed() + QStringLiteral("%");
    }
    if (!urlPart.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.ListUrl like ?");
        params << QStringLiteral("%") + urlPart.trimmed() + QStringLiteral("%");
    }
    sql += QStringLiteral(" order by b.DM, a.Displayorder");
    QList<FoundNovel> list;
    core::Recordset rs;
    if (!Sql(ctx_).query(rs, sql, params))
        return list;
    for (; !rs.atEnd(); rs.MoveNext())
        list.append({rs.text(QStringLiteral("NovelID")), rs.text(QStringLiteral("NovelName")),
                     rs.text(QStringLiteral("LBTitle")), rs.text(QStringLiteral("Author")),
                     rs.text(QStringLiteral("bIsEnd")) == QStringLiteral("1")});
    return list;
}

QString NovelFinder::pageRow(const FoundNovel& n) const
{
    return QStringLiteral("<tr><td><a href=\"file://") + escaped(ctx_.theDir) + QStringLiteral("chm/") +
           escaped(n.novelId) + QStringLiteral("/List.htm\"><font color=blue>") + escaped(n.name) +
           QStringLiteral("</a><td align=center>") + escaped(n.category) + QStringLiteral("</td><td align=center>") +
           escaped(n.author) + QStringLiteral("</td><td align=center>") +
           (n.finished ? QStringLiteral("是") : QStringLiteral("否")) + QStringLiteral("</td></tr>");
}

QString NovelFinder::writePage(const QList<FoundNovel>& novels)
{
    QString rows;
    for (const FoundNovel& n : novels)
        rows += pageRow(n);
    QString page = core::ReadTextFile(core::paths::modelFolder() + QStringLiteral("/vbbooklist.htm"));
    // A template without the mark is replaced too, since the rows would have nowhere to go.
    if (!page.contains(QStringLiteral("[[Content]]")))
        page = QString::fromUtf16(kFallbackPage);
    page.replace(QStringLiteral("[[Content]]"), rows);
    const QString path = ctx_.theDir + QStringLiteral("booklist.htm");
    QString error;
    if (!core::WriteTextFile(page, path, &error)) {
        // The user is told here, so the caller only has to stop on the empty result.
        ctx_.message(error, core::MessageIcon::Exclamation);
        return QString();
    }
    return QStringLiteral("file://") + path;
}

} // namespace library
