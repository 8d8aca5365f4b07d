#include "download/novelpagewriter.h"

#include "core/library/contentsbehind.h"
#include "core/storage/fileroutines.h"
#include "core/storage/novelrecord.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"
#include "core/tasks/task.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <sqlite3.h>

#include <charconv>

namespace download {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Text from pages inside generated markup: the characters that would change the page's structure.
void appendEscapedMarkup(QString& out, QStringView text)
{
    core::AppendReplacing(out, text, [](QStringView t, qsizetype i) {
        return t[i] == u'"' ? QLatin1StringView("&quot;") : core::MarkupEntity(t[i]);
    });
}

QString escapeMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendEscapedMarkup(out, text);
    return out;
}

void appendNumber(QString& out, qint64 n)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

} // namespace

NovelPageWriter::NovelPageWriter(core::ProgramContext& ctx, ChapterPageWriter& pages) : ctx_(ctx), pages_(pages) {}

NovelPageWriter::ListRows::ListRows(int perLine, bool volumeLinks, qsizetype chapters)
    : perLine_(perLine), volumeLinks_(volumeLinks), width_(QString::number(100 / perLine))
{
    emptyCell_ = QStringLiteral("<TD width=") + width_ + QStringLiteral("%>&nbsp;</TD>");
    cellStart_ = QStringLiteral("<TD width=") + width_ + QStringLiteral("% align=left>&nbsp;<A href=\"");
    out_.reserve(chapters * 96);
}

void NovelPageWriter::ListRows::heading(QStringView name)
{
    // Each volume begins a group of rows of its own (see add).
    out_ += QLatin1String("<tbody><TR><td bgcolor=#F6F6F6 align=center colspan=");
    appendNumber(out_, perLine_);
    out_ += QLatin1Char('>');
    appendEscapedMarkup(out_, name);
    if (volumeLinks_) {
        out_ += QLatin1String("  [ <a href=vol");
        appendNumber(out_, volumeNumber_);
        out_ += QStringLiteral(".htm>分卷阅读</a> ]");
    }
    out_ += QLatin1String("</td></TR>\r\n");
}

void NovelPageWriter::ListRows::continueAfter(qsizetype cells, int headings, const QString& volume, qint64 column)
{
    count_ = cells;
    volumeNumber_ = headings;
    previous_ = volume;
    column_ = column;
}

void NovelPageWriter::ListRows::add(qint64 id, QStringView title, QStringView volume)
{
    const int L = perLine_;
    volume = volume.trimmed();
    if (volume.isEmpty())
        volume = previous_; // chapters without a volume stay in the group they follow
    if (count_ == 0 && volume.isEmpty()) {
        volumeNumber_ = 1;
        heading(u"正文");
    }
    if (!volume.isEmpty() && volume != previous_) {
        ++volumeNumber_;
        if (count_ != 0 && column_ % L != 0) {
            for (qint64 k = column_ % L; k < L; ++k)
                out_ += emptyCell_;
            out_ += QLatin1String("</TR>\r\n");
        }
        if (count_ != 0)
            column_ = 0;
        heading(volume);
        previous_ = volume.toString();
    }

    // Each piece is appended where it goes: a list of 50,000 rows makes no string per row.
    if (column_ % L == 0) {
        // The rows go in groups of about a hundred chapters, each group its own block of the page, so the web
        // engine lays out and keeps only the groups in sight (the template's style), whatever the volumes.
        // Counted from the volume's heading, so a page continued later groups its rows as one written whole.
        if (column_ != 0 && (column_ / L) % rowsPerGroup() == 0)
            out_ += QLatin1String("<tbody>");
        out_ += QLatin1String("<TR>");
    }
    out_ += cellStart_;
    appendNumber(out_, id);
    out_ += QLatin1String(".htm\">");
    core::AppendPlainTextAsHtml(out_, title.trimmed());
    out_ += QLatin1String("</A></CENTER></TD>");
    if (column_ % L == L - 1)
        out_ += QLatin1String("</TR>\r\n");
    ++column_;
    ++count_;
}

