#include "ebooks/novelimporter.h"

#include "core/html/chaptermarkup.h"
#include "core/text/charactercount.h"
#include "core/text/charsetdecision.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/html/htmlcleanup.h"
#include "core/html/markuptext.h"
#include "core/library/jobjournal.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/text/pagetitle.h"
#include "core/programcontext.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/chapterpictures.h"
#include "download/downloadqueue.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/chmimportsource.h"
#include "update/linkharvester.h"
#include "update/volumedetector.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ebooks {

namespace {

const QString kChmFailed = QStringLiteral("没有选择文件或者相应的chm文件格式不对...");
const QString kListPage = QStringLiteral("List.htm");

QString percent(qsizetype k, qsizetype n)
{
    return QString::number(n > 0 ? double(k) / double(n) * 100.0 : 0.0, 'f', 2) + QLatin1Char('%');
}

// Text from a local text file, read by the one decision for plain text: its byte-order mark, else UTF-16 by its zero
// bytes, else UTF-8 when it reads so throughout (the desktop's own encoding), else GB. *ok is false for a file that
// cannot be opened or holds no text (a picture, an archive, NULs: *notText then).
QString readPlainText(const QString& path, bool* ok, bool* notText)
{
    *notText = false;
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    core::CharsetReading read = core::CharsetDecision::readPlainText(f.readAll());
    *notText = !read.isText;
    *ok = read.isText;
    return std::move(read.text);
}

// A file left out of an import, with why when it is worth telling.
QString skippedFile(const QString& path, const QString& why)
{
    return why.isEmpty() ? path : path + QStringLiteral("（") + why + QStringLiteral("）");
}

// A file of the user's larger than this is no chapter (a film chosen under 所有文件 is not read into memory).
constexpr qint64 kLargestLocalFile = 256 * 1024 * 1024;

// A file of a novel folder the import has just made for itself alone: written once, in place, its subfolders made
// as needed. A file that fails is taken away again.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    // Plain system calls: thousands of small pages, and a file object would add a status call or two to each.
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath()))
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// The window's turn comes at least this often during a long import.
constexpr qint64 kTurnMs = 50;
// Free room below which an import counts its disk as full: what SQLite needs for a page or two of its log.
constexpr qint64 kRoomToImport = 64 * 1024;

// While it lives, what the database would show of its failures is kept instead: the import tells its end in one
// word of its own, which takes up what was kept.
class QuietStatements : public core::MessageSink
{
public:
    explicit QuietStatements(core::Database& db) : db_(db), sink_(db.messageSink()) { db_.setMessageSink(this); }
    ~QuietStatements() override { db_.setMessageSink(sink_); }
    QuietStatements(const QuietStatements&) = delete;
    QuietStatements& operator=(const QuietStatements&) = delete;
    void message(const QString& text, core::MessageIcon, const QString&) override { said_ << text; }
    bool ask(const QString&, core::MessageIcon, const QString&) override { return false; }
    const QStringList& said() const { return said_; }

private:
    core::Database& db_;
    core::MessageSink* sink_;
    QStringList said_;
};

// An open transaction of chapter rows, committed by end() or when it goes. While it is open the database says nothing
// (no turn of the window falls inside it); a transaction that could not be begun or committed is failed().
class RowBatch
{
public:
    explicit RowBatch(core::Database& db) : db_(db) {}
    ~RowBatch() { end(); }
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;
    void begin()
    {
        if (open_)
            return;
        quiet_ = std::make_unique<QuietStatements>(db_);
        open_ = db_.beginTransaction();
        failed_ = failed_ || !open_;
        if (!open_)
            end();
    }
    void end()
    {
        if (open_ && !db_.commit())
            failed_ = true;
        open_ = false;
        if (quiet_)
            said_ << quiet_->said();
        quiet_.reset();
    }
    bool failed() const { return failed_; }
    // What the database would have shown while the batches were open.
    const QStringList& said() const { return said_; }

private:
    core::Database& db_;
    std::unique_ptr<QuietStatements> quiet_;
    QStringList said_;
    bool open_ = false;
    bool failed_ = false;
};

} // namespace

