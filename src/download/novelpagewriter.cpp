#include "download/novelpagewriter.h"

#include "core/fileroutines.h"
#include "core/novelrecord.h"
#include "core/programcontext.h"
#include "core/runaside.h"
#include "core/task.h"
#include "core/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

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
    // Each piece is appended where it goes: a list of 50,000 rows makes no string per piece of a row.
    const QString cellStart = QStringLiteral("<TD width=") + width + QStringLiteral("% align=left>&nbsp;<A href=\"");
    QString out;
    out.reserve(chapters.size() * 96);
    auto heading = [&](const QString& name, int number) {
        out += QLatin1String("<TR><td bgcolor=#F6F6F6 align=center colspan=");
        out += QString::number(L);
        out += QLatin1Char('>');
        out += escapeMarkup(name);
        if (volumeLinks) {
            out += QLatin1String("  [ <a href=vol");
            out += QString::number(number);
            out += QStringLiteral(".htm>分卷阅读</a> ]");
        }
        out += QLatin1String("</td></TR>\r\n");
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
                out += QLatin1String("</TR>\r\n");
            }
            if (i != 0)
                column = 0;
            heading(volume, volumeNumber);
        }
        previous = std::move(volume);

        if (column % L == 0)
            out += QLatin1String("<TR>");
        out += cellStart;
        out += QString::number(chapters[i].id);
        out += QLatin1String(".htm\">");
        out += core::PlainTextToHtml(chapters[i].title.trimmed());
        out += QLatin1String("</A></CENTER></TD>");
        if (column % L == L - 1)
            out += QLatin1String("</TR>\r\n");
        ++column;
    }
    return out;
}

QString NovelPageWriter::listPage(const QString& listTemplate, const QString& rows, const QString& novelId,
                                  const QString& name, const QString& author, const QString& brief,
                                  QString& bookImg) const
{
    return listPageText(listTemplate, ctx_.theDir, rows, novelId, name, author, brief, bookImg);
}

QString NovelPageWriter::listPageText(const QString& listTemplate, const QString& theDir, const QString& rows,
                                      const QString& novelId, const QString& name, const QString& author,
                                      const QString& brief, QString& bookImg)
{
    // A cover in the novel's own folder is named by its bare file name, so the folder can move.
    const QString ownFolder = theDir + QStringLiteral("chm/") + novelId + QLatin1Char('/');
    const qsizetype at = bookImg.indexOf(ownFolder);
    if (at >= 0)
        bookImg = bookImg.mid(at + ownFolder.size());
    // A local picture that is not there would show as a broken one: the page goes without it.
    const bool shown = !bookImg.isEmpty() && (bookImg.contains(QStringLiteral("://")) ||
                                              QFileInfo(QDir(ownFolder).absoluteFilePath(bookImg)).isFile());
    const QString cover =
        !shown ? QString()
               : QStringLiteral("<img src=\"") + escapeMarkup(bookImg) + QStringLiteral("\" height=125 width=100>");
    // The placeholders in their fixed order, the rows first: what the rows put in is seen by the later ones.
    const auto fill = [&](QString& text) {
        text.replace(QStringLiteral("[[theDir]]"), theDir);
        text.replace(QStringLiteral("[[BookName]]"), core::PlainTextToHtml(name));
        text.replace(QStringLiteral("[[author]]"), escapeMarkup(author));
        text.replace(QStringLiteral("[[brief]]"),
                     brief.isEmpty() ? QString() : core::PlainTextToHtml(QStringLiteral("内容简介：") + kCrLf + brief));
        text.replace(QStringLiteral("[[BookImg]]"), cover);
    };
    // The later placeholders are filled in the template's pieces around the rows, and in the rows only when they
    // hold one: a long list is copied once, into the page, not once for each placeholder.
    QStringList pieces = listTemplate.split(QStringLiteral("[[Content]]"));
    for (QString& piece : pieces)
        fill(piece);
    QString filledRows;
    const bool rowsHavePlaceholder = pieces.size() > 1 && rows.contains(QLatin1String("[["));
    if (rowsHavePlaceholder) {
        filledRows = rows;
        fill(filledRows);
    }
    const QString& content = rowsHavePlaceholder ? filledRows : rows;
    qsizetype size = content.size() * (pieces.size() - 1);
    for (const QString& piece : std::as_const(pieces))
        size += piece.size();
    QString page;
    page.reserve(size);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            page += content;
        page += pieces[i];
    }
    return page;
}

