#include "ebooks/textbookmaker.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/htmlcleanup.h"
#include "core/libraryfile.h"
#include "core/messagesink.h"
#include "core/novelqueries.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/bookcase.h"

#include <QDir>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace ebooks {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kMainVolume = QStringLiteral("正文");

struct ChapterRow
{
    qint64 id;
    QString title;
    QString volume;
};

// The novel's chapters in display order, only the unread ones when the settings say so.
bool readChapters(core::ProgramContext& ctx, const QString& NovelID, QList<ChapterRow>& out)
{
    QString sql = QStringLiteral("select id,Title,Volume from book_novelcontent where novelid=?");
    if (ctx.settings.bIsNotReadChm == QLatin1String("1"))
        sql += QStringLiteral(" and bIsRead='0'");
    sql += QStringLiteral(" order by displayorder");
    core::Recordset rs;
    if (!core::OpenRecordset(rs, sql, ctx.DBConnection, {NovelID}))
        return false;
    for (; !rs.atEnd(); rs.MoveNext())
        out.append({core::FieldInt(rs.field(0)), core::FieldText(rs.field(1)), core::FieldText(rs.field(2))});
    return true;
}

// The failure text of a write: the file and the system's reason.
QString writeFailure(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件：") + path + (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
}

QString shortenBreaks(QString text)
{
    const QString pair = kCrLf + kCrLf;
    for (int pass = 0; pass < 3; ++pass)
        text.replace(pair, kCrLf);
    return text;
}
} // namespace

TextBookMaker::TextBookMaker(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                             std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested))
{}