// A local file as the imports take it, judged by what it holds, whatever its name says: a picture (by its bytes),
// a web page (a .htm or .html file that is text), plain text (any other file that is text), or none of these.
struct NovelImporter::LocalFile
{
    enum Kind { Unusable, Picture, Page, Text } kind = Unusable;
    QByteArray bytes;
    QString extension; // a picture's, with its dot: the file's own when it names a picture, else what its bytes are
    QString text;      // plain text's
    qint64 length = 0; // the characters of a page's or a text's chapter
    QString why;       // why an unusable file is left out
};

NovelImporter::LocalFile NovelImporter::judgeLocalFile(const QString& path)
{
    LocalFile f;
    const QFileInfo info(path);
    if (!info.exists()) {
        f.why = QStringLiteral("文件不存在");
        return f;
    }
    if (!info.isFile()) {
        f.why = QStringLiteral("不是文件");
        return f;
    }
    if (info.size() > kLargestLocalFile) {
        f.why = QStringLiteral("文件过大");
        return f;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        f.why = QStringLiteral("无法读取文件");
        return f;
    }
    f.bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        f.why = QStringLiteral("无法读取文件");
        return f;
    }
    const QString suffix = info.suffix().toLower();
    const QString picture = core::CharsetDecision::pictureExtension(f.bytes, path);
    if (!picture.isEmpty()) {
        f.kind = LocalFile::Picture;
        const QString own = QLatin1Char('.') + suffix;
        f.extension = download::ChapterPictures::isPictureExtension(own) ? own : picture;
        return f;
    }
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
        if (core::CharsetDecision::readDocument(f.bytes).isText) {
            f.kind = LocalFile::Page;
            f.length = NovelImporter::PageTextLength(core::DecodePage(f.bytes));
            return f;
        }
    } else if (core::CharsetReading read = core::CharsetDecision::readPlainText(f.bytes); read.isText) {
        f.kind = LocalFile::Text;
        f.text = std::move(read.text);
        f.length = NovelImporter::PageTextLength(NovelImporter::EncodeText(f.text)); // as the page it becomes counts
        return f;
    }
    f.why = core::CharsetDecision::notTextFileReason();
    return f;
}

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

bool NovelImporter::NaturalLess(const QString& a, const QString& b)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const qsizetype fromA = i;
            const qsizetype fromB = j;
            while (i < a.size() && digit(a[i]))
                ++i;
            while (j < b.size() && digit(b[j]))
                ++j;
            QStringView x = QStringView(a).mid(fromA, i - fromA);
            QStringView y = QStringView(b).mid(fromB, j - fromB);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            continue;
        }
        if (const int c = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive); c != 0)
            return c < 0;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QStringList NovelImporter::TitlesOfFiles(const QStringList& names)
{
    static const QRegularExpression exported(QStringLiteral("^(\\d{3,})_(.*)\\.txt$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList titles;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QRegularExpressionMatch m = exported.match(names[k]);
        bool numeric = false;
        if (!m.hasMatch() || m.captured(1).toLongLong(&numeric) != k + 1 || !numeric) {
            titles.clear();
            break;
        }
        titles << m.captured(2);
    }
    if (titles.isEmpty())
        for (const QString& name : names)
            titles << TitleOfFile(name);
    return titles;
}

QString NovelImporter::EncodeText(const QString& text)
{
    return core::PlainTextToHtml(text);
}

qint64 NovelImporter::PageTextLength(const QString& page)
{
    // As every writer counts: the characters a reader sees between the body markers, else in the whole body.
    return core::ShownLength(page);
}

qint64 NovelImporter::FileTextLength(const QString& path)
{
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        bool ok = false;
        bool notText = false;
        const QString text = readPlainText(path, &ok, &notText);
        // Bytes that are no text count nothing: storing the file refuses them with their reason.
        return notText ? 0 : ok ? PageTextLength(EncodeText(text)) : -1;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    return PageTextLength(core::DecodePage(in.readAll()));
}

QString NovelImporter::Relink(const QString& html, const QHash<QString, QString>& addresses)
{
    if (addresses.isEmpty())
        return html;
    // The href values of the tags the parser reads, each replaced whole where it names a page that moved; an
    // address in a comment, a script or the text stays.
    QString out;
    qsizetype from = 0;
    for (const core::PageTag& tag : core::StartTags(html)) {
        const core::PageAttribute* href = tag.attribute(QLatin1StringView("href"));
        if (!href)
            continue;
        const auto it = addresses.constFind(href->value.trimmed());
        if (it == addresses.constEnd())
            continue;
        out += QStringView(html).sliced(from, href->span.from - from);
        out += *it;
        from = href->span.to;
    }
    out += QStringView(html).sliced(from);
    return out;
}

qint64 NovelImporter::insertChapter(const QString& NovelID, const QString& title, int order, const QString& comeFrom,
                                    qint64 length, const QString* volume)
{
    // The local date and time are worked out once a second: a long import stores thousands of rows in one.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != stampSecond_) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms);
        stampSecond_ = ms / 1000;
        stampDate_ = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        stampTime_ = now.time().toString(QStringLiteral("HH:mm:ss"));
    }
    const QString vol = volume ? volume->trimmed() : QString();
    // Said by the import's end (rowFailure), not here.
    const core::SqlStatus st = ctx_.DBConnection.exec(
        QStringLiteral("INSERT INTO book_novelcontent (NovelID, Title, Displayorder, ComeFrom, DownDate, DownTime, "
                       "BIsRead, WordNums, Volume) VALUES (?,?,?,?,?,?,'0',?,?)"),
        {NovelID, title, order, comeFrom, stampDate_, stampTime_, length < 0 ? QVariant() : QVariant(length),
         vol.isEmpty() ? QVariant() : QVariant(vol)});
    if (!st)
        lastFailure_ = st;
    return st ? st.insertId : 0;
}

