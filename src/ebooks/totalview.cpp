/*
 * Builds one HTML table of the stored novels, grouped by category, and saves it as a page. Build
 * first loads the chapter counts and the category list from the database, then walks the novels in
 * display order and appends a row to the section their category code points at, so a single pass
 * fills the whole table. Write calls Build, stores the text through WriteTextFile and empties the
 * status panel after a successful save. Each row also reads the size of the novel's folder from
 * disk.
 */
#include "ebooks/totalview.h"

#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"

#include <QHash>
#include <QList>

#include <filesystem>

namespace ebooks {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Names come from novel sites and the user: shown as text, never as markup.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The colspan of 7 matches the seven headings below, and the row lambda in Build writes seven
// cells in the same order. A change of columns has to touch all three.
QString sectionHead(const QString& name)
{
    static const QString heading =
        QStringLiteral("<tr><td align=center>序号</td><td align=center>小说名称</td><td align=center>作者</td><td "
                       "align=center>章数</td>") +
        QStringLiteral("<td align=center>连载状态</td><td align=center>字数</td>") +
        QStringLiteral("<td align=center>文件夹大小</td></tr>");
    return QStringLiteral("<TR><td bgcolor=#F6F6F6 align=center colspan=7>") + escaped(name) +
           QStringLiteral("</td></TR>") + kCrLf + heading + kCrLf;
}

struct Counts
{
    qint64 chapters = 0;
    qint64 words = 0;
};

} // namespace

TotalView::TotalView(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                     std::function<void()> yield)
    : ctx_(ctx), status_(std::move(status)), yield_(std::move(yield))
{
}

QString TotalView::FormatCount(qint64 n)
{
    // Negative numbers leave here too, so the loop below never has to step around a minus sign.
    if (n <= 1000)
        return QString::number(n);
    QString digits = QString::number(n);
    // Works from the right, so an inserted comma never shifts a position still to come. For
    // 1234567 (7 digits) commas go in at 4 and then at 1; the next position, -2, ends the loop.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// Uses error codes instead of exceptions throughout, so an entry that cannot be read costs its own
// bytes and not the whole page.
qint64 TotalView::FolderSize(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(folder.toStdString());
    if (!fs::is_directory(root, ec))
        return -1;
    qint64 total = 0;
    // A failure to open or advance ends the walk and keeps the sum reached so far. Linked folders
    // are not entered, because the option to follow them is not set.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, which the loop condition tests: one unreadable file must not end the
        // walk.
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError)
                total += qint64(size);
        }
    }
    return total;
}

