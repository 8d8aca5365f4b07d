#include "ebooks/novelimporter.h"

#include "core/dbaccess.h"
#include "core/fileroutines.h"
#include "core/filesafety.h"
#include "core/novelqueries.h"
#include "core/novelrecord.h"
#include "core/pagetitle.h"
#include "core/platform/regex.h"
#include "core/programcontext.h"
#include "core/stringroutines.h"
#include "core/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "ebooks/chmreader.h"
#include "update/linkharvester.h"
#include "update/volumedetector.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

namespace ebooks {

namespace {

const QString kChmFailed = QStringLiteral("没有选择文件或者相应的chm文件格式不对...");
const QString kListPage = QStringLiteral("List.htm");

QString percent(qsizetype k, qsizetype n)
{
    return QString::number(n > 0 ? double(k) / double(n) * 100.0 : 0.0, 'f', 2) + QLatin1Char('%');
}

// The value after the marker up to the next double quote; "" when the marker is missing.
QString valueAfter(const QString& text, const QString& marker)
{
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// A page address from the help file or a contents page that names a file of the folder: relative, without a
// scheme, query or fragment. "" when it names nothing there.
QString localPage(const QString& folder, QString address)
{
    address = address.trimmed();
    if (address.isEmpty() || address.startsWith(QLatin1Char('#')) || address.contains(QLatin1Char(':')) ||
        address.contains(QLatin1Char('?')))
        return QString();
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        address.truncate(hash);
    address.replace(QStringLiteral("%20"), QStringLiteral(" "));
    return ChmReader::SafeEntryPath(folder, address);
}

// Text from a local text file: UTF-16 with its mark, UTF-8 when the bytes are valid UTF-8 (the desktop's own
// encoding), else the ANSI code page.
QString readPlainText(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xFE"))
        return core::charset::fromUtf16Le(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return core::charset::fromGbk(bytes);
}

// The window's turn comes at least this often during a long import.
constexpr qint64 kTurnMs = 50;

// An open transaction of chapter rows, committed by end() or when it goes.
class RowBatch
{
public:
    explicit RowBatch(core::Database& db) : db_(db) {}
    ~RowBatch() { end(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;
    void begin()
    {
        if (!open_)
            open_ = db_.beginTransaction();
    }
    void end()
    {
        if (open_)
            db_.commit();
        open_ = false;
    }

private:
    core::Database& db_;
    bool open_ = false;
};

} // namespace

NovelImporter::NovelImporter(core::ProgramContext& ctx, Hooks hooks) : ctx_(ctx), hooks_(std::move(hooks)) {}

bool NovelImporter::stop()
{
    if (hooks_.yield)
        hooks_.yield();
    return hooks_.stopRequested && hooks_.stopRequested();
}

void NovelImporter::status(const QString& text)
{
    if (hooks_.status)
        hooks_.status(text);
}

QString NovelImporter::TitleOfFile(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString NovelImporter::EncodeText(const QString& text)
{
    return core::PlainTextToHtml(text);
}

QString NovelImporter::Relink(const QString& html, const QHash<QString, QString>& addresses)
{
    if (addresses.isEmpty())
        return html;
    static const core::Regex href(QStringLiteral("(\\bhref\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s>\"']+)"));
    return href.replace(html, [&](const core::Regex::Match& m) {
        const QString value = m.captured(2);
        const bool quoted = value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''));
        const QString bare = quoted ? value.mid(1, value.size() - 2) : value;
        const auto it = addresses.constFind(bare.trimmed());
        if (it == addresses.constEnd())
            return m.captured(0);
        return m.captured(1) + (quoted ? value.left(1) + *it + value.left(1) : *it);
    });
}

QString NovelImporter::makeWorkFolder() const
{
    const QString temp = ctx_.theDir + QStringLiteral("temp");
    if (!core::EnsureFolder(temp))
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 0; n < 1000; ++n) {
        const QString path = temp + QLatin1Char('/') + stamp + (n ? QLatin1Char('-') + QString::number(n) : QString());
        if (!QFileInfo::exists(path) && QDir().mkdir(path))
            return path;
    }
    return QString();
}

qint64 NovelImporter::insertChapter(const QString& NovelID, const QString& title, int order,
                                    const QString& comeFrom, qint64 length, const QString* volume)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString vol = volume ? volume->trimmed() : QString();
    const core::SqlStatus st = core::ExecuteSQL(
        ctx_.DBConnection,
        QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, Displayorder, ComeFrom, DownDate, DownTime, "
                       "BIsRead, WordNums, Volume) VALUES (?,?,?,?,?,?,'0',?,?)"),
        {NovelID, title, order, comeFrom, now.date().toString(QStringLiteral("yyyy-MM-dd")),
         now.time().toString(QStringLiteral("HH:mm:ss")), length < 0 ? QVariant() : QVariant(length),
         vol.isEmpty() ? QVariant() : QVariant(vol)});
    return st ? st.insertId : 0;
}

bool NovelImporter::diskFull(const QString& folder, qint64 size, Result& r) const
{
    // The failed write has been taken back: what is left is less than the file needed, with some slack.
    if (!core::LowOnSpace(folder, 2 * std::max<qint64>(size, 0) + 64 * 1024))
        return false;
    r.error = core::DiskFullText(folder);
    return true;
}

bool NovelImporter::createNovel(const QString& name, const QString& listUrl, const QString& code, Result& r)
{
    core::NovelRecord rec;
    rec.NovelID = core::NewNovelID(ctx_);
    if (rec.NovelID.isEmpty())
        return false;
    rec.NovelName = name;
    rec.bIsEnd = true;
    rec.ListUrl = listUrl;
    if (!core::InsertNovel(ctx_, rec, code))
        return false;
    r.NovelID = rec.NovelID;
    r.NovelName = rec.NovelName;
    if (hooks_.novelCreated)
        hooks_.novelCreated(r.NovelID, r.NovelName);
    return true;
}

void NovelImporter::stageSources(const QString& novelFolder, QList<Source>& sources) const
{
    QList<Source> kept;
    QSet<QString> taken;
    int n = 0;
    for (Source& s : sources) {
        if (s.path.isEmpty() || taken.contains(s.path) || !QFileInfo(s.path).isFile())
            continue;
        QString staged;
        do
            staged = novelFolder + QStringLiteral("/.import-") + QString::number(++n) + QStringLiteral(".part");
        while (QFileInfo::exists(staged));
        if (!core::MoveFile(s.path, staged))
            continue;
        taken.insert(s.path);
        s.staged = staged;
        kept.append(s);
    }
    sources = kept;
}

void NovelImporter::unstage(const QList<Source>& sources, qsizetype from) const
{
    // Pages not imported go back to their own names (or stay under the temporary one when that name was taken).
    for (qsizetype i = from; i < sources.size(); ++i)
        if (QFileInfo(sources[i].staged).isFile())
            core::MoveFile(sources[i].staged, sources[i].path);
}

bool NovelImporter::storePlainPage(const QString& source, const QString& target, bool move)
{
    if (core::IsUnicodeFile(source)) {
        QString text = core::NormalizeText(core::ReadTextFileUnicode(source), ctx_.settings.charset);
        // The page is ANSI now: its own charset declaration must not say otherwise.
        static const core::Regex declared(QStringLiteral("(charset\\s*=\\s*[\"']?)(utf-16[a-z]*|unicode)"));
        text = declared.replace(text, QStringLiteral("$1gb2312"));
        if (!core::WriteTextFile(text, target))
            return false;
        if (move)
            core::DeleteFileIfExists(source);
        return true;
    }
    if (move)
        return core::MoveFile(source, target);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return core::WriteFileAtomically(in.readAll(), target);
}

bool NovelImporter::storeTemplatePage(const Source& s, const QString& NovelID, qint64 id)
{
    const QString body = core::GetBetween(core::ReadTextFile(s.staged), QStringLiteral("<!--BookContent Start-->"),
                                           QStringLiteral("<!--BookContent End-->"));
    download::ChapterPageWriter pages(ctx_);
    const QString target = pages.chapterFilePath(NovelID, id);
    if (body.isEmpty())
        return core::MoveFile(s.staged, target);
    QString novel = NovelID;
    QString charset;
    if (!pages.WriteNovelFile(id, body, s.title, novel, charset))
        return false;
    core::DeleteFileIfExists(s.staged);
    return true;
}

bool NovelImporter::storeTextFile(const QString& source, const QString& title, const QString& NovelID, qint64 id)
{
    bool ok = false;
    const QString text = readPlainText(source, &ok);
    if (!ok)
        return false;
    download::ChapterPageWriter pages(ctx_);
    QString novel = NovelID;
    QString charset;
    return pages.WriteNovelFile(id, EncodeText(text), title, novel, charset);
}

void NovelImporter::writeContentsPage(const QString& NovelID)
{
    core::NovelRecord rec;
    if (!core::LoadNovelRecord(ctx_, NovelID, rec))
        return;
    download::ChapterPageWriter pages(ctx_);
    download::NovelPageWriter(ctx_, pages).WriteListPage(rec);
}

// ---------------------------------------------------------------------------------------------------------------
// Compiled help files

NovelImporter::Result NovelImporter::ImportChm(const QString& chmPath, const QString& code)
{
    Result r;
    auto fail = [&](const QString& why) {
        r.error = why;
        status(kChmFailed);
        return r;
    };
    const QString work = makeWorkFolder();
    if (work.isEmpty())
        return fail(QStringLiteral("无法建立临时文件夹"));
    struct WorkFolder
    {
        QString path, temp;
        ~WorkFolder()
        {
            if (path.startsWith(temp + QLatin1Char('/')))
                core::DeleteFolderIfExists(path);
        }
    } cleanup{work, ctx_.theDir + QStringLiteral("temp")};

    status(QStringLiteral("正在反编译chm文件，请稍候..."));
    if (hooks_.yield)
        hooks_.yield();
    const QString why = ChmReader::ExtractFile(chmPath, work, nullptr, true);
    if (!why.isEmpty())
        return fail(why);
    status(QStringLiteral("反编译chm文件完成，正在导入反编译后的文件..."));

    QStringList hhc;
    QString contentsFile;
    if (core::ListFiles(work, QStringLiteral("hhc"), hhc)) {
        contentsFile = work + QLatin1Char('/') + hhc.first();
    } else if (QFileInfo(core::ResolveFileNameCase(work + QStringLiteral("/temp.htm"))).isFile()) {
        contentsFile = work + QStringLiteral("/temp.hhc");
        core::WriteTextFile(QStringLiteral("<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"正文\">"
                                           "<param name=\"Local\" value=\"") +
                                QFileInfo(core::ResolveFileNameCase(work + QStringLiteral("/temp.htm"))).fileName() +
                                QStringLiteral("\"></OBJECT>"),
                            contentsFile);
    } else {
        return fail(QStringLiteral("chm文件中没有目录文件"));
    }
    const QString contents = core::ReadTextFile(contentsFile);

    // The folder of the first page holds the pages; it always lies inside the work folder.
    QString contentFolder = work;
    QString first = valueAfter(contents, QStringLiteral("name=\"Local\" value=\""));
    first.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (first.contains(QLatin1Char('/')) && !first.contains(QLatin1Char(':'))) {
        const QString inside = ChmReader::SafeEntryPath(work, first.left(first.lastIndexOf(QLatin1Char('/'))));
        if (!inside.isEmpty())
            contentFolder = inside;
    }

    const QString fileName = QFileInfo(chmPath).fileName();
    if (!fileName.contains(QLatin1Char('.')))
        return fail(QStringLiteral("chm文件名不对"));
    if (!createNovel(fileName.left(fileName.lastIndexOf(QLatin1Char('.'))), chmPath, code, r))
        return fail(QStringLiteral("无法新增小说"));

    QString listText = core::ReadTextFile(core::ResolveFileNameCase(contentFolder + QStringLiteral("/list.htm")));
    const QString novelFolder = ctx_.theDir + QStringLiteral("chm/") + r.NovelID;
    // The new id skips ids whose folder exists, so nothing is replaced here.
    if (QFileInfo::exists(novelFolder) ||
        !(QFileInfo(contentFolder).isDir() ? core::MoveFolderIfExists(contentFolder, novelFolder)
                                           : core::EnsureFolder(novelFolder)))
        return fail(QStringLiteral("无法建立小说文件夹"));

    QList<Source> sources;
    qsizetype total = 0; // links of the contents page, or entries of the contents file
    const bool programMade = !listText.isEmpty();
    if (programMade) {
        QStringList urls, titles;
        const bool stopFlag = hooks_.stopRequested && hooks_.stopRequested();
        if (update::LinkHarvester::GetLinks(listText, urls, titles, stopFlag, hooks_.yield)) {
            total = urls.size();
            // Volume rows are the cells of the contents page's heading colour; a link belongs to the last heading
            // before it.
            QStringList volumeTitles;
            QList<qsizetype> volumePositions;
            static const core::Regex heading(QStringLiteral("=#F6F6F6[\\s\\S]+?<"));
            for (const core::Regex::Match& m : heading.matchAll(listText)) {
                volumeTitles << update::VolumeDetector::CleanVolumeTitle(m.captured(), QString(), QString());
                volumePositions << m.start() + 1;
            }
            QHash<QString, qsizetype> hrefPositions;
            static const core::Regex href(QStringLiteral("\\bhref\\s*=\\s*[\"']?([^\"'\\s>]*)"));
            for (const core::Regex::Match& m : href.matchAll(listText))
                hrefPositions.insert(m.captured(1), m.start(1) + 1); // later duplicates do not replace the first
            const QString listPath = QFileInfo(novelFolder + QLatin1Char('/') + kListPage).absoluteFilePath();
            for (qsizetype k = 0; k < urls.size(); ++k) {
                if (titles[k] == QStringLiteral("分卷阅读"))
                    continue;
                Source s;
                s.title = core::TitleFromPage(titles[k]);
                s.order = int(k + 1);
                s.address = urls[k];
                s.path = localPage(novelFolder, urls[k]);
                if (s.path.compare(listPath, Qt::CaseInsensitive) == 0)
                    continue;
                if (!volumeTitles.isEmpty()) {
                    const qsizetype pos = hrefPositions.value(urls[k], listText.indexOf(urls[k]) + 1);
                    const int v = update::VolumeDetector::FindVolumeIndex(pos, volumePositions);
                    if (v >= 0)
                        s.volume = volumeTitles[v];
                }
                sources << s;
            }
        }
    } else {
        static const core::Regex object(QStringLiteral("<OBJECT[\\s\\S]+?OBJECT>"));
        int k = 0;
        const QList<core::Regex::Match> entries = object.matchAll(contents);
        total = entries.size();
        for (const core::Regex::Match& m : entries) {
            ++k;
            const QString entry = m.captured();
            QString page = valueAfter(entry, QStringLiteral("Local\" value=\""));
            page.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (page.contains(QLatin1Char('/')))
                page = page.mid(page.lastIndexOf(QLatin1Char('/')) + 1);
            Source s;
            s.title = core::HtmlDecode(valueAfter(entry, QStringLiteral("Name\" value=\"")));
            s.order = k;
            if (s.title.isEmpty() || page.isEmpty())
                continue;
            s.path = localPage(novelFolder, page);
            sources << s;
        }
    }

    stageSources(novelFolder, sources);
    QHash<QString, QString> relinks;
    // The rows go in in batches, one transaction each: a commit per row costs more than the page. A batch ends
    // before the window gets its turn, so nothing the window does joins an open transaction.
    RowBatch batch(ctx_.DBConnection);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (qsizetype k = 0; k < sources.size(); ++k) {
        const Source& s = sources[k];
        if (hooks_.yield && sinceTurn.elapsed() >= kTurnMs) {
            batch.end();
            hooks_.yield();
            sinceTurn.restart();
        }
        batch.begin();
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            r.stopped = true;
            unstage(sources, k);
            break;
        }
        status(QStringLiteral("正在导入文件中，导入进度：") + percent(s.order - 1, total));
        const qint64 id = insertChapter(r.NovelID, s.title, s.order, QString(), core::FileLength(s.staged),
                                        programMade ? &s.volume : nullptr);
        if (id <= 0) {
            r.error = QStringLiteral("无法保存章节");
            unstage(sources, k);
            break;
        }
        const QString target = novelFolder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
        const bool stored = programMade ? storeTemplatePage(s, r.NovelID, id) : storePlainPage(s.staged, target, true);
        if (!stored) {
            r.skipped << s.address;
            // The rest is still stored as far as it goes; the import then ends with the full disk's word.
            if (r.error.isEmpty())
                diskFull(novelFolder, core::FileLength(s.staged), r);
        }
        if (programMade)
            relinks.insert(s.address, QString::number(id) + QStringLiteral(".htm"));
        ++r.chapters;
        r.lastId = id;
    }
    batch.end();