QString NovelPageWriter::listRows(const QVector<ChapterEntry>& chapters, int perLine, bool volumeLinks)
{
    ListRows rows(perLine, volumeLinks, chapters.size());
    for (const ChapterEntry& chapter : chapters)
        rows.add(chapter);
    return rows.take();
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
        PageTemplates::fillAuthor(text, escapeMarkup(author));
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

// Calls visit(id, title, volume) for the novel's chapters in display order, or only those after the chapter at
// `after` (its display order and id); false when they could not be read. The texts are views valid for the call: a
// long novel's rows make no string per row (the volume is decoded when it changes, the title into one buffer).
template <typename Visit>
bool forEachListChapter(core::Database& db, const QString& novelId, const std::pair<qint64, qint64>* after,
                        const Visit& visit)
{
    core::SqlStatus status;
    sqlite3_stmt* stmt =
        after ? db.prepare(QStringLiteral("select id,title,Volume from book_novelcontent where novelid=? and "
                                          "(displayorder>? or (displayorder=? and id>?)) order by displayorder, id"),
                           {novelId, after->first, after->first, after->second}, status)
              : db.prepare(QStringLiteral("select id,title,Volume from book_novelcontent where novelid=? "
                                          "order by displayorder, id"),
                           {novelId}, status);
    if (!stmt)
        return false;
    const auto bytesOf = [stmt](int column) {
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
    };
    // A title or volume that begins with U+FEFF holds it as a character, not as a mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString title;
    QByteArray volumeBytes;
    QString volume;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QByteArrayView volumeRead = bytesOf(2);
        if (volumeRead != volumeBytes) {
            volumeBytes = volumeRead.toByteArray();
            volume = core::charset::utf8Text(volumeBytes);
        }
        const QByteArrayView titleRead = bytesOf(1);
        const qsizetype room = utf8.requiredSpace(titleRead.size());
        if (title.size() < room)
            title.resize(room);
        const QChar* end = utf8.appendToBuffer(title.data(), titleRead);
        visit(sqlite3_column_int64(stmt, 0), QStringView(title.constData(), end - title.constData()),
              QStringView(volume));
    }
    db.release(stmt);
    return rc == SQLITE_DONE;
}

// The same into a list. Chapters of one volume share its text.
bool readListChapters(core::Database& db, const QString& novelId, QVector<NovelPageWriter::ChapterEntry>& chapters,
                      const std::pair<qint64, qint64>* after = nullptr)
{
    QString volume;
    return forEachListChapter(db, novelId, after, [&](qint64 id, QStringView title, QStringView read) {
        if (read != volume)
            volume = read.toString();
        chapters.push_back({id, title.toString(), volume});
    });
}

// How many chapters the novel has; -1 when they could not be counted.
qint64 chapterCount(core::Database& db, const QString& novelId)
{
    core::SqlStatus status;
    sqlite3_stmt* count =
        db.prepare(QStringLiteral("select count(*) from book_novelcontent where novelid=?"), {novelId}, status);
    if (!count)
        return -1;
    const qint64 n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    db.release(count);
    return n;
}

// Occurrences of `what` in `in`.
qsizetype countOf(QByteArrayView in, QByteArrayView what)
{
    qsizetype n = 0;
    for (qsizetype at = in.indexOf(what); at >= 0; at = in.indexOf(what, at + what.size()))
        ++n;
    return n;
}

