#include "ebooks/textbookmaker.h"

#include "core/data/datafiles.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "core/html/simplepage.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/tasks/orderedwork.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/storage/stagedfile.h"
#include "core/html/pagetitle.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/bookcase.h"
#include "ebooks/novelchm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>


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

// The chapters whose page is stored (a file with content); the others (a failed or waiting download, a workspace
// chapter never saved) have no text to export and go to leftOut by title. A volume name a left-out chapter carried
// goes to the next chapter taken when that one names none, so the volume still starts there.
QList<ChapterRow> withPages(const QString& folder, const QList<ChapterRow>& chapters, QStringList& leftOut)
{
    QList<ChapterRow> kept;
    kept.reserve(chapters.size());
    QString carried;
    for (const ChapterRow& c : chapters) {
        const QFileInfo page(folder + QString::number(c.id) + QStringLiteral(".htm"));
        if (!page.isFile() || page.size() == 0) {
            leftOut << c.title.trimmed();
            if (!c.volume.isEmpty())
                carried = c.volume;
            continue;
        }
        kept.append({c.id, c.title, c.volume.isEmpty() ? carried : c.volume});
        carried.clear();
    }
    return kept;
}

// What an export says of the chapters it left out, once it is done.
QString leftOutMessage(const QStringList& titles)
{
    return NovelChm::LeftOutMessage(titles, QStringLiteral("导出的文本未收入%1个章节"));
}

// The failure text of a write: the file and the system's reason.
QString writeFailure(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件：") + path + (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）"));
}

} // namespace

TextBookMaker::TextBookMaker(core::ProgramContext& ctx, std::function<void(const QString&)> status,
                             std::function<bool()> stopRequested)
    : ctx_(ctx), status_(std::move(status)), stopRequested_(std::move(stopRequested)), storedText_(ctx)
{
    storedText_.prepare();
}