    if (programMade)
        core::WriteTextFile(Relink(listText, relinks),
                            core::ResolveFileNameCase(novelFolder + QLatin1Char('/') + kListPage));
    else
        writeContentsPage(r.NovelID);
    if (r.stopped || !r.error.isEmpty()) {
        status(kChmFailed);
        return r;
    }
    r.done = true;
    status(QStringLiteral("chm文件导入完成"));
    return r;
}

// ---------------------------------------------------------------------------------------------------------------
// Folders and local files

NovelImporter::Result NovelImporter::ImportFolder(const QString& chosen, const QString& code)
{
    Result r;
    QString folder = chosen;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    QStringList names;
    core::ListFiles(folder, QStringLiteral("txt,htm,html"), names);
    // The editor's scratch pages are no chapters.
    names.removeIf([](const QString& n) {
        return n.compare(QLatin1String("temp.htm"), Qt::CaseInsensitive) == 0 ||
               n.compare(QLatin1String("find.htm"), Qt::CaseInsensitive) == 0;
    });
    if (names.isEmpty()) {
        r.error = QStringLiteral("该文件夹中没有txt、htm或html文件");
        return r;
    }
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = QString(folder).remove(QLatin1Char(':'));
    if (!createNovel(name, folder, code, r)) {
        r.error = QStringLiteral("无法新增小说");
        return r;
    }
    download::ChapterPageWriter pages(ctx_);
    const QString novelFolder = pages.novelFolder(r.NovelID);
    if (!core::EnsureFolder(novelFolder)) {
        r.error = QStringLiteral("无法建立小说文件夹");
        return r;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (stop()) {
            r.stopped = true;
            break;
        }
        status(QStringLiteral("正在导入文件夹中文件，导入进度：") + percent(i, names.size()));
        const QString source = folder + QLatin1Char('/') + names[i];
        const qint64 length = core::FileLength(source);
        if (length < 0 || !QFileInfo(source).isReadable()) {
            r.skipped << source;
            continue;
        }
        const QString title = TitleOfFile(names[i]);
        const qint64 id = insertChapter(r.NovelID, title, int(i + 1), source, length, nullptr);
        if (id <= 0) {
            r.error = QStringLiteral("无法保存章节");
            break;
        }
        const bool text = names[i].endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
        if (!(text ? storeTextFile(source, title, r.NovelID, id)
                   : storePlainPage(source, pages.chapterFilePath(r.NovelID, id), false))) {
            core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("DELETE FROM book_novelcontent WHERE ID=?"), {id});
            if (diskFull(novelFolder, length, r))
                break;
            r.skipped << source;
            continue;
        }
        ++r.chapters;
        r.lastId = id;
    }
    writeContentsPage(r.NovelID);
    r.done = !r.stopped && r.error.isEmpty();
    status(r.done ? QStringLiteral("导入完成") : QStringLiteral("导入已停止"));
    return r;
}