// Text as escapeMarkup wrote it, back as it was.
QString unescapeMarkup(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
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

bool NovelPageWriter::appendListPage(ListPageJob& job, core::Database& db, const QString& path)
{
    // The page is looked at where it lies, mapped rather than copied; its rows are not made again, only the new ones
    // and its tail. The whole goes out aside and is moved into place, so a reader (or a kill) never meets a page
    // continued half way.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const qint64 size = file.size();
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return false;
    const auto unmap = qScopeGuard([&file, mapped] { file.unmap(const_cast<uchar*>(mapped)); });
    const QByteArrayView old(reinterpret_cast<const char*>(mapped), size);
    // The page's head and tail as they would be written now: the page with a mark in place of its rows.
    const QChar mark(0x1);
    if (job.listTemplate.count(QStringLiteral("[[Content]]")) != 1 || job.listTemplate.contains(mark))
        return false;
    QString bookImg = job.bookImg;
    const QByteArray frame = core::EncodePage(listPageText(job.listTemplate, job.theDir, QString(mark), job.novelId,
                                                           job.name, job.author, job.brief, bookImg),
                                              core::PageForm::Gbk);
    const qsizetype at = frame.indexOf('\x01');
    if (at < 0 || frame.indexOf('\x01', at + 1) >= 0)
        return false;
    const QByteArrayView head = QByteArrayView(frame).first(at), tail = QByteArrayView(frame).sliced(at + 1);
    if (old.size() < head.size() + tail.size() || !old.startsWith(head) || !old.endsWith(tail))
        return false;
    const QByteArrayView rows = QByteArrayView(old).sliced(head.size(), old.size() - head.size() - tail.size());

    // Where its table ends: its cells, headings, the last heading's volume and the cells after it.
    const QByteArray cell = "<TD width=" + QByteArray::number(100 / job.perLine) + "% align=left>&nbsp;<A href=\"";
    const QByteArray anyHeading = "<TR><td bgcolor=#F6F6F6 align=center colspan=";
    const QByteArray heading = anyHeading + QByteArray::number(job.perLine) + '>';
    const qsizetype cells = countOf(rows, cell), headings = countOf(rows, heading);
    if (cells == 0 || headings == 0 || headings != countOf(rows, anyHeading) ||
        cells != countOf(rows, "<TD width=") - countOf(rows, "%>&nbsp;</TD>"))
        return false;
    const qsizetype lastHeading = rows.lastIndexOf(heading) + heading.size();
    const qsizetype headingEnd = rows.indexOf("</td></TR>\r\n", lastHeading);
    if (headingEnd < 0)
        return false;
    QByteArrayView name = rows.sliced(lastHeading, headingEnd - lastHeading);
    const QByteArray links =
        core::EncodePageAsIs(QStringLiteral("  [ <a href=vol%1.htm>分卷阅读</a> ]").arg(headings), core::PageForm::Gbk);
    if (job.volumeLinks) {
        if (!name.endsWith(links))
            return false;
        name.chop(links.size());
    }
    if (name.contains("<a href=vol") || name.contains("&#"))
        return false;
    const QString volume = unescapeMarkup(core::charset::fromGbk(name.toByteArray()));
    const qsizetype lastCell = rows.lastIndexOf(cell) + cell.size();
    const qsizetype idEnd = rows.indexOf(".htm\">", lastCell);
    bool numeric = false;
    const qint64 lastId = idEnd < 0 ? 0 : rows.sliced(lastCell, idEnd - lastCell).toLongLong(&numeric);
    if (!numeric)
        return false;
    const qint64 column = lastHeading < lastCell ? countOf(rows.sliced(lastHeading), cell) : 0;

    // The rows before the new chapters are as many as its cells, the last of them its last cell.
    core::SqlStatus status;
    qint64 order = 0, before = -1;
    if (sqlite3_stmt* stmt = db.prepare(QStringLiteral("select displayorder from book_novelcontent where novelid=? "
                                                       "and id=?"),
                                        {job.novelId, lastId}, status)) {
        const bool found = sqlite3_step(stmt) == SQLITE_ROW;
        order = found ? sqlite3_column_int64(stmt, 0) : 0;
        db.release(stmt);
        if (!found)
            return false;
    } else {
        return false;
    }
    if (sqlite3_stmt* stmt = db.prepare(QStringLiteral("select count(*) from book_novelcontent where novelid=? and "
                                                       "(displayorder<? or (displayorder=? and id<=?))"),
                                        {job.novelId, order, order, lastId}, status)) {
        if (sqlite3_step(stmt) == SQLITE_ROW)
            before = sqlite3_column_int64(stmt, 0);
        db.release(stmt);
    }
    if (before != cells)
        return false;
    QVector<ChapterEntry> added;
    const std::pair<qint64, qint64> after(order, lastId);
    if (!readListChapters(db, job.novelId, added, &after))
        return false;
    if (added.isEmpty()) {
        bookImg.swap(job.bookImg);
        return true; // the page holds every row already
    }
    // A first heading of 正文 stands for chapters without a volume as well as for a volume of that name; only a
    // further chapter of that volume tells them apart.
    if (headings == 1 && volume == QStringLiteral("正文"))
        for (const ChapterEntry& c : std::as_const(added))
            if (c.volume.trimmed() == volume)
                return false;

    ListRows more(job.perLine, job.volumeLinks, added.size());
    more.continueAfter(cells, int(headings), headings == 1 && volume == QStringLiteral("正文") ? QString() : volume,
                       column);
    for (const ChapterEntry& c : std::as_const(added))
        more.add(c);
    const QString addedRows = more.take();
    if (addedRows.contains(QLatin1String("[[")))
        return false; // rows holding a placeholder get it filled in a page written whole
    QByteArray end = core::EncodePageAsIs(addedRows, core::PageForm::Gbk);
    end.append(tail);
    const QByteArrayView kept = old.first(size - tail.size());
    if (!core::WriteFileAtomicallyInPieces([&](const core::PutBytes& put) { return put(kept) && put(end); }, path,
                                           &job.error))
        return false;
    bookImg.swap(job.bookImg);
    return true;
}

NovelPageWriter::Streamed NovelPageWriter::writeListPageInPieces(ListPageJob& job, core::Database& db,
                                                                 const QString& path)
{
    // A long novel's page is megabytes of text: made whole, then copied into the template and encoded, each of them
    // memory new to the process. Its rows go out in pieces of about this many characters instead, one buffer reused.
    constexpr qsizetype kPiece = 64 * 1024;
    // The head and tail the template makes around the rows (a mark in their place), as listPageText fills them.
    const QChar mark(0x1);
    if (job.listTemplate.count(QStringLiteral("[[Content]]")) != 1 || job.listTemplate.contains(mark))
        return Streamed::NotThisWay;
    QString bookImg = job.bookImg;
    const QString frame = listPageText(job.listTemplate, job.theDir, QString(mark), job.novelId, job.name, job.author,
                                       job.brief, bookImg);
    const qsizetype at = frame.indexOf(mark);
    if (at < 0 || frame.indexOf(mark, at + 1) >= 0)
        return Streamed::NotThisWay;
    const QString head = frame.left(at);
    // The charset the page declares is set in its head, which must hold the head's end for that.
    if (core::IndexOfNoCase(QStringView(head).left(64 * 1024), u"</head") < 0)
        return Streamed::NotThisWay;
    const QByteArray headBytes = core::EncodePage(head, core::PageForm::Gbk);
    const QByteArray tailBytes = core::EncodePageAsIs(frame.mid(at + 1), core::PageForm::Gbk);

    bool placeholder = false, readable = true;
    const bool written = core::WriteFileAtomicallyInPieces(
        [&](const core::PutBytes& put) {
            if (!put(headBytes))
                return false;
            ListRows rows(job.perLine, job.volumeLinks, 0);
            QString& markup = rows.markup();
            markup.reserve(kPiece + 4096);
            bool ok = true;
            char16_t last = 0; // the last character of the piece before
            const auto flush = [&] {
                // Rows that hold a placeholder get it filled when the page is made whole.
                placeholder = placeholder || markup.contains(u"[[") || (last == u'[' && markup.startsWith(u'['));
                if (placeholder || markup.isEmpty())
                    return;
                last = markup.back().unicode();
                ok = ok && put(core::EncodePageAsIs(markup, core::PageForm::Gbk));
                markup.resize(0);
            };
            readable = forEachListChapter(db, job.novelId, nullptr, [&](qint64 id, QStringView title, QStringView volume) {
                if (!ok || placeholder)
                    return;
                rows.add(id, title, volume);
                if (markup.size() >= kPiece)
                    flush();
            });
            if (readable)
                flush();
            return readable && ok && !placeholder && put(tailBytes);
        },
        path, &job.error);
    if (placeholder)
        return Streamed::NotThisWay;
    if (!readable)
        job.error = QStringLiteral("无法读取章节记录：") + db.error();
    if (!written)
        return Streamed::Failed; // the old contents page stays
    job.bookImg = bookImg;
    return Streamed::Written;
}

bool NovelPageWriter::writeListPage(ListPageJob& job, core::Database& db)
{
    const QString path = core::ResolveFileNameCase(job.folder + QStringLiteral("/List.htm"));
    if (job.change == NewChaptersAppended && appendListPage(job, db, path))
        return true;
    job.error.clear();
    const Streamed streamed = writeListPageInPieces(job, db, path);
    if (streamed != Streamed::NotThisWay)
        return streamed == Streamed::Written;
    job.error.clear();
    // The rows' markup is made as the rows are read.
    ListRows rows(job.perLine, job.volumeLinks, std::max<qint64>(0, chapterCount(db, job.novelId)));
    if (!forEachListChapter(db, job.novelId, nullptr,
                            [&rows](qint64 id, QStringView title, QStringView volume) { rows.add(id, title, volume); })) {
        job.error = QStringLiteral("无法读取章节记录：") + db.error();
        return false; // the old contents page stays rather than one without chapters
    }
    const QString page = listPageText(job.listTemplate, job.theDir, rows.take(), job.novelId, job.name, job.author,
                                      job.brief, job.bookImg);
    return core::WritePageFile(page, path, core::PageForm::Gbk, &job.error);
}

bool NovelPageWriter::WriteListPage(core::NovelRecord& novel)
{
    return writeListPageHere(novel, AnyChange);
}

bool NovelPageWriter::told(const core::NovelRecord& novel, bool written, qint64 generation, const QString& error)
{
    error_ = written ? QString() : error;
    // The page holds every row read after the mark: the novel is no longer behind, unless rows came since. A page
    // that was not written keeps the mark, and why, for the pane and the next start.
    // Kept for this run too: a full disk refuses the statements that keep either in the library.
    if (written) {
        ctx_.contentsBehindNotes.written(novel.NovelID, generation);
        core::ContentsBehind::caughtUp(ctx_.DBConnection, novel.NovelID, generation);
    } else {
        ctx_.contentsBehindNotes.failed(novel.NovelID, error);
        if (generation > 0)
            core::ContentsBehind::writeFailed(ctx_.DBConnection, novel.NovelID, error);
    }
    const QCoreApplication* app = QCoreApplication::instance();
    if (written && ctx_.listPageWritten && app && QThread::currentThread() == app->thread())
        ctx_.listPageWritten(novel.NovelID);
    return written;
}

bool NovelPageWriter::writeListPageHere(core::NovelRecord& novel, RowsChange change)
{
    ListPageJob job = listPageJob(novel);
    if (job.folder.isEmpty()) {
        error_ = QStringLiteral("无效的小说编号：") + novel.NovelID;
        return false;
    }
    job.change = change;
    const qint64 generation = core::ContentsBehind::generation(ctx_.DBConnection, novel.NovelID);
    bool written = false;
    {
        // A write beside the window thread that runs now ends first: the page goes from the rows as they are now.
        std::lock_guard<std::mutex> turn(ctx_.listPageTurn);
        written = writeListPage(job, ctx_.DBConnection);
    }
    novel.BookImg = job.bookImg;
    return told(novel, written, generation, job.error);
}

bool NovelPageWriter::WriteListPageAside(core::NovelRecord& novel, RowsChange change)
{
    const QString databasePath = ctx_.DBConnection.path();
    // A library kept in memory (tests) has no second connection; outside a run nothing waits without the window; a
    // transaction still open holds rows a second connection would not see.
    if (!core::inTask() || databasePath.isEmpty() || databasePath == QLatin1String(":memory:") ||
        ctx_.DBConnection.inTransaction())
        return writeListPageHere(novel, change);
    ListPageJob job = listPageJob(novel);
    if (job.folder.isEmpty()) {
        error_ = QStringLiteral("无效的小说编号：") + novel.NovelID;
        return false;
    }
    job.change = change;
    // Read before the worker reads the rows: a mark that comes while it writes stays.
    const qint64 generation = core::ContentsBehind::generation(ctx_.DBConnection, novel.NovelID);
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
    return told(novel, written, generation, job.error);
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
    // A volume's page holds hundreds of chapters: its links are found by hopping, not by Qt's search of every
    // character, and a page that holds none is not copied.
    page = core::ReplaceAll(page, u"Prior.htm",
                            volumeNumber <= 1 ? QStringLiteral("List.htm")
                                              : QStringLiteral("vol%1.htm").arg(volumeNumber - 1));
    page = core::ReplaceAll(page, u"Next.htm",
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