QString TextBookMaker::OutputFolder() const
{
    QString folder = ctx_.settings.NovelChmPath;
    folder.replace('\\', '/');
    if (folder.isEmpty())
        folder = ctx_.theDir + QStringLiteral("chm");
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString TextBookMaker::ChapterNumber(int n)
{
    return n < 1000 ? QString::number(n).rightJustified(3, '0') : QString::number(n);
}

QString TextBookMaker::readPage(const QString& NovelID, qint64 id) const
{
    const QString path = ctx_.theDir + QStringLiteral("chm/") + NovelID + '/' + QString::number(id) + ".htm";
    return core::IsUnicodeFile(path) ? core::ReadTextFileUnicode(path) : core::ReadTextFile(path);
}

QString TextBookMaker::ChapterText(const QString& NovelID, qint64 id) const
{
    const QString page = readPage(NovelID, id);
    if (page.isEmpty())
        return QString();
    // The page's navigation bars lose their links and would leave lines of bare "|" separators.
    // One per thread: the exports make pages plain on several threads at once.
    thread_local const QRegularExpression separators(
        QStringLiteral("(^|\\r\\n)[ \\t\\x{A0}\\x{3000}]*\\|[ \\t\\x{A0}\\x{3000}|]*(?=\\r\\n|$)"));
    return core::StripPageNoise(page).remove(separators);
}

QList<QString> TextBookMaker::ChapterTexts(const QString& NovelID, const QList<qint64>& ids) const
{
    QList<QString> texts(ids.size());
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < ids.size(); i = next++)
            texts[i] = ChapterText(NovelID, ids[i]);
    };
    const int threads = int(qMin<qsizetype>(ids.size(), qMax(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return texts;
}

QString TextBookMaker::ChapterBody(const QString& NovelID, qint64 id) const
{
    return core::GetBetween(readPage(NovelID, id), QStringLiteral("<!--BookContent Start-->"),
                            QStringLiteral("<!--BookContent End-->"));
}

QString TextBookMaker::normalize(const QString& text) const
{
    return core::NormalizeText(text, ctx_.settings.charset);
}

bool TextBookMaker::wellFormed(const QString& NovelID) const
{
    // The pages are read by a path the id makes.
    if (core::IsWellFormedNovelID(NovelID))
        return true;
    ctx_.message(core::MalformedNovelIdMessage(NovelID), core::MessageIcon::Exclamation);
    return false;
}

bool TextBookMaker::stop()
{
    ctx_.yieldEvents();
    return stopRequested_ && stopRequested_();
}

TextBookMaker::Result TextBookMaker::MakeTextBook(const QString& NovelID, Mode mode, const QString& categoryCode,
                                                  const QString& folder)
{
    Result result;
    if (!wellFormed(NovelID))
        return result;
    QList<ChapterRow> chapters;
    if (!readChapters(ctx_, NovelID, chapters))
        return result;
    if (chapters.isEmpty()) {
        ctx_.message(ctx_.settings.bIsNotReadChm == QLatin1String("1")
                         ? QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节")
                         : QStringLiteral("没有章节"));
        return result;
    }
    core::Recordset novel;
    if (!core::OpenRecordset(novel, QStringLiteral("select NovelName,Author from book_novel where NovelID=?"),
                             ctx_.DBConnection, {NovelID}))
        return result;
    const QString name = core::FieldText(novel.field(0));
    const QString author = core::FieldText(novel.field(1));
    QDir().mkpath(ctx_.theDir + QStringLiteral("chm/") + NovelID);

    const bool perChapter = mode == Mode::Chapters;
    QString chapterFolder = folder;
    if (perChapter && !chapterFolder.endsWith('/'))
        chapterFolder += '/';
    QString body;
    QString volume;
    int n = 0;
    // The pages are made plain a batch ahead on every core; the chapters are still taken one by one, in order.
    constexpr qsizetype kBatch = 64;
    QList<QString> batch;
    qsizetype batchStart = 0;
    for (const ChapterRow& row : chapters) {
        if (stopRequested_ && stopRequested_()) {
            result.stopped = true;
            return result;
        }
        if (status_)
            status_(QStringLiteral("正在转换的章节:") + row.title + QStringLiteral("，总转换进度：") +
                    QString::number(double(n) / chapters.size() * 100, 'f', 2) + '%');
        if (n - batchStart >= batch.size()) {
            batchStart = n;
            QList<qint64> ids;
            for (qsizetype i = n; i < qMin(chapters.size(), n + kBatch); ++i)
                ids << chapters[i].id;
            batch = ChapterTexts(NovelID, ids);
        }
        const QString text = std::exchange(batch[n - batchStart], QString());
        ++n;
        if (perChapter) {
            // Titles come from pages: the file name stays inside the chosen folder.
            const QString file = chapterFolder + ChapterNumber(n) + '_' + core::SafeFileName(row.title) + ".txt";
            QString why;
            if (!core::WriteTextFile(normalize(text), file, core::charset::Unencodable::Question, &why)) {
                ctx_.message(writeFailure(file, why), core::MessageIcon::Exclamation);
                return result;
            }
            ++result.files;
        } else {
            if (!row.volume.isEmpty() && row.volume != kMainVolume && row.volume != volume)
                body += kCrLf + row.volume + kCrLf;
            body += text;
            volume = row.volume;
        }
        if (stop()) {
            result.stopped = true;
            return result;
        }
    }
    if (perChapter) {
        result.done = true;
        return result;
    }
    QString text = name + kCrLf;
    if (!author.isEmpty())
        text += QStringLiteral("作者：") + author + kCrLf;
    text += normalize(shortenBreaks(body));
    if (mode == Mode::Document)
        text = QStringLiteral("<body>") + QString(text).replace(kCrLf, QStringLiteral("<br>"));
    result.text = text;
    if (mode == Mode::TextOnly) {
        result.done = true;
        return result;
    }
    // The name goes into the file name: keep it inside the output folder.
    result.file = OutputFolder() + core::SafeFileName(name) + (mode == Mode::Document ? ".doc" : ".txt");
    QString error;
    // The document is HTML: characters GBK lacks stay readable as entities there.
    const auto unencodable =
        mode == Mode::Document ? core::charset::Unencodable::NumericEntity : core::charset::Unencodable::Question;
    if (!core::WriteTextFile(text, result.file, unencodable, &error)) {
        ctx_.message(writeFailure(result.file, error), core::MessageIcon::Exclamation);
        return result;
    }
    Bookcase(ctx_).AddEbookRow(name, categoryCode, author, result.file);
    result.done = true;
    return result;
}

TextBookMaker::Result TextBookMaker::MakeVolumeTexts(const QString& NovelID, const QString& folder)
{
    Result result;
    if (!wellFormed(NovelID))
        return result;
    QList<ChapterRow> chapters;
    if (!readChapters(ctx_, NovelID, chapters))
        return result;
    if (chapters.isEmpty()) {
        ctx_.message(QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节"));
        return result;
    }
    core::Recordset novel;
    if (!core::OpenRecordset(novel, QStringLiteral("select NovelName from book_novel where NovelID=?"),
                             ctx_.DBConnection, {NovelID}))
        return result;
    const QString safeName = core::SafeFileName(core::FieldText(novel.field(0)));
    QString target = folder;
    if (!target.endsWith('/'))
        target += '/';
    download::ChapterPageWriter pages(ctx_);
    download::NovelPageWriter pageWriter(ctx_, pages);

    // False (after saying what failed) when the page or the text file could not be written.
    auto writeGroup = [&](int number, const QString& volumeName, const QString& content, bool isLast) {
        if (!pageWriter.WriteVolumePage(content, volumeName, NovelID, number, isLast)) {
            ctx_.message(pages.error().isEmpty() ? writeFailure(pages.novelFolder(NovelID), QString()) : pages.error(),
                         core::MessageIcon::Exclamation);
            return false;
        }
        QString file = target + safeName + QStringLiteral("-分卷") + QString::number(number);
        if (!volumeName.isEmpty())
            file += '-' + core::SafeFileName(volumeName);
        file += QStringLiteral(".txt");
        QString why;
        if (!core::WriteTextFile(normalize(core::StripPageNoise(content)), file, core::charset::Unencodable::Question,
                                 &why)) {
            ctx_.message(writeFailure(file, why), core::MessageIcon::Exclamation);
            return false;
        }
        ++result.files;
        return true;
    };
    auto groupStatus = [&](int number, const QString& volumeName) {
        if (status_)
            status_(QStringLiteral("正在生成分卷") + QString::number(number) + '-' +
                    (volumeName.isEmpty() ? kMainVolume : volumeName) + QStringLiteral("，请稍候..."));
    };

    QString content;
    QString previous;
    int groups = 0;
    int taken = 0;
    for (const ChapterRow& row : chapters) {
        if (stop()) {
            result.stopped = true;
            return result;
        }
        const QString volumeName = row.volume.isEmpty() ? previous : row.volume;
        if (taken == 0)
            groupStatus(groups + 1, volumeName);
        if (volumeName != previous && taken > 0) {
            ++groups;
            if (!writeGroup(groups, previous, content, false))
                return result;
            groupStatus(groups + 1, volumeName);
            content.clear();
        }
        content += QStringLiteral("<div align=center><b>") + row.title.toHtmlEscaped() + QStringLiteral("</b></div>") +
                   ChapterBody(NovelID, row.id) + QStringLiteral("<br><br>") + kCrLf;
        previous = volumeName;
        ++taken;
    }
    if (!writeGroup(groups + 1, previous, content, true))
        return result;
    if (status_)
        status_(QStringLiteral("分卷txt文件完成"));
    result.done = true;
    return result;
}

} // namespace ebooks