NovelImporter::Result NovelImporter::ImportLocalFiles(const QString& NovelID, const QString& folder,
                                                      const QStringList& names)
{
    Result r;
    r.NovelID = NovelID;
    download::ChapterPageWriter pages(ctx_);
    const QString novelFolder = pages.novelFolder(NovelID);
    if (novelFolder.isEmpty() || !core::EnsureFolder(novelFolder)) {
        r.error = QStringLiteral("无法建立小说文件夹");
        return r;
    }
    static const QStringList pictures = {QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".bmp"),
                                         QStringLiteral(".jpeg")};
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (hooks_.yield)
            hooks_.yield();
        const QString path = folder + QLatin1Char('/') + names[i];
        if (!QFileInfo(path).isFile())
            continue;
        const qint64 length = core::FileLength(path);
        if (length < 0) {
            r.skipped << path;
            continue;
        }
        core::ChapterRecord rec;
        rec.NovelID = NovelID;
        rec.Title = TitleOfFile(names[i]);
        rec.ComeFrom = path;
        rec.Displayorder = core::NextChapterDisplayOrder(ctx_, NovelID);
        rec.WordNums = length;
        const qint64 id = core::InsertChapter(ctx_, rec);
        if (id <= 0) {
            r.error = QStringLiteral("无法保存章节");
            break;
        }
        const QString lower = path.toLower();
        bool stored = false;
        if (lower.endsWith(QLatin1String(".txt"))) {
            stored = storeTextFile(path, rec.Title, NovelID, id);
        } else if (const auto ext = std::find_if(pictures.begin(), pictures.end(),
                                                 [&](const QString& e) { return lower.endsWith(e); });
                   ext != pictures.end()) {
            const QString picture = NovelID + QLatin1Char('_') + QString::number(id) + QStringLiteral("_0") + *ext;
            QFile in(path);
            QString novel = NovelID;
            QString charset;
            stored = in.open(QIODevice::ReadOnly) &&
                     core::WriteFileAtomically(in.readAll(), novelFolder + QLatin1Char('/') + picture) &&
                     pages.WriteNovelFile(id, QStringLiteral("<center><img src=") + picture +
                                                  QStringLiteral(" border=0></center>"),
                                          rec.Title, novel, charset);
        } else {
            stored = storePlainPage(path, pages.chapterFilePath(NovelID, id), false);
        }
        if (!stored) {
            core::ExecuteSQL(ctx_.DBConnection, QStringLiteral("DELETE FROM book_novelcontent WHERE ID=?"), {id});
            if (diskFull(novelFolder, length, r))
                break;
            r.skipped << path;
            continue;
        }
        ++r.chapters;
        r.lastId = id;
        if (hooks_.chapterAdded)
            hooks_.chapterAdded(id);
    }
    writeContentsPage(NovelID);
    r.done = r.error.isEmpty();
    return r;
}

} // namespace ebooks