QString TextBookMaker::OutputFolder() const
{
    QString folder = ctx_.ebookFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QString TextBookMaker::ChapterNumber(int n, int count)
{
    return QString::number(n).rightJustified(std::max<qsizetype>(3, QString::number(count).size()), '0');
}

QString TextBookMaker::readPage(const QString& NovelID, qint64 id) const
{
    // One open and one read: the export reads thousands of pages.
    QFile file(ctx_.theDir + QStringLiteral("chm/") + NovelID + '/' + QString::number(id) + ".htm");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    return core::DecodePage(file.readAll());
}

QString TextBookMaker::ChapterText(const QString& NovelID, qint64 id) const
{
    const QString page = readPage(NovelID, id);
    if (page.isEmpty())
        return QString();
    // The chapter's title and its text, never the words the template put around them (separators, navigation, a
    // footer of the user's style).
    if (const download::StoredChapterText::Span span = storedText_.find(page); span.found()) {
        // The title element stands before the text: only that part is read for it, and parsed where its head is
        // not one our templates write.
        const QString head = page.left(span.from);
        QString titleText;
        if (!core::SimplePageTitle(head, titleText)) {
            const QList<core::HtmlElement> titles = core::HtmlDocument(head).elementsByTagName("title");
            if (!titles.isEmpty())
                titleText = titles.first().textContent();
        }
        const QString title = core::TitleFromPage(titleText).trimmed();
        return (title.isEmpty() ? QString() : title + kCrLf) +
               core::StripPageNoise(page.mid(span.from, span.to - span.from));
    }
    // The page's navigation bars lose their links and would leave lines of bare "|" separators.
    return WithoutSeparatorLines(core::StripPageNoise(page));
}

QString TextBookMaker::WithoutSeparatorLines(const QString& text)
{
    const auto separatorsOnly = [](QStringView line) {
        bool bar = false;
        for (const QChar c : line) {
            if (c == u'|')
                bar = true;
            else if (c != u' ' && c != u'\t' && c != QChar(0xA0) && c != QChar(0x3000))
                return false;
        }
        return bar;
    };
    QString out;
    qsizetype copied = 0; // the text before this is in `out`, or is all there is to keep
    const auto lineEndFrom = [&text](qsizetype from) {
        for (qsizetype at = text.indexOf(u'\r', from); at >= 0; at = text.indexOf(u'\r', at + 1))
            if (at + 1 < text.size() && text[at + 1] == u'\n')
                return at;
        return qsizetype(-1);
    };
    for (qsizetype from = 0;;) {
        const qsizetype lineEnd = lineEndFrom(from);
        qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
        if (lineEnd < 0 && end > from && text[end - 1] == u'\n')
            --end; // the text's end, as a pattern's "$" takes it: before a last line feed
        if (separatorsOnly(QStringView(text).mid(from, end - from))) {
            if (copied == 0 && out.isNull())
                out.reserve(text.size());
            out.append(QStringView(text).mid(copied, qMax<qsizetype>(from - 2, 0) - copied));
            copied = end;
        }
        if (lineEnd < 0)
            break;
        from = lineEnd + 2;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QString TextBookMaker::ShortenBreaks(QStringView text)
{
    // Three passes of "\r\n\r\n" -> "\r\n", as one: a run of k breaks halves (rounded up) three times.
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i + 1 < n) {
        if (text[i] != u'\r' || text[i + 1] != u'\n') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype k = 0;
        while (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n') {
            ++k;
            i += 2;
        }
        out.append(text.mid(copied, start - copied));
        for (qsizetype kept = (k + 7) / 8; kept > 0; --kept)
            out.append(kCrLf);
        copied = i;
    }
    out.append(text.mid(copied));
    return out;
}

TextBookMaker::TextPiece TextBookMaker::SplitText(const QString& text)
{
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    qsizetype first = 0;
    while (first < text.size() && isBreak(text[first]))
        ++first;
    TextPiece piece;
    if (first == text.size()) {
        piece.head = text;
        return piece;
    }
    qsizetype last = text.size() - 1;
    while (isBreak(text[last]))
        --last;
    // The characters at first and last are no part of a break: no run crosses them.
    piece.anchored = true;
    piece.head = text.left(first);
    piece.middle = ShortenBreaks(QStringView(text).mid(first, last - first + 1));
    piece.tail = text.mid(last + 1);
    return piece;
}

void TextBookMaker::PieceJoin::add(const TextPiece& piece)
{
    pending_ += piece.head;
    if (!piece.anchored)
        return;
    finish();
    out_(piece.middle, true);
    pending_ = piece.tail;
}

void TextBookMaker::PieceJoin::finish()
{
    if (!pending_.isEmpty())
        out_(ShortenBreaks(pending_), false);
    pending_.clear();
}

struct TextBookMaker::MadeChapter
{
    QString text;   // the plain text (one file per chapter)
    TextPiece piece; // its piece of the whole novel, the middle normalised
    QByteArray bytes; // the middle encoded for the file (Text, Document); for Text in GBK, empty when GBK lacks some
    bool encoded = true;
    bool fitsGbk = true; // Text: GBK holds every character of the middle
};

namespace {
// What a plain-text file holds of a page's text: plain spaces for the pages' no-break spaces.
QString plainText(QString text)
{
    return text.replace(QChar(0xA0), QLatin1Char(' '));
}

// A plain-text file keeps every character: GBK when every one fits, else UTF-8 with its mark (never "?").
bool writePlainTextFile(const QString& text, const QString& path, QString* why)
{
    return core::datafiles::writeText(path, plainText(text), why);
}

// A part of the whole-novel file: a document is HTML, so the text's own "&", "<" and ">" are escaped, its breaks are
// HTML breaks, and characters GBK lacks stay readable as entities there; a text file takes plain spaces for the
// pages' no-break spaces, and *fits turns false (no bytes) when GBK lacks a character: the file is then UTF-8.
QByteArray encodePart(QString part, TextBookMaker::Mode mode, bool* ok, bool* fits)
{
    if (mode == TextBookMaker::Mode::Document)
        return core::charset::toGbk(part.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
                                        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
                                        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
                                        .replace(kCrLf, QStringLiteral("<br>")),
                                    core::charset::Unencodable::NumericEntity, ok);
    const QByteArray bytes = core::charset::toGbk(plainText(part), core::charset::Unencodable::Fail, fits);
    return *fits ? bytes : QByteArray();
}
// The whole-novel file in the making: written in pieces to a temporary file beside its name (the name made safe
// by the caller, inside the output folder), renamed into place by commit(); anything else leaves no file behind.
class OutputFile
{
public:
    explicit OutputFile(QString path) : path_(std::move(path)) {}
    ~OutputFile()
    {
        if (!staged_.isEmpty())
            core::DeleteFileIfExists(staged_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // What is written so far, GBK text until now, becomes UTF-8 with its mark: the rest of the text needs it.
    void toUtf8()
    {
        if (path_.isEmpty() || !error_.isEmpty() || staged_.isEmpty())
            return;
        QFile file(staged_);
        errno = 0;
        QByteArray gbk;
        if (file.open(QIODevice::ReadOnly))
            gbk = file.readAll();
        file.close();
        const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + core::charset::fromGbk(gbk).toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(utf8) != utf8.size() || !file.flush())
            error_ = errno ? core::WriteErrorText(errno, QFileInfo(path_).absolutePath()) : file.errorString();
    }
    bool started() const { return !staged_.isEmpty(); }
    void write(const QByteArray& bytes)
    {
        if (path_.isEmpty() || !error_.isEmpty())
            return;
        if (staged_.isEmpty()) {
            staged_ = core::StageFile(bytes, path_, &error_);
            return;
        }
        QFile file(staged_);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
            error_ = errno ? core::WriteErrorText(errno, QFileInfo(path_).absolutePath()) : file.errorString();
    }
    bool commit(QString* error)
    {
        if (staged_.isEmpty() && error_.isEmpty())
            write(QByteArray()); // an empty file is still a file
        if (!error_.isEmpty()) {
            *error = error_;
            return false;
        }
        const bool placed = core::CommitStagedFile(staged_, path_, error);
        staged_.clear();
        return placed;
    }

private:
    QString path_;
    QString staged_;
    QString error_;
};

// The file is written in pieces of about this size.
constexpr qsizetype kWriteAt = 1 << 20;

} // namespace

TextBookMaker::MadeChapter TextBookMaker::makeChapter(const QString& text, Mode mode) const
{
    MadeChapter made;
    if (mode == Mode::Chapters) {
        made.text = text;
        return made;
    }
    made.piece = SplitText(text);
    made.piece.middle = normalize(made.piece.middle);
    if (mode != Mode::TextOnly)
        made.bytes = encodePart(made.piece.middle, mode, &made.encoded, &made.fitsGbk);
    return made;
}

QString TextBookMaker::ChapterBody(const QString& NovelID, qint64 id) const
{
    const QString body = storedText_.text(readPage(NovelID, id));
    return body.isNull() ? QString() : body;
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
    QList<ChapterRow> rows;
    if (!readChapters(ctx_, NovelID, rows))
        return result;
    if (rows.isEmpty()) {
        ctx_.message(ctx_.settings.bIsNotReadChm == QLatin1String("1")
                         ? QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节")
                         : QStringLiteral("没有章节"));
        return result;
    }
    const QList<ChapterRow> chapters = withPages(novelFolder(NovelID), rows, result.leftOut);
    // An export tells which chapters it left out; the reader's whole text just goes without them.
    const bool tell = mode != Mode::TextOnly;
    if (chapters.isEmpty()) {
        if (tell)
            ctx_.message(QStringLiteral("无内容\n") + leftOutMessage(result.leftOut));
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
    // The whole novel, part by part: the file's bytes, or the text itself for TextOnly. The chapters' middles come
    // made (and encoded) from the workers; only the breaks where chapters meet are cut and encoded here.
    QString heading = name + kCrLf;
    if (!author.isEmpty())
        heading += QStringLiteral("作者：") + author + kCrLf;
    bool encoded = true;
    // A text file is GBK while GBK holds every character, and UTF-8 with its mark from the first one it lacks on:
    // what is written by then is turned into UTF-8 (lossless, it all fitted).
    bool utf8 = false;
    bool headingFits = true;
    QByteArray bytes = perChapter || mode == Mode::TextOnly
                           ? QByteArray()
                           : (mode == Mode::Document ? QByteArray("<body>") : QByteArray()) +
                                 encodePart(heading, mode, &encoded, &headingFits);
    if (!headingFits) {
        utf8 = true;
        bytes = QByteArray("\xEF\xBB\xBF") + plainText(heading).toUtf8();
    }
    // The file is written as the chapters come, beside its name, and put in place at the end.
    // The name goes into the file name: keep it inside the output folder.
    const QString wholeFile = perChapter || mode == Mode::TextOnly
                             ? QString()
                             : OutputFolder() + core::SafeFileName(name) + (mode == Mode::Document ? ".doc" : ".txt");
    OutputFile out(wholeFile);
    QString whole;
    const MadeChapter* current = nullptr;
    PieceJoin join([&](const QString& part, bool middle) {
        bool ok = true;
        if (mode == Mode::TextOnly) {
            whole += part;
        } else if (middle) {
            if (!utf8 && !current->fitsGbk) {
                utf8 = true;
                // The mark opens the file: in the part written already, or in the bytes still to come.
                bytes = (out.started() ? QByteArray() : QByteArray("\xEF\xBB\xBF")) +
                        core::charset::fromGbk(bytes).toUtf8();
                out.toUtf8();
            }
            bytes += utf8 && mode == Mode::Text ? plainText(current->piece.middle).toUtf8() : current->bytes;
            ok = current->encoded;
        } else {
            // Breaks alone: plain ASCII.
            bytes += (mode == Mode::Document ? QString(part).replace(kCrLf, QStringLiteral("<br>")) : part).toLatin1();
        }
        encoded = encoded && ok;
        if (bytes.size() >= kWriteAt) {
            out.write(bytes);
            bytes.clear();
        }
    });
    const auto addChapter = [&](const MadeChapter& made) {
        current = &made;
        join.add(made.piece);
    };
    QString volume;
    int n = 0;
    // The pages are made plain on every core, ahead of this loop, which takes the chapters one by one in order.
    core::OrderedWork<MadeChapter> work(chapters.size(), [&](qsizetype i) {
        return makeChapter(ChapterText(NovelID, chapters[i].id), mode);
    });
    for (const ChapterRow& row : chapters) {
        if (stopRequested_ && stopRequested_()) {
            result.stopped = true;
            return result;
        }
        if (status_)
            status_(QStringLiteral("正在转换的章节:") + row.title + QStringLiteral("，总转换进度：") +
                    QString::number(double(n) / chapters.size() * 100, 'f', 2) + '%');
        const MadeChapter made = work.take(n);
        ++n;
        if (perChapter) {
            // Titles come from pages: the file name stays inside the chosen folder.
            const QString file =
                chapterFolder + ChapterNumber(n, int(chapters.size())) + '_' + core::SafeFileName(row.title) + ".txt";
            QString why;
            if (!writePlainTextFile(normalize(made.text), file, &why)) {
                ctx_.message(writeFailure(file, why), core::MessageIcon::Exclamation);
                return result;
            }
            ++result.files;
        } else {
            if (!row.volume.isEmpty() && row.volume != kMainVolume && row.volume != volume)
                addChapter(makeChapter(kCrLf + row.volume + kCrLf, mode));
            addChapter(made);
            volume = row.volume;
        }
        if (stop()) {
            result.stopped = true;
            return result;
        }
    }
    if (perChapter) {
        result.done = true;
        tellLeftOut(result);
        return result;
    }
    join.finish();
    if (mode == Mode::TextOnly) {
        result.text = heading + whole;
        result.done = true;
        return result;
    }
    out.write(bytes);
    result.file = wholeFile;
    QString error = encoded ? QString() : QStringLiteral("text cannot be written in GBK");
    if (!error.isEmpty() || !out.commit(&error)) {
        ctx_.message(writeFailure(result.file, error), core::MessageIcon::Exclamation);
        return result;
    }
    Bookcase(ctx_).AddEbookRow(name, categoryCode, author, result.file);
    result.done = true;
    tellLeftOut(result);
    return result;
}

QString TextBookMaker::novelFolder(const QString& NovelID) const
{
    return ctx_.theDir + QStringLiteral("chm/") + NovelID + QLatin1Char('/');
}

void TextBookMaker::tellLeftOut(const Result& result) const
{
    if (!result.leftOut.isEmpty())
        ctx_.message(leftOutMessage(result.leftOut), core::MessageIcon::Information);
}

TextBookMaker::Result TextBookMaker::MakeVolumeTexts(const QString& NovelID, const QString& folder)
{
    Result result;
    if (!wellFormed(NovelID))
        return result;
    QList<ChapterRow> rows;
    if (!readChapters(ctx_, NovelID, rows))
        return result;
    if (rows.isEmpty()) {
        ctx_.message(QStringLiteral("您在设置中选择了只处理未读章节，此小说没有未读章节"));
        return result;
    }
    const QList<ChapterRow> chapters = withPages(novelFolder(NovelID), rows, result.leftOut);
    if (chapters.isEmpty()) {
        ctx_.message(QStringLiteral("无内容\n") + leftOutMessage(result.leftOut));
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
    // The files are numbered as wide as the number of volumes, so that their names sort in reading order.
    int groupCount = 1;
    QString groupName;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QString name = chapters[i].volume.isEmpty() ? groupName : chapters[i].volume;
        if (i > 0 && name != groupName)
            ++groupCount;
        groupName = name;
    }
    const qsizetype numberWidth = QString::number(groupCount).size();

    // False (after saying what failed) when the page or the text file could not be written.
    auto writeGroup = [&](int number, const QString& volumeName, const QString& content, bool isLast) {
        if (!pageWriter.WriteVolumePage(content, volumeName, NovelID, number, isLast)) {
            ctx_.message(pages.error().isEmpty() ? writeFailure(pages.novelFolder(NovelID), QString()) : pages.error(),
                         core::MessageIcon::Exclamation);
            return false;
        }
        QString file =
            target + safeName + QStringLiteral("-分卷") + QString::number(number).rightJustified(numberWidth, '0');
        if (!volumeName.isEmpty())
            file += '-' + core::SafeFileName(volumeName);
        file += QStringLiteral(".txt");
        QString why;
        if (!writePlainTextFile(normalize(core::StripPageNoise(content)), file, &why)) {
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
    tellLeftOut(result);
    return result;
}

} // namespace ebooks