bool NovelImporter::dropRow(qint64 id)
{
    const core::SqlStatus st = ctx_.DBConnection.exec(QStringLiteral("DELETE FROM book_novelcontent WHERE ID=?"), {id});
    if (!st)
        lastFailure_ = st;
    return bool(st);
}

bool NovelImporter::setLength(qint64 id, qint64 length)
{
    const core::SqlStatus st =
        ctx_.DBConnection.exec(QStringLiteral("update book_novelcontent set WordNums=? where id=?"), {length, id});
    if (!st)
        lastFailure_ = st;
    return bool(st);
}

QString NovelImporter::rowFailure(const QString& what, const QStringList& said) const
{
    // A failed statement leaves little room behind it, or none: what SQLite needs for one page of its log.
    if (lastFailure_.isDiskFull() || core::LowOnSpace(ctx_.ProgramFolder, kRoomToImport))
        return core::DiskFullText(ctx_.ProgramFolder);
    QStringList why = said;
    if (!lastFailure_.error.isEmpty())
        why << (lastFailure_.isConnectionFault() ? lastFailure_.connectionFaultText() : lastFailure_.error);
    why.removeDuplicates();
    return why.isEmpty() ? what : what + QLatin1Char('\n') + why.join(QLatin1Char('\n'));
}

bool NovelImporter::diskFull(const QString& folder, qint64 size, Result& r) const
{
    // The failed write has been taken back: what is left is less than the file needed, with some slack.
    if (!core::LowOnSpace(folder, 2 * std::max<qint64>(size, 0) + 64 * 1024))
        return false;
    r.error = core::DiskFullText(folder);
    return true;
}

bool NovelImporter::refuseFullDisk(Result& r) const
{
    // Where the pages go and where the rows go: the novel's row and its undo need a few pages of room.
    for (const QString& folder : {ctx_.theDir + QStringLiteral("chm"), ctx_.ProgramFolder}) {
        if (core::LowOnSpace(folder, kRoomToImport)) {
            r.error = core::DiskFullText(folder);
            return true;
        }
    }
    return false;
}