namespace {

// The novel's chapters in display order; false when they could not be read.
bool readListChapters(core::Database& db, const QString& novelId, QVector<NovelPageWriter::ChapterEntry>& chapters)
{
    core::SqlStatus status;
    sqlite3_stmt* stmt = db.prepare(QStringLiteral("select id,title,Volume from book_novelcontent where novelid=? "
                                                   "order by displayorder, id"),
                                    {novelId}, status);
    if (!stmt)
        return false;
    const auto text = [stmt](int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column)) : QString();
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        chapters.push_back({sqlite3_column_int64(stmt, 0), text(1), text(2)});
    db.release(stmt);
    return rc == SQLITE_DONE;
}

} // namespace

NovelPageWriter::ListPageJob NovelPageWriter::listPageJob(core::NovelRecord& novel) const
{
    ListPageJob job;
    job.folder = pages_.novelFolder(novel.NovelID);
    job.novelId = novel.NovelID;
    job.listTemplate = PageTemplates::listTemplate(ctx_);
    job.theDir = ctx_.theDir;
    job.name = novel.NovelName;
    job.author = novel.Author;
    job.brief = novel.Brief;
    job.bookImg = novel.BookImg;
    bool numeric = false;
    job.perLine = ctx_.settings.ListPerLineNums.trimmed().toInt(&numeric);
    if (!numeric || job.perLine < 1)
        job.perLine = 2;
    job.perLine = std::min(job.perLine, 10);
    job.volumeLinks = ctx_.settings.bIsVolumeSet == QStringLiteral("1");
    return job;
}

bool NovelPageWriter::writeListPage(ListPageJob& job, core::Database& db)
{
    QVector<ChapterEntry> chapters;
    if (!readListChapters(db, job.novelId, chapters)) {
        job.error = QStringLiteral("无法读取章节记录：") + db.error();
        return false; // the old contents page stays rather than one without chapters
    }
    const QString page = listPageText(job.listTemplate, job.theDir, listRows(chapters, job.perLine, job.volumeLinks),
                                      job.novelId, job.name, job.author, job.brief, job.bookImg);
    return core::WritePageFile(page, core::ResolveFileNameCase(job.folder + QStringLiteral("/List.htm")),
                               core::PageForm::Gbk, &job.error);
}

bool NovelPageWriter::WriteListPage(core::NovelRecord& novel)
{
    ListPageJob job = listPageJob(novel);
    if (job.folder.isEmpty())
        return false;
    // A write beside the window thread that runs now ends first: the page goes from the rows as they are now.
    std::lock_guard<std::mutex> turn(ctx_.listPageTurn);
    const bool written = writeListPage(job, ctx_.DBConnection);
    novel.BookImg = job.bookImg;
    return written;
}

bool NovelPageWriter::WriteListPageAside(core::NovelRecord& novel)
{
    const QString databasePath = ctx_.DBConnection.path();
    // A library kept in memory (tests) has no second connection; outside a run nothing waits without the window; a
    // transaction still open holds rows a second connection would not see.
    sqlite3* own = ctx_.DBConnection.handle();
    if (!core::inTask() || databasePath.isEmpty() || databasePath == QLatin1String(":memory:") ||
        (own && sqlite3_get_autocommit(own) == 0))
        return WriteListPage(novel);
    ListPageJob job = listPageJob(novel);
    if (job.folder.isEmpty())
        return false;
    bool written = false;
    std::mutex& turn = ctx_.listPageTurn;
    core::runAside(
        [&job, &written, &turn, databasePath] {
            // The rows are read inside the turn: a command that changed them and writes the page meanwhile waits
            // for this write, and its own comes last.
            std::lock_guard<std::mutex> inTurn(turn);
            core::Database db;
            if (!db.open(databasePath)) {
                job.error = db.error();
                return;
            }
            written = writeListPage(job, db);
        },
        [this] { ctx_.yieldEvents(); });
    novel.BookImg = job.bookImg;
    return written;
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
