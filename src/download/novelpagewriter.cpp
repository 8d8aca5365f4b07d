#include "download/novelpagewriter.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/novelrecord.h"
#include "core/programcontext.h"
#include "core/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"

#include <QDir>
#include <QFileInfo>

namespace download {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Text from pages inside generated markup: the characters that would change the page's structure.
QString escapeMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

NovelPageWriter::NovelPageWriter(core::ProgramContext& ctx, ChapterPageWriter& pages) : ctx_(ctx), pages_(pages) {}

QString NovelPageWriter::listRows(const QVector<ChapterEntry>& chapters, int perLine, bool volumeLinks)
{
    const int L = perLine;
    const QString width = QString::number(100 / L);
    const QString emptyCell = QStringLiteral("<TD width=") + width + QStringLiteral("%>&nbsp;</TD>");
    QString out;
    out.reserve(chapters.size() * 96);
    auto heading = [&](const QString& name, int number) {
        out += QStringLiteral("<TR><td bgcolor=#F6F6F6 align=center colspan=") + QString::number(L) + QLatin1Char('>') +
               escapeMarkup(name);
        if (volumeLinks)
            out += QStringLiteral("  [ <a href=vol") + QString::number(number) + QStringLiteral(".htm>分卷阅读</a> ]");
        out += QStringLiteral("</td></TR>") + kCrLf;
    };

    QString previous;
    int volumeNumber = 0;
    qint64 column = 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        QString volume = chapters[i].volume.trimmed();
        if (volume.isEmpty())
            volume = previous; // chapters without a volume stay in the group they follow
        if (i == 0 && volume.isEmpty()) {
            volumeNumber = 1;
            heading(QStringLiteral("正文"), volumeNumber);
        }
        if (volume != previous && !volume.isEmpty()) {
            ++volumeNumber;
            if (i != 0 && column % L != 0) {
                for (qint64 k = column % L; k < L; ++k)
                    out += emptyCell;
                out += QStringLiteral("</TR>") + kCrLf;
            }
            if (i != 0)
                column = 0;
            heading(volume, volumeNumber);
        }
        previous = volume;

        if (column % L == 0)
            out += QStringLiteral("<TR>");
        out += QStringLiteral("<TD width=") + width + QStringLiteral("% align=left>&nbsp;<A href=\"") +
               QString::number(chapters[i].id) + QStringLiteral(".htm\">") +
               core::PlainTextToHtml(chapters[i].title.trimmed()) + QStringLiteral("</A></CENTER></TD>");
        if (column % L == L - 1)
            out += QStringLiteral("</TR>") + kCrLf;
        ++column;
    }
    return out;
}

QString NovelPageWriter::listPage(const QString& listTemplate, const QString& rows, const QString& novelId,
                                  const QString& name, const QString& author, const QString& brief,
                                  QString& bookImg) const
{
    QString page = listTemplate;
    page.replace(QStringLiteral("[[Content]]"), rows);
    page.replace(QStringLiteral("[[theDir]]"), ctx_.theDir);
    page.replace(QStringLiteral("[[BookName]]"), core::PlainTextToHtml(name));
    page.replace(QStringLiteral("[[author]]"), escapeMarkup(author));
    page.replace(QStringLiteral("[[brief]]"),
                 brief.isEmpty() ? QString() : core::PlainTextToHtml(QStringLiteral("内容简介：") + kCrLf + brief));
    // A cover in the novel's own folder is named by its bare file name, so the folder can move.
    const QString ownFolder = ctx_.theDir + QStringLiteral("chm/") + novelId + QLatin1Char('/');
    const qsizetype at = bookImg.indexOf(ownFolder);
    if (at >= 0)
        bookImg = bookImg.mid(at + ownFolder.size());
    // A local picture that is not there would show as a broken one: the page goes without it.
    const bool shown = !bookImg.isEmpty() && (bookImg.contains(QStringLiteral("://")) ||
                                              QFileInfo(QDir(ownFolder).absoluteFilePath(bookImg)).isFile());
    page.replace(QStringLiteral("[[BookImg]]"), !shown ? QString()
                                                       : QStringLiteral("<img src=\"") + escapeMarkup(bookImg) +
                                                             QStringLiteral("\" height=125 width=100>"));
    return page;
}

bool NovelPageWriter::WriteListPage(core::NovelRecord& novel)
{
    const QString folder = pages_.novelFolder(novel.NovelID);
    if (folder.isEmpty())
        return false;
    core::Recordset rs;
    if (!core::OpenRecordset(rs,
                             QStringLiteral("select id,title,Volume from book_novelcontent where novelid=? "
                                            "order by displayorder, id"),
                             ctx_.DBConnection, {novel.NovelID}))
        return false; // the old contents page stays rather than one without chapters
    QVector<ChapterEntry> chapters;
    chapters.reserve(rs.RecordCount());
    for (; !rs.atEnd(); rs.MoveNext())
        chapters.push_back({core::FieldInt(rs.field(0)), core::FieldText(rs.field(1)), core::FieldText(rs.field(2))});

    bool numeric = false;
    int perLine = ctx_.settings.ListPerLineNums.trimmed().toInt(&numeric);
    if (!numeric || perLine < 1)
        perLine = 2;
    perLine = std::min(perLine, 10);
    const QString rows = listRows(chapters, perLine, ctx_.settings.bIsVolumeSet == QStringLiteral("1"));
    const QString page = listPage(PageTemplates::listTemplate(ctx_), rows, novel.NovelID, novel.NovelName, novel.Author,
                                  novel.Brief, novel.BookImg);
    return pages_.writePage(core::ResolveFileNameCase(folder + QStringLiteral("/List.htm")), page);
}

bool NovelPageWriter::WriteVolumePage(const QString& text, const QString& volumeName, const QString& NovelID,
                                      int volumeNumber, bool isLast)
{
    const QString folder = pages_.novelFolder(NovelID);
    if (folder.isEmpty())
        return false;
    return pages_.writePage(folder + QStringLiteral("/vol%1.htm").arg(volumeNumber),
                            volumePage(text, volumeName, volumeNumber, isLast));
}

QString NovelPageWriter::volumePage(const QString& text, const QString& volumeName, int volumeNumber, bool isLast) const
{
    QString page = PageTemplates::chapterTemplate(ctx_);
    page.replace(QStringLiteral("[[title]]"), QStringLiteral("分卷阅读") + QString::number(volumeNumber) +
                                                  QLatin1Char('-') + escapeMarkup(volumeName));
    page.replace(QStringLiteral("[[Content]]"), text);
    page.replace(QStringLiteral("Prior.htm"),
                 volumeNumber <= 1 ? QStringLiteral("List.htm") : QStringLiteral("vol%1.htm").arg(volumeNumber - 1));
    page.replace(QStringLiteral("Next.htm"),
                 isLast ? QStringLiteral("List.htm") : QStringLiteral("vol%1.htm").arg(volumeNumber + 1));
    return page;
}

bool NovelPageWriter::WriteFullTextPage(const QString& text, const QString& NovelID)
{
    const QString folder = pages_.novelFolder(NovelID);
    if (folder.isEmpty())
        return false;
    QString page = PageTemplates::chapterTemplate(ctx_);
    page.replace(QStringLiteral("[[title]]"), QStringLiteral("全文阅读"));
    page.replace(QStringLiteral("[[Content]]"), text);
    return pages_.writePage(folder + QStringLiteral("/all.htm"), page);
}

} // namespace download