QString TotalView::Build()
{
    auto status = [this](const QString& text) {
        if (status_)
            status_(text);
    };
    auto yield = [this] {
        if (yield_)
            yield_();
    };

    // Chapter counts and word sums of every novel in one pass instead of two queries per novel.
    QHash<QString, Counts> counts;
    core::Recordset rs;
    if (core::OpenRecordset(rs,
                            QStringLiteral("SELECT NovelID, count(*), sum(WordNums) FROM book_novelcontent "
                                           "GROUP BY NovelID"),
                            ctx_.DBConnection)) {
        for (; !rs.atEnd(); rs.MoveNext())
            counts.insert(rs.field(0).toString(), {rs.field(1).toLongLong(), rs.field(2).toLongLong()});
    }

    struct Category
    {
        QString code, name;
        QString text;
    };
    QList<Category> categories;
    // Category code to index in categories. An index stays valid while the list grows; a pointer
    // to an element would not.
    QHash<QString, qsizetype> slotOfCode;
    if (core::OpenRecordset(rs, QStringLiteral("SELECT DM, MC FROM dic_noveltype ORDER BY DM"), ctx_.DBConnection)) {
        for (; !rs.atEnd(); rs.MoveNext()) {
            slotOfCode.insert(rs.field(0).toString(), categories.size());
            categories.append({rs.field(0).toString(), rs.field(1).toString(), QString()});
        }
    }
    // One running row number per category plus a last one for the novels without a category: with
    // 3 categories, slots 0 to 2 are theirs and slot 3 is the extra one.
    QList<int> numbers(categories.size() + 1, 0);
    QString unclassified;
    const QString chmUrl = QStringLiteral("file://") + ctx_.ProgramFolder + QStringLiteral("/chm/");

    auto row = [&](int n, const QString& id, const QString& name, const QString& author, bool ended) {
        // The grouped query has no record for a novel without chapters; value() then returns a
        // default Counts, and the row shows 0 chapters and 0 words.
        const Counts c = counts.value(id);
        // An id that names no folder (a damaged library) is shown without one.
        const qint64 size = FolderSize(core::NovelFolderPath(ctx_, id));
        return QStringLiteral("<TR><td align=center>") + QString::number(n) + QStringLiteral("</td><td><a href=\"") +
               chmUrl + id + QStringLiteral("/List.htm\">") + escaped(name) +
               QStringLiteral("</a></td><td align=center>") + escaped(author) + QStringLiteral("</td>") + kCrLf +
               QStringLiteral("<td  align=center>") + QString::number(c.chapters) + QStringLiteral("</td>") +
               (ended ? QStringLiteral("<td  align=center>已全本</td>") : QStringLiteral("<td  align=center>连载中</td>")) +
               QStringLiteral("<td  align=right>") + FormatCount(c.words) + QStringLiteral("</td>") +
               QStringLiteral("<td  align=right>") + (size < 0 ? QStringLiteral("不存在") : FormatCount(size)) +
               QStringLiteral("</td>") + QStringLiteral("</tr>") + kCrLf;
    };

    // The heads are written before any novel is read, so a category without novels still appears
    // in the table.
    for (Category& c : categories) {
        yield();
        status(QStringLiteral("正在统计分类“") + c.name + QStringLiteral("”中的小说，请稍候..."));
        c.text = sectionHead(c.name);
    }

    if (core::OpenRecordset(rs,
                            QStringLiteral("SELECT NovelID, NovelName, Author, bIsEnd, LB FROM book_novel "
                                           "ORDER BY Displayorder"),
                            ctx_.DBConnection)) {
        for (; !rs.atEnd(); rs.MoveNext()) {
            const QString id = rs.field(0).toString();
            const QString lb = rs.field(4).isNull() ? QString() : rs.field(4).toString();
            const auto slot = slotOfCode.constFind(lb);
            const bool ended = rs.field(3).toString() == QLatin1String("1");
            // A null or empty code counts as no category, even if the category table held an entry
            // with an empty code.
            if (slot != slotOfCode.constEnd() && !lb.isEmpty()) {
                categories[*slot].text +=
                    row(++numbers[*slot], id, rs.field(1).toString(), rs.field(2).toString(), ended);
            } else {
                // Novels without a category, or whose category no longer exists.
                yield();
                status(QStringLiteral("正在统计未分类的小说，请稍候..."));
                // The head is made with the first such novel; without one the text stays empty and
                // the section does not appear.
                if (unclassified.isEmpty())
                    unclassified = sectionHead(QStringLiteral("未分类"));
                unclassified += row(++numbers.last(), id, rs.field(1).toString(), rs.field(2).toString(), ended);
            }
        }
    }

    QString page = QStringLiteral("<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                  "<title>小说总览</title><style type=\"text/css\"><!--body{font-size: 10.5pt; "
                                  "line-height: 17pt;Font-FAMILY: 宋体}TD{ FONT-SIZE: 9pt; font-family: "
                                  "宋体}.title1{  font-size: 22pt; font-weight: bold}--></style><body bgcolor=") +
                   escaped(ctx_.settings.BgColor) +
                   QStringLiteral("><br><div align=center><p align=center><span class=title1>小说总览</span><br><br>"
                                  "<table id=t_body align=center border=1 width=90%   cellpadding=3  "
                                  "borderColor=#333333 style='border-collapse: collapse;word-break:break-all;'>");
    for (const Category& c : categories)
        page += c.text;
    page += unclassified;
    page += QStringLiteral("</TABLE></CENTER><BR><br></body></html>");
    return page;
}

QString TotalView::Write()
{
    const QString page = Build();
    // The name is appended without a separator, so theDir has to end with one.
    const QString path = ctx_.theDir + QStringLiteral("totalview.htm");
    QString why;
    if (!core::WriteTextFile(page, path, &why)) {
        ctx_.message(QStringLiteral("无法写入") + path + QStringLiteral("：") + why);
        return QString();
    }
    if (status_)
        status_(QString());
    return path;
}

} // namespace ebooks