bool NovelImporter::undoFailed(Result& r, core::JobJournal& journal)
{
    const QString name = r.NovelName;
    bool undone = false;
    {
        // The import's failure has been said in its word: the undo's own failure (the same full disk) is not said
        // again.
        const QuietStatements quiet(ctx_.DBConnection);
        undone = core::UndoImport(ctx_, r.NovelID, true);
    }
    if (!undone) {
        // The database would not take the undo now: the journal stays, and the next start undoes the import.
        journal.keep();
        r.error += QStringLiteral("\n导入《%1》失败，未完成的导入将在下次启动程序时撤销。").arg(name);
        return false;
    }
    journal.end();
    r.error += QStringLiteral("\n导入《%1》失败，未完成的导入已撤销，请重新导入。").arg(name);
    forgetNovel(r);
    return true;
}

void NovelImporter::forgetNovel(Result& r)
{
    r.undone = true;
    if (!r.novels.isEmpty() && r.novels.last().first == r.NovelID)
        r.novels.removeLast();
    r.NovelID.clear();
    r.NovelName.clear();
    r.chapters = 0;
    r.lastId = 0;
    r.skipped.clear();
    r.missing.clear();
}

bool NovelImporter::endingWithProgram() const
{
    return ctx_.programEnding;
}

NovelImporter::Result NovelImporter::endWithProgram(Result& r, core::JobJournal& journal)
{
    const QString words = core::InterruptedImportText(r.NovelName);
    bool undone = false;
    {
        const QuietStatements quiet(ctx_.DBConnection);
        undone = core::UndoImport(ctx_, r.NovelID, false);
    }
    if (!undone) {
        // The database would not take the undo now: the journal stays, and the next start undoes it and says so.
        journal.keep();
        r.error = QStringLiteral("导入《%1》被中断，未完成的导入将在下次启动程序时撤销。").arg(r.NovelName);
    } else {
        // Kept for the next start before the journal goes: a kill between the two loses no word.
        core::TellAtNextStart(ctx_, words);
        journal.end();
        r.error = words;
    }
    r.stopped = true;
    forgetNovel(r);
    r.undone = undone;
    status(UnfinishedStatus(r));
    return r;
}

QString NovelImporter::UnfinishedStatus(const Result& r)
{
    if (!r.error.isEmpty())
        return QString(r.error).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r.stopped ? QStringLiteral("导入已停止") : kChmFailed;
}

QString NovelImporter::MissingChaptersMessage(int stored, const QStringList& missing)
{
    return QStringLiteral("只导入了%1个章节：chm文件的目录中另有%2个章节的页面在文件中没有找到。")
               .arg(stored)
               .arg(missing.size()) +
           core::NamedLines(missing);
}

bool NovelImporter::createNovel(const QString& name, const QString& listUrl, const QString& code, Result& r,
                                core::JobJournal* journal)
{
    const QString cannot = QStringLiteral("无法新增小说");
    lastFailure_ = core::SqlStatus();
    // A full disk is said at once: no novel is made that could neither take its chapters nor be taken back.
    if (refuseFullDisk(r))
        return false;
    core::NovelRecord rec;
    rec.NovelID = core::NewNovelID(ctx_);
    if (rec.NovelID.isEmpty()) {
        r.error = cannot;
        return false;
    }
    if (journal) {
        *journal = core::JobJournal::begin(ctx_.ProgramFolder, core::JobJournal::importKind(), {rec.NovelID});
        if (!journal->isOpen()) {
            r.error = rowFailure(cannot);
            return false;
        }
    }
    rec.NovelName = name;
    rec.bIsEnd = true;
    rec.ListUrl = listUrl;
    bool inserted = false;
    QStringList said;
    {
        const QuietStatements quiet(ctx_.DBConnection);
        inserted = core::InsertNovel(ctx_, rec, code);
        said = quiet.said();
    }
    if (!inserted) {
        r.error = rowFailure(cannot, said);
        return false;
    }
    r.NovelID = rec.NovelID;
    r.NovelName = rec.NovelName;
    r.novels.append({rec.NovelID, rec.NovelName});
    if (hooks_.novelCreated)
        hooks_.novelCreated(r.NovelID, r.NovelName);
    return true;
}

bool NovelImporter::storePlainPage(const QByteArray& bytes, const QString& target)
{
    // Only a UTF-16 page changes form (the mark alone tells); any other is stored as it stands.
    if (bytes.startsWith("\xFF\xFE")) {
        const QString page = ChmImportSource::AnsiPage(core::DecodePage(bytes), ctx_.settings.charset);
        return core::WritePageFile(page, target, core::PageForm::Gbk);
    }
    return core::WriteFileAtomically(bytes, target);
}

bool NovelImporter::storeLocalFile(const LocalFile& f, const QString& title, const QString& NovelID, qint64 id)
{
    download::ChapterPageWriter pages(ctx_);
    QString novel = NovelID;
    QString charset;
    switch (f.kind) {
    case LocalFile::Picture: {
        // A picture chapter as the download writes one: the picture beside a page that shows it.
        const QString name = NovelID + QLatin1Char('_') + QString::number(id) + QStringLiteral("_0") + f.extension;
        const QString picture = pages.novelFolder(NovelID) + QLatin1Char('/') + name;
        const QString page = QStringLiteral("<center><img src=") + name + QStringLiteral(" border=0></center>");
        if (core::WriteFileAtomically(f.bytes, picture) && pages.WriteNovelFile(id, page, title, novel, charset) &&
            setLength(id, PageTextLength(page)))
            return true;
        core::DeleteFileIfExists(picture);
        return false;
    }
    case LocalFile::Page:
        return storePlainPage(f.bytes, pages.chapterFilePath(NovelID, id));
    case LocalFile::Text:
        return pages.WriteNovelFile(id, EncodeText(f.text), title, novel, charset);
    case LocalFile::Unusable:
        break;
    }
    return false;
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
        status(UnfinishedStatus(r));
        return r;
    };
    status(QStringLiteral("正在反编译chm文件，请稍候..."));
    if (hooks_.yield)
        hooks_.yield();
    // The help file is read and every chapter file made on a worker thread; the window keeps turning meanwhile.
    const ChmImportSource::Input input{chmPath, download::PageTemplates::chapterTemplate(ctx_), ctx_.settings.charset};
    ChmImportSource source;
    core::AsideWork reading([&source, input] { source = ChmImportSource::Read(input); });
    reading.finish(hooks_.yield);
    if (!source.error.isEmpty())
        return fail(source.error);
    status(QStringLiteral("反编译chm文件完成，正在导入反编译后的文件..."));

    const QString fileName = QFileInfo(chmPath).fileName();
    if (!fileName.contains(QLatin1Char('.')))
        return fail(QStringLiteral("chm文件名不对"));
    Result done = source.books.empty()
                      ? storeChm(source, fileName.left(fileName.lastIndexOf(QLatin1Char('.'))), chmPath, code)
                      : importBooks(source.books, chmPath, code);
    done.refused = source.refused;
    if (!done.NovelID.isEmpty())
        for (const ChmReader::Unwritten& u : std::as_const(source.unwritten))
            done.skipped << skippedFile(u.name, u.why);
    return done;
}

NovelImporter::Result NovelImporter::importBooks(std::vector<ChmImportSource>& books, const QString& chmPath,
                                                 const QString& code)
{
    Result all;
    for (ChmImportSource& book : books) {
        const Result r = storeChm(book, book.name, chmPath, code);
        if (all.NovelID.isEmpty()) {
            all.NovelID = r.NovelID;
            all.NovelName = r.NovelName;
        }
        all.novels += r.novels;
        all.chapters += r.chapters;
        all.lastId = r.NovelID.isEmpty() ? all.lastId : r.lastId;
        all.skipped += r.skipped;
        all.missing += r.missing;
        all.undone = r.undone;
        all.stopped = r.stopped;
        all.error = r.error;
        if (!r.done)
            return all;
    }
    all.done = true;
    return all;
}

NovelImporter::Result NovelImporter::storeChm(ChmImportSource& source, const QString& novelName, const QString& chmPath,
                                              const QString& code)
{
    Result r;
    auto fail = [&](const QString& why) {
        r.error = why;
        status(UnfinishedStatus(r));
        return r;
    };
    // A file the novel folder lacks: named at the end, the import ending with the full disk's word when that was it.
    auto noteUnwritten = [&](const QString& folder, const QString& name, qint64 size, Result& result) {
        result.skipped << name;
        if (result.error.isEmpty())
            diskFull(folder, size, result);
    };
    // Until every page is in place a kill leaves chapter rows without pages: the next start then undoes the import.
    // The journal goes when this returns, however the import ended.
    core::JobJournal journal;
    if (!createNovel(novelName, chmPath, code, r, &journal))
        return fail(r.error);
    r.missing = source.missing;
    // From here an import that fails is undone, as one a kill cut short is at the next start.
    auto failed = [&](const QString& why) {
        if (r.error.isEmpty())
            r.error = why;
        undoFailed(r, journal);
        status(UnfinishedStatus(r));
        return r;
    };
    const QString novelFolder = ctx_.theDir + QStringLiteral("chm/") + r.NovelID;
    // The new id skips ids whose folder exists, so nothing is replaced here.
    if (QFileInfo::exists(novelFolder) || !core::EnsureFolder(novelFolder))
        return failed(QStringLiteral("无法建立小说文件夹"));

    // A signal that came while the pages were read is taken now, and the import ends before a row goes in (the stop
    // is asked only then: it is otherwise taken where the rows go in).
    if (hooks_.yield)
        hooks_.yield();
    if (endingWithProgram() && hooks_.stopRequested && hooks_.stopRequested()) {
        r.stopped = true;
        return endWithProgram(r, journal);
    }
    // The contents page's link reader finds no link once Stop was given: the pages then stay as they are.
    if (source.programMade && hooks_.stopRequested && hooks_.stopRequested()) {
        for (ChmImportSource::Chapter& c : source.chapters)
            source.files << std::move(c.page);
        source.chapters.clear();
        source.total = 0;
    }

    // The folder's other files are written while the rows go in: each file once, under its own name. A page that
    // links to chapters waits for their ids.
    QList<bool> filesWritten(source.files.size(), false);
    core::AsideWork writingFiles([&source, &filesWritten, novelFolder] {
        for (qsizetype i = 0; i < source.files.size(); ++i)
            if (source.files[i].chapterLinks.isEmpty())
                filesWritten[i] =
                    writeNewFile(novelFolder + QLatin1Char('/') + source.files[i].name, source.files[i].bytes);
    });

    const QList<ChmImportSource::Chapter>& chapters = source.chapters;
    QList<qint64> ids;
    ids.reserve(chapters.size());
    QHash<QString, QString> relinks;
    // Each chapter file is written once, under its final name, while the rows go on: the ids stored so far are
    // handed out in pieces, once the folder's other files are in place (a chapter may take one of their names).
    QList<bool> chaptersWritten(chapters.size(), false);
    bool* written = chaptersWritten.data();
    std::vector<std::unique_ptr<core::AsideWork>> writers;
    qsizetype handedOut = 0;
    auto handOut = [&] {
        const qsizetype from = handedOut;
        writers.push_back(std::make_unique<core::AsideWork>([&chapters, written, novelFolder, from,
                                                             piece = ids.mid(from)] {
            for (qsizetype i = 0; i < piece.size(); ++i)
                if (chapters[from + i].chapterLinks.isEmpty()) // else written once every id is known
                    written[from + i] = writeNewFile(novelFolder + QLatin1Char('/') + QString::number(piece[i]) +
                                                         QStringLiteral(".htm"),
                                                     chapters[from + i].stored);
        }));
        handedOut = ids.size();
    };
    constexpr qsizetype kPiece = 500;
    // The rows go in in batches, one transaction each: a commit per row costs more than the page. A batch ends
    // before the window gets its turn, so nothing the window does joins an open transaction.
    {
        RowBatch batch(ctx_.DBConnection);
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        for (qsizetype k = 0; k < chapters.size(); ++k) {
            const ChmImportSource::Chapter& c = chapters[k];
            if (hooks_.yield && sinceTurn.elapsed() >= kTurnMs) {
                batch.end();
                hooks_.yield();
                sinceTurn.restart();
            }
            batch.begin();
            if (hooks_.stopRequested && hooks_.stopRequested()) {
                r.stopped = true;
                break;
            }
            status(QStringLiteral("正在导入文件中，导入进度：") + percent(c.order - 1, source.total));
            const qint64 id = insertChapter(r.NovelID, c.title, c.order, QString(), c.length,
                                            source.programMade ? &c.volume : nullptr);
            if (id <= 0) {
                r.error = rowFailure(QStringLiteral("无法保存章节"));
                break;
            }
            ids << id;
            if (source.programMade)
                relinks.insert(c.address, QString::number(id) + QStringLiteral(".htm"));
            r.chapters = int(ids.size());
            r.lastId = id;
            if (ids.size() - handedOut >= kPiece && writingFiles.done())
                handOut();
        }
        // Rows a commit did not keep are no rows: the import fails as a failed insert would.
        batch.end();
        if (batch.failed() && r.error.isEmpty())
            r.error = rowFailure(QStringLiteral("无法保存章节"), batch.said());
    }
    writingFiles.finish(hooks_.yield);
    if (r.stopped && endingWithProgram()) {
        // No more pages are written: what is half done goes.
        for (const auto& writer : writers)
            writer->finish(hooks_.yield);
        return endWithProgram(r, journal);
    }
    if (handedOut < ids.size())
        handOut();
    for (const auto& writer : writers)
        writer->finish(hooks_.yield);
    // The pages that link to chapters, now that the ids of those stored are known.
    core::AsideWork writingLinked([&source, &chapters, &ids, &filesWritten, written, novelFolder] {
        for (qsizetype k = 0; k < ids.size(); ++k)
            if (!chapters[k].chapterLinks.isEmpty())
                written[k] =
                    writeNewFile(novelFolder + QLatin1Char('/') + QString::number(ids[k]) + QStringLiteral(".htm"),
                                 ChmImportSource::WithChapterLinks(chapters[k].stored, chapters[k].chapterLinks, ids));
        for (qsizetype i = 0; i < source.files.size(); ++i)
            if (!source.files[i].chapterLinks.isEmpty())
                filesWritten[i] = writeNewFile(
                    novelFolder + QLatin1Char('/') + source.files[i].name,
                    ChmImportSource::WithChapterLinks(source.files[i].bytes, source.files[i].chapterLinks, ids));
    });
    writingLinked.finish(hooks_.yield);
    for (qsizetype i = 0; i < source.files.size(); ++i)
        if (!filesWritten[i])
            noteUnwritten(novelFolder, source.files[i].name, source.files[i].bytes.size(), r);
    // The pages not imported keep their own names, or a temporary one when a chapter took that name.
    core::AsideWork writingRest([&chapters, &ids, written, novelFolder] {
        for (qsizetype k = ids.size(); k < chapters.size(); ++k) {
            QString path = novelFolder + QLatin1Char('/') + chapters[k].page.name;
            for (int n = 1; QFileInfo::exists(path); ++n)
                path = novelFolder + QStringLiteral("/.import-") + QString::number(n) + QStringLiteral(".part");
            written[k] = writeNewFile(path, chapters[k].page.bytes);
        }
    });
    writingRest.finish(hooks_.yield);
    for (qsizetype k = 0; k < chapters.size(); ++k) {
        if (chaptersWritten[k])
            continue;
        if (k < ids.size()) {
            // A chapter row without its page: the import fails, with the full disk's word when that was it.
            if (r.error.isEmpty() && !diskFull(novelFolder, chapters[k].stored.size(), r))
                r.error = QStringLiteral("无法写入章节文件：") + novelFolder + QLatin1Char('/') +
                          QString::number(ids[k]) + QStringLiteral(".htm");
        } else {
            noteUnwritten(novelFolder, chapters[k].page.name, chapters[k].page.bytes.size(), r);
        }
    }

    if (source.programMade) {
        // In the form its declaration names (GBK unless it says UTF-8), as it was read.
        const QString list = Relink(source.listText, relinks);
        core::WritePageFile(list, core::ResolveFileNameCase(novelFolder + QLatin1Char('/') + kListPage),
                            core::PageFormFor(list, core::PageForm::Gbk));
    } else
        writeContentsPage(r.NovelID);
    if (!r.error.isEmpty() && !r.stopped)
        return failed(r.error);
    if (r.stopped) {
        status(UnfinishedStatus(r));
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
    std::sort(names.begin(), names.end(), NaturalLess);
    const QStringList titles = TitlesOfFiles(names);
    if (names.isEmpty()) {
        r.error = QStringLiteral("该文件夹中没有txt、htm或html文件");
        return r;
    }
    QString name = QFileInfo(folder).fileName();
    if (name.isEmpty())
        name = QString(folder).remove(QLatin1Char(':'));
    // As for a help file: a kill before the last page is in leaves a journal, and the next start undoes the import.
    core::JobJournal journal;
    if (!createNovel(name, folder, code, r, &journal))
        return r;
    // From here an import that fails is undone, as one a kill cut short is at the next start.
    auto failed = [&] {
        undoFailed(r, journal);
        status(UnfinishedStatus(r));
        return r;
    };
    download::ChapterPageWriter pages(ctx_);
    const QString novelFolder = pages.novelFolder(r.NovelID);
    if (!core::EnsureFolder(novelFolder)) {
        r.error = QStringLiteral("无法建立小说文件夹");
        return failed();
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (stop()) {
            r.stopped = true;
            break;
        }
        status(QStringLiteral("正在导入文件夹中文件，导入进度：") + percent(i, names.size()));
        const QString source = folder + QLatin1Char('/') + names[i];
        const LocalFile file = judgeLocalFile(source);
        if (file.kind == LocalFile::Unusable) {
            r.skipped << skippedFile(source, file.why);
            continue;
        }
        const QString& title = titles[i];
        const qint64 id = insertChapter(r.NovelID, title, int(i + 1), source, file.length, nullptr);
        if (id <= 0) {
            r.error = rowFailure(QStringLiteral("无法保存章节"));
            break;
        }
        if (!storeLocalFile(file, title, r.NovelID, id)) {
            if (!dropRow(id)) {
                r.error = rowFailure(QStringLiteral("无法保存章节"));
                break;
            }
            if (diskFull(novelFolder, file.bytes.size(), r))
                break;
            r.skipped << source;
            continue;
        }
        ++r.chapters;
        r.lastId = id;
    }
    if (!r.error.isEmpty())
        return failed();
    if (r.stopped && endingWithProgram())
        return endWithProgram(r, journal);
    writeContentsPage(r.NovelID);
    r.done = !r.stopped;
    status(r.done ? QStringLiteral("导入完成") : UnfinishedStatus(r));
    return r;
}

NovelImporter::Result NovelImporter::ImportLocalFiles(const QString& NovelID, const QStringList& paths)
{
    Result r;
    r.NovelID = NovelID;
    lastFailure_ = core::SqlStatus();
    download::ChapterPageWriter pages(ctx_);
    const QString novelFolder = pages.novelFolder(NovelID);
    if (refuseFullDisk(r))
        return r;
    if (novelFolder.isEmpty() || !core::EnsureFolder(novelFolder)) {
        r.error = QStringLiteral("无法建立小说文件夹");
        return r;
    }
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        if (hooks_.yield)
            hooks_.yield();
        const QString& path = paths[i];
        const LocalFile file = judgeLocalFile(path);
        if (file.kind == LocalFile::Unusable) {
            r.skipped << skippedFile(path, file.why);
            continue;
        }
        const QString title = TitleOfFile(QFileInfo(path).fileName());
        // Said by the import's end, in one word with why (a full disk as a full disk), not here.
        const qint64 id = insertChapter(NovelID, title, int(core::NextChapterDisplayOrder(ctx_, NovelID)), path,
                                        file.length, nullptr);
        if (id <= 0) {
            r.error = rowFailure(QStringLiteral("无法保存章节"));
            break;
        }
        if (!storeLocalFile(file, title, NovelID, id)) {
            if (!dropRow(id)) {
                r.error = rowFailure(QStringLiteral("无法保存章节"));
                break;
            }
            if (diskFull(novelFolder, file.bytes.size(), r))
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
