#include "editor/chaptertexttool.h"

#include "core/storage/chapterfiles.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/htmlcleanup.h"
#include "core/html/markupscan.h"
#include "core/html/markuptext.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/storage/pageclaim.h"
#include "core/html/pagetitle.h"
#include "core/text/pagewordsearch.h"
#include "core/storage/pictureuse.h"
#include "core/storage/database.h"
#include "core/storage/recordset.h"
#include "core/text/regex.h"
#include "core/programcontext.h"
#include "core/tasks/runaside.h"
#include "core/text/showntext.h"
#include "core/text/stringroutines.h"
#include "core/text/webroutines.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace editor {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const QChar kFull[] = {QChar(0xFF0C), QChar(0x3002), QChar(0xFF1F), QChar(0x201C), QChar(0x201D),
                       QChar(0x2018), QChar(0x2019), QChar(0xFF01), QChar(0xFF1A), QChar(0xFF1B)};
const QChar kHalf[] = {u',', u'.', u'?', u'"', u'"', u'\'', u'\'', u'!', u':', u';'};

QString linkLine(qint64 id, const QString& text)
{
    return QStringLiteral("<a href=") + QString::number(id) + QStringLiteral(".htm>") + text;
}

// The text escaped for the result page, each occurrence of the words marked red; the words are found in the raw
// text, so escaping never splits a hit and nothing from a chapter becomes markup.
QString markedEscaped(const QString& text, const QStringList& words)
{
    if (words.isEmpty())
        return text.toHtmlEscaped();
    const QString& what = words.first();
    const QStringList rest = words.mid(1);
    if (what.isEmpty())
        return markedEscaped(text, rest);
    QStringList parts = text.split(what);
    for (QString& part : parts)
        part = markedEscaped(part, rest);
    return parts.join(QStringLiteral("<font color=red>") + what.toHtmlEscaped() + QStringLiteral("</font>"));
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The picture tags of a piece of markup as the parser reads them: none in a comment, a textarea or a script, and a
// ">" in a quoted value does not end one.
QList<core::PageTag> pictureTags(const QString& markup)
{
    QList<core::PageTag> tags = core::StartTags(markup);
    tags.removeIf([](const core::PageTag& t) { return t.name != QLatin1String("img"); });
    return tags;
}

// The markup with each of the tags (in page order) replaced by what `rewrite` makes of it as written.
QString rewriteTags(const QString& markup, const QList<core::PageTag>& tags,
                    const std::function<QString(const core::PageTag&, const QString&)>& rewrite)
{
    QString out;
    qsizetype from = 0;
    for (const core::PageTag& t : tags) {
        out += QStringView(markup).sliced(from, t.span.from - from);
        out += rewrite(t, markup.sliced(t.span.from, t.span.to - t.span.from));
        from = t.span.to;
    }
    out += QStringView(markup).sliced(from);
    return out;
}

// Changes exactly the chapter's text (between the markers, or where a known template put it in a page without them);
// the rest of the page keeps every character, also where the body's text appears in it again (a title like the
// body). A page whose text cannot be told apart is changed as a whole.
QString applyToBody(const download::StoredChapterText& text, const QString& page,
                    const std::function<QString(const QString&)>& change)
{
    const download::StoredChapterText::Span span = text.find(page);
    if (!span.found())
        return change(page);
    return page.left(span.from) + change(page.mid(span.from, span.to - span.from)) + page.mid(span.to);
}

// Changes only the text of a piece of markup as the parser reads it: tags, comments, what a script or a style holds
// and entities are set aside behind a stand-in character while `change` runs, then put back as they were.
QString changeTextOnly(const QString& markup, const std::function<QString(const QString&)>& change)
{
    QChar stand(0xE000);
    while (markup.contains(stand) && stand.unicode() < 0xF8FF)
        stand = QChar(stand.unicode() + 1);
    QStringList spans;
    QString text;
    const auto keep = [&](QStringView piece) {
        text += stand;
        spans << piece.toString();
    };
    const auto isEntityChar = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    core::MarkupScan scan(markup, false);
    core::MarkupScan::Token t;
    qsizetype done = 0;
    bool unshown = false; // the next text is a script's or a style's
    while (scan.next(t)) {
        const QStringView piece = QStringView(markup).sliced(t.from, t.to - t.from);
        done = t.to;
        if (t.kind != core::MarkupScan::Kind::Text || std::exchange(unshown, false)) {
            keep(piece);
            unshown = t.kind == core::MarkupScan::Kind::StartTag &&
                      (core::MarkupScan::isNamed(t.name, QLatin1StringView("script")) ||
                       core::MarkupScan::isNamed(t.name, QLatin1StringView("style")));
            continue;
        }
        // The text, its entities ("&", an optional "#", letters and digits, ";") set aside.
        qsizetype from = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i] != u'&')
                continue;
            qsizetype end = i + 1;
            if (end < piece.size() && piece[end] == u'#')
                ++end;
            const qsizetype name = end;
            while (end < piece.size() && isEntityChar(piece[end]))
                ++end;
            if (end == name || end >= piece.size() || piece[end] != u';')
                continue;
            text += piece.sliced(from, i - from);
            keep(piece.sliced(i, end + 1 - i));
            from = end + 1;
            i = end;
        }
        text += piece.sliced(from);
    }
    // Where the scan cannot tell how the parser reads on, the rest stays as written.
    if (done < markup.size())
        keep(QStringView(markup).sliced(done));
    const QString changed = change(text);
    QString out;
    qsizetype next = 0;
    for (const QChar c : changed) {
        if (c == stand && next < spans.size())
            out += spans.at(next++);
        else
            out += c;
    }
    return out;
}

// "以下N个章节" what befell them, and their titles, one a line.
QString namedChapters(const QString& what, const QStringList& titles)
{
    return QStringLiteral("以下%1个章节").arg(titles.size()) + what + core::NamedLines(titles);
}

QLatin1String columnName(Target column)
{
    switch (column) {
    case Target::Title:
        return QLatin1String("Title");
    case Target::Volume:
        return QLatin1String("Volume");
    case Target::ComeFrom:
        return QLatin1String("ComeFrom");
    case Target::Text:
        break;
    }
    return QLatin1String();
}

} // namespace

ChapterTextTool::ChapterTextTool(core::ProgramContext& ctx) : ctx_(ctx) {}

core::Database& ChapterTextTool::rowsDb() const
{
    return rowsDb_ ? *rowsDb_ : ctx_.DBConnection;
}

ChapterTextTool::~ChapterTextTool() = default;

QString ChapterTextTool::pagePath(const QString& novelId, qint64 id) const
{
    return pageIn(core::NovelFolderPath(ctx_, novelId), id);
}

QString ChapterTextTool::pageIn(const QString& folder, qint64 id)
{
    // "" for an id that names no folder: such a page is neither read nor written.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QString::number(id) + QStringLiteral(".htm");
}

QString ChapterTextTool::FindTextInChapter(const ChapterRow& row, const QString& novelId) const
{
    const QString& find = inputs.findText;
    const QString head = QStringLiteral("<br>") + kCrLf;
    const QString tail = QStringLiteral("</a><br>") + kCrLf;
    switch (inputs.target) {
    case Target::Title:
        return row.title.contains(find) ? head + linkLine(row.id, escaped(row.title)) + tail : QString();
    case Target::Volume:
        return row.volume.contains(find)
                   ? head + linkLine(row.id, escaped(row.volume + QLatin1Char(' ') + row.title)) + tail
                   : QString();
    case Target::ComeFrom:
        return row.address.contains(find)
                   ? head + linkLine(row.id, escaped(row.title + QLatin1Char('(') + row.address + QLatin1Char(')'))) +
                         tail
                   : QString();
    case Target::Text:
        break;
    }
    // The page is decoded only when its bytes may hold the text: most pages of a search hold nothing.
    const QByteArray* bytes = pageBytesHolding(pagePath(novelId, row.id));
    if (!bytes)
        return {};
    const std::optional<QString> lines = hitLines(*bytes);
    return lines ? hitHead(row) + *lines : QString();
}

QString ChapterTextTool::hitHead(const ChapterRow& row)
{
    return QStringLiteral("<br>") + kCrLf + linkLine(row.id, escaped(row.title)) + QStringLiteral("</a><br>") + kCrLf;
}

std::optional<QString> ChapterTextTool::hitLines(const QByteArray& bytes) const
{
    const QString& find = inputs.findText;
    // What the page shows holds it: a reference is its character, markup stands as written.
    const QString page = core::DecodePage(bytes);
    if (!core::ShownText(page).text().contains(find))
        return std::nullopt;
    const QString visible = core::StripPageNoise(page);
    if (!visible.contains(find))
        return std::nullopt;
    QString hit;
    const QStringList pieces = visible.split(QLatin1Char('\r'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].contains(find))
            continue;
        hit += QStringLiteral("行 ") + QString::number(i) + QStringLiteral(" - ") + markedEscaped(pieces[i], {find}) +
               QStringLiteral("<br>") + kCrLf;
    }
    return hit;
}

QString ChapterTextTool::FindPatternInChapter(const ChapterRow& row, const QString& novelId, int mode) const
{
    const QString pattern =
        mode == 1 ? core::RegExpEscape(inputs.left) + QStringLiteral("[\\s\\S]+?") + core::RegExpEscape(inputs.right)
                  : inputs.regExp;
    QStringList matches =
        core::ShownMatches(core::ReadPageFile(pagePath(novelId, row.id)), *core::Regex::cached(pattern));
    if (matches.isEmpty())
        return {};
    // The matched text shows as the page shows it, its markup as source.
    for (QString& match : matches)
        match = markedEscaped(match, {inputs.left, inputs.right});
    return QStringLiteral("<br><br>") + kCrLf + linkLine(row.id, escaped(row.title)) +
           QStringLiteral("</a><br>------") + kCrLf + matches.join(QStringLiteral("<br><br>------"));
}

QString ChapterTextTool::resultPage(const QString& hits) const
{
    QString page = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                                  "<title>搜索结果</title><style type=\"text/css\"><!--body{  font-size: 10.5pt; "
                                  "line-height: 17pt;Font-FAMILY: 宋体}--></style><body bgcolor=") +
                   ctx_.settings.BgColor + QLatin1Char('>');
    if (hits.isEmpty())
        return page + QStringLiteral("搜索完毕，没有结果可显示。");
    return page + QStringLiteral("搜索结果:") + kCrLf + hits;
}

const core::PageWordSearch& ChapterTextTool::wordSearch() const
{
    if (!search_ || search_->word() != inputs.findText)
        search_ = std::make_unique<core::PageWordSearch>(inputs.findText);
    return *search_;
}

const QByteArray* ChapterTextTool::pageBytesHolding(const QString& path) const
{
    wordSearch();
    if (path.isEmpty() || !core::PageWordSearch::readFile(QFile::encodeName(path), buffer_, &bufferMode_) ||
        !search_->mayHold(buffer_))
        return nullptr;
    return &buffer_;
}

void ChapterTextTool::beginRows(const QList<ChapterRow>& rows, const QString& novelId)
{
    done_ = 0;
    written_ = 0;
    changed_ = 0;
    listChanged_ = false;
    toDo_ = inputs.all ? int(rows.size())
                       : int(std::count_if(rows.cbegin(), rows.cend(), [](const ChapterRow& r) { return r.selected; }));
    // The titles as the run begins: a chapter deleted before the run reaches it is named by the title it had.
    gone_.begin(rowsDb(), novelId);
}

bool ChapterTextTool::runRows(const QList<ChapterRow>& rows, const QString& novelId,
                              const std::function<void(int)>& stepOf, bool closingEndsAtOnce, bool changesPages)
{
    const int n = int(rows.size());
    beginRows(rows, novelId);
    // A page another command holds (the HTML editor, a split or merge between its read and its write) is left as it
    // is: that command's write would undo the change, or the change what that command read. The page is claimed for
    // the step that reads and writes it, so a command waits for that step rather than write over it.
    const auto step = [&](int i) {
        const int before = written_;
        if (!changesPages) {
            stepOf(i);
        } else {
            const QString path = pagePath(novelId, rows[i].id);
            const core::PageClaim claim(ctx_.editedPages, path);
            if (!claim.taken()) {
                ChapterRow held = rows[i];
                if (readRow(held, novelId)) {
                    QMutexLocker lock(&effectsMutex_);
                    leftOpen_ << held.title.trimmed();
                } else {
                    gone_.gone(rowsDb(), rows[i].id);
                }
                return;
            }
            // A chapter moved to another novel or deleted takes its page along: one whose page is not there is asked
            // after, and named when it is gone (a chapter still waiting for its text has no page either).
            if (!stepFindsGone_ && !QFileInfo::exists(path) && gone_.gone(rowsDb(), rows[i].id))
                return;
            stepOf(i);
        }
        // The pictures the page no longer shows go once the page is free again: the novel's pages may be read first.
        if (afterPage_)
            std::exchange(afterPage_, {})();
        if (written_ != before)
            ++changed_;
    };
    if (inputs.all) {
        if (yield)
            yield();
        for (int i = 0; i < n; ++i) {
            if (closingEndsAtOnce && bIsClosing)
                return false;
            if (yield)
                yield();
            if (!bIsRunning || bIsClosing)
                return false;
            step(i);
            done_ = i + 1;
            if (progress)
                progress((i + 1) * 100 / n);
        }
        return true;
    }
    for (int i = 0; i < n; ++i) {
        if (bIsClosing || !bIsRunning)
            return false;
        if (!rows[i].selected)
            continue;
        if (yield) {
            yield();
            if (bIsClosing || !bIsRunning)
                return false;
        }
        step(i);
        ++done_;
    }
    return true;
}

QString ChapterTextTool::expressionError(const QString& pattern)
{
    return core::Regex(pattern).isValid() ? QString() : QStringLiteral("正则表达式有误");
}

bool ChapterTextTool::refuseExpression(int mode)
{
    const QString error = mode == 2 ? expressionError(inputs.regExp) : QString();
    if (!error.isEmpty())
        ctx_.message(error, core::MessageIcon::Exclamation);
    return !error.isEmpty();
}

bool ChapterTextTool::run(Operation operation, int mode, QList<ChapterRow>& rows, const QString& novelId, QString* page,
                          core::Database* rowsDb)
{
    // The run's own connection serves this run only: the window's is used again once it is over.
    struct Rows
    {
        core::Database*& in;
        ~Rows() { in = nullptr; }
    } rowsFor{rowsDb_};
    rowsDb_ = rowsDb;
    // The templates are taken where the run starts (on the window thread for a run beside it) and go with the run.
    if (!storedText_)
        takeTemplates();
    struct Templates
    {
        std::optional<download::StoredChapterText>& taken;
        ~Templates() { taken.reset(); }
    } templatesFor{storedText_};
    switch (operation) {
    case Operation::Find: {
        const QString path = findRun(rows, novelId, mode);
        if (page)
            *page = path;
        return !path.isEmpty();
    }
    case Operation::ReplaceText:
        return replaceTextRun(rows, novelId, mode);
    case Operation::ReplaceIn:
        return replaceInRun(rows, novelId, mode);
    case Operation::RemoveSmallPictures:
        return smallPicturesRun(rows, novelId);
    }
    return false;
}

void ChapterTextTool::takeTemplates()
{
    storedText_.emplace(download::PageTemplates::knownChapterTemplates(ctx_));
    storedText_->prepare();
}

const download::StoredChapterText& ChapterTextTool::storedText() const
{
    // A step called outside a run reads the templates as they are now.
    if (!storedText_)
        storedText_.emplace(ctx_);
    return *storedText_;
}

QStringList ChapterTextTool::takeNames(QStringList& names)
{
    QMutexLocker lock(&effectsMutex_);
    return std::exchange(names, {});
}

QStringList ChapterTextTool::takeLeftOpen()
{
    return takeNames(leftOpen_);
}

QStringList ChapterTextTool::takeChangedMeanwhile()
{
    return takeNames(changedMeanwhile_);
}

QString ChapterTextTool::leftOpenMessage(const QStringList& titles)
{
    return namedChapters(QStringLiteral("正在HTML编辑器或其他操作中使用，本次没有处理，可在其结束后再处理一次："), titles);
}

QString ChapterTextTool::changedMeanwhileMessage(const QStringList& titles)
{
    return namedChapters(QStringLiteral("在处理期间已被其他操作改动，保留其改动，本次没有处理，可再处理一次："), titles);
}

QString ChapterTextTool::leftMessage()
{
    QStringList parts;
    if (const QStringList held = takeLeftOpen(); !held.isEmpty())
        parts << leftOpenMessage(held);
    if (const QStringList changed = takeChangedMeanwhile(); !changed.isEmpty())
        parts << changedMeanwhileMessage(changed);
    if (const QStringList gone = takeGone(); !gone.isEmpty())
        parts << core::GoneChapters::said(gone, doing_);
    return parts.join(QStringLiteral("\n\n"));
}

RunEffects ChapterTextTool::takeEffects()
{
    QMutexLocker lock(&effectsMutex_);
    return std::exchange(effects_, {});
}

void ChapterTextTool::applyEffects(const RunEffects& effects, const QString& novelId)
{
    if (!effects.failures.isEmpty()) {
        // One message for the run, however many pages failed (a full disk fails them all).
        constexpr int kNamed = 10;
        QString text = QStringList(effects.failures.mid(0, kNamed)).join(QLatin1Char('\n'));
        if (effects.failures.size() > kNamed)
            text += QStringLiteral("\n……共") + QString::number(effects.failures.size()) +
                    QStringLiteral("个章节文件写入失败");
        ctx_.message(text, core::MessageIcon::Exclamation);
    }
    if (effects.listPageChanged)
        writeListPage(novelId);
}

bool ChapterTextTool::storeColumn(const ChapterRow& row, Target column, const QString& read, const QString& value)
{
    // Compared as stored, case and all: a rename that changed only the case is a change too. The values are bound,
    // so quotes in a title need no doubling and cannot change the statement.
    const QLatin1String name = columnName(column);
    const core::SqlStatus st = rowsDb().exec(
        QStringLiteral("update book_novelcontent set %1=? where id=? and coalesce(%1,'')=? collate binary").arg(name),
        {value, row.id, read});
    if (!st) {
        tell(QStringLiteral("章节记录更新失败：") + row.title + QLatin1Char('\n') + st.error);
        return false;
    }
    if (st.changes == 0) {
        // Another command changed the row after the run read it: its change stays, and the user hears of it.
        ChapterRow now = row;
        if (readRow(now, QString())) {
            QMutexLocker lock(&effectsMutex_);
            changedMeanwhile_ << now.title.trimmed();
        }
        return false;
    }
    ++written_;
    if (column != Target::ComeFrom)
        listChanged_ = true;
    QMutexLocker lock(&effectsMutex_);
    effects_.rowsChanged = true;
    return true;
}

bool ChapterTextTool::readRow(ChapterRow& row, const QString& novelId) const
{
    core::Recordset rs;
    const QString sql = novelId.isEmpty()
                            ? QStringLiteral("select Title, ComeFrom, Volume from book_novelcontent where id=?")
                            : QStringLiteral("select Title, ComeFrom, Volume from book_novelcontent where id=? and "
                                             "NovelID=?");
    const QVariantList params = novelId.isEmpty() ? QVariantList{row.id} : QVariantList{row.id, novelId};
    if (!rs.open(rowsDb(), sql, params) || rs.atEnd())
        return false;
    row.title = rs.field(0).toString();
    row.address = rs.field(1).toString();
    row.volume = rs.field(2).toString();
    return true;
}

void ChapterTextTool::tell(const QString& failure)
{
    if (beside_) {
        QMutexLocker lock(&effectsMutex_);
        effects_.failures.append(failure);
        return;
    }
    ctx_.message(failure, core::MessageIcon::Exclamation);
}

QString ChapterTextTool::FindInChapters(const QList<ChapterRow>& rows, const QString& novelId, int mode)
{
    if (bIsRunning || refuseExpression(mode))
        return {};
    bIsRunning = true;
    const QString path = findRun(rows, novelId, mode);
    bIsRunning = false;
    return path;
}

void ChapterTextTool::searchPages(const QList<ChapterRow>& rows, const QString& novelId, qsizetype from, qsizetype to,
                                  std::vector<std::optional<QString>>& found, std::vector<char>& unread) const
{
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    if (folder.isEmpty())
        return;
    const core::PageWordSearch& search = wordSearch();
    const bool all = inputs.all;
    // The folder is opened once: each page is then one open of its bare name, one read into the thread's buffer and
    // one close, and the kernel does not walk the folder's whole path for each page.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // Small pieces handed to whichever thread is free: on a busy machine a thread that waits for a processor holds
    // back only its own piece, not a quarter of the pages.
    constexpr qsizetype kPiece = 32;
    core::runInPieces(to - from, kPiece, [&](qsizetype a, qsizetype b) {
        if (!bIsRunning || bIsClosing)
            return;                    // stopped: the run ends before its next chapter
        thread_local QByteArray bytes; // each thread its own, its room kept from page to page
        char name[32];
        for (qsizetype k = from + a; k < from + b; ++k) {
            const ChapterRow& row = rows.at(k);
            if (!all && !row.selected)
                continue;
            const auto end = std::to_chars(name, name + sizeof name - 5, row.id).ptr;
            std::memcpy(end, ".htm", 5);
            if (!core::PageWordSearch::readFileAt(dir, name, bytes))
                unread[size_t(k)] = 1;
            else if (search.mayHold(bytes))
                found[size_t(k)] = hitLines(bytes);
        }
    });
    ::close(dir);
}

QString ChapterTextTool::findRun(const QList<ChapterRow>& rows, const QString& novelId, int mode)
{
    QStringList hits(rows.size());
    // A plain find in the pages' text reads and searches the pages a block ahead on several threads (opening and
    // reading the files is most of its time), each page's lines that hold the word made there; the run then names
    // the rows that hold it, each as the library holds it when the run reaches it.
    const bool search = mode == 0 && inputs.target == Target::Text && !inputs.findText.isEmpty();
    constexpr qsizetype kBlock = 4096;
    std::vector<std::optional<QString>> found(search ? size_t(rows.size()) : 0);
    std::vector<char> unread(found.size(), 0);
    qsizetype searched = 0;
    doing_ = QStringLiteral("查找");
    const bool done = runRows(
        rows, novelId,
        [&](int i) {
            if (search) {
                if (i >= searched) {
                    searched = qMin<qsizetype>(rows.size(), i + kBlock);
                    searchPages(rows, novelId, i, searched, found, unread);
                }
                // A page that could not be read went with its chapter (moved away or deleted), or never came.
                if (!found[size_t(i)]) {
                    if (unread[size_t(i)])
                        gone_.gone(rowsDb(), rows[i].id);
                    return;
                }
            }
            // The row as it is now: its title names the hit, and its fields are what a find in them searches. A row
            // no longer the novel's was not searched, and is named.
            ChapterRow row = rows[i];
            if (!readRow(row, novelId)) {
                gone_.gone(rowsDb(), rows[i].id);
                return;
            }
            if (search)
                hits[i] = hitHead(row) + *std::exchange(found[size_t(i)], std::nullopt);
            else
                hits[i] = mode == 0 ? FindTextInChapter(row, novelId) : FindPatternInChapter(row, novelId, mode);
        },
        true, false);
    if (!done)
        return {};
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/find.htm");
    // A result page that could not be written is told, and none is shown: the pane would show an older one.
    QString error;
    if (!core::WriteTextFile(resultPage(hits.join(QString())), path, &error)) {
        tell(QStringLiteral("查找结果写入失败：") + path + QLatin1Char('\n') + error);
        return {};
    }
    if (!beside_)
        ctx_.DialogParam = QStringLiteral("Find"); // beside the window, its thread sets it once the run is over
    return path;
}

QString ChapterTextTool::scopeWord() const
{
    return inputs.all ? QStringLiteral("所有") : QStringLiteral("选中");
}

QString ChapterTextTool::replaceTextConfirm(int kind) const
{
    const QString lead = QStringLiteral("您是否确定将") + scopeWord() + QStringLiteral("章节");
    if (kind == 1)
        return lead + QStringLiteral("中的全角标点符号替换为半角标点符号吗?");
    if (kind == 2)
        return lead + QStringLiteral("中的半角标点符号替换为全角标点符号吗?");
    static const QString words[] = {QString(), QStringLiteral("标题"), QStringLiteral("分卷名"),
                                    QStringLiteral("下载地址")};
    return lead + words[int(inputs.target)] + QStringLiteral("中的\"") + inputs.findText +
           QStringLiteral("\"替换为\"") + inputs.replaceText + QLatin1Char('"');
}

QString ChapterTextTool::replaceInConfirm(int kind) const
{
    const QString lead = QStringLiteral("您是否确定将") + scopeWord();
    switch (kind) {
    case 1:
        return lead + QStringLiteral("章节中的\"") + inputs.left + QStringLiteral("\"与\"") + inputs.right +
               QStringLiteral("\"之间的内容替换为\"") + inputs.replText + QLatin1Char('"');
    case 2:
        return lead + QStringLiteral("符合正则表达式的内容替换为\"") + inputs.replace + QLatin1Char('"');
    case RemovePictures:
        return lead + QStringLiteral("章节中的图片移除吗？");
    case CentrePictures:
        return lead + QStringLiteral("章节中的图片居中吗？");
    case ZoomPictures:
        return lead + QStringLiteral("章节中图片通过ctrl+鼠标滚轮进行缩放吗？");
    default:
        return lead + QStringLiteral("章节中的内容清空吗？");
    }
}

QString ChapterTextTool::smallPicturesConfirm() const
{
    return QStringLiteral("您是否确定将") + scopeWord() + QStringLiteral("章节中已下载的<50k的图片移除吗？");
}

QString ChapterTextTool::toHalfWidth(const QString& text)
{
    QString out = text;
    for (int i = 0; i < 10; ++i)
        out.replace(kFull[i], kHalf[i]);
    return out;
}

QString ChapterTextTool::toFullWidth(const QString& text)
{
    QString out = core::CurlyQuotes(text);
    for (int i = 0; i < 10; ++i)
        out.replace(kHalf[i], kFull[i]);
    return out;
}

void ChapterTextTool::ReplaceTextInChapter(ChapterRow& row, const QString& novelId, int kind)
{
    const QString path = pagePath(novelId, row.id);
    core::PageForm form = core::PageForm::Gbk;
    if (kind == 1 || kind == 2) {
        const QString page = core::ReadPageFile(path, &form);
        if (!storedText().find(page).found())
            return;
        writePage(applyToBody(storedText(), page, [kind](const QString& body) {
                      return changeTextOnly(body, kind == 1 ? toHalfWidth : toFullWidth);
                  }),
                  path, form);
        return;
    }
    const QString& find = inputs.findText;
    const QString& repl = inputs.replaceText;
    auto column = [&](QString& value, Target which) {
        if (!value.contains(find))
            return false;
        const QString changed = core::ReplaceAll(value, find, repl);
        if (!storeColumn(row, which, value, changed))
            return false;
        value = changed;
        return true;
    };
    switch (inputs.target) {
    case Target::Title:
        if (column(row.title, Target::Title)) {
            // The title goes into the page encoded, as the page writer puts it there; the page is claimed for the
            // step, so no command changes it between the row's write and this one.
            if (QFileInfo::exists(path)) {
                // Read first: the page's form is known only once it has been read.
                const QString page = core::ReadPageFile(path, &form);
                writePage(core::RetitlePage(page, core::PlainTextToHtml(row.title)), path, form);
            }
        }
        return;
    case Target::Volume:
        column(row.volume, Target::Volume);
        return;
    case Target::ComeFrom:
        column(row.address, Target::ComeFrom);
        return;
    case Target::Text:
        break;
    }
    // The step has claimed the page.
    settlePage(row, novelId, rewritePageText(path, buffer_, false));
}

ChapterTextTool::PageRewrite ChapterTextTool::rewritePageText(const QString& path, QByteArray& buffer,
                                                              bool claim) const
{
    using Kind = PageRewrite::Kind;
    std::optional<core::PageClaim> claimed;
    if (claim && !claimed.emplace(ctx_.editedPages, path).taken())
        return {Kind::Held, {}};
    // A page whose bytes cannot hold the text stays as it is, unread and unwritten (a missing page too: an empty
    // file would only hide that it is missing).
    unsigned mode = 0;
    // The page read stays open until its new text is in its place: the old file's end (its room given back) comes
    // at this close, beside the other pages' work, rather than inside the rename, which the pages take in turn.
    struct Open
    {
        int fd = -1;
        ~Open()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } read;
    if (path.isEmpty() || !core::PageWordSearch::readFile(QFile::encodeName(path), buffer, &mode, &read.fd))
        return {!path.isEmpty() && !QFileInfo::exists(path) ? Kind::Missing : Kind::Unchanged, {}};
    if (!wordSearch().mayHold(buffer))
        return {Kind::Unchanged, {}};
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::DecodePage(buffer, &form);
    const QString spelling = core::TypedAsPage(inputs.replaceText);
    const QString changed = applyToBody(storedText(), page, [&](const QString& t) {
        return core::ReplaceShown(t, inputs.findText, spelling);
    });
    if (changed == page)
        return {Kind::Unchanged, {}};
    // Written back in the form it was read in, with the mode it was read with.
    QString error;
    if (!core::RewriteFileAtomically(core::EncodePage(changed, form), path, mode, &error))
        return {Kind::Failed, QStringLiteral("章节文件写入失败：") + path + QLatin1Char('\n') + error};
    return {Kind::Written, {}};
}

void ChapterTextTool::settlePage(const ChapterRow& row, const QString& novelId, const PageRewrite& done)
{
    using Kind = PageRewrite::Kind;
    switch (done.kind) {
    case Kind::Written:
        ++written_;
        break;
    case Kind::Failed:
        tell(done.failure);
        break;
    case Kind::Missing:
        if (stepFindsGone_)
            gone_.gone(rowsDb(), row.id);
        break;
    case Kind::Held: {
        ChapterRow held = row;
        if (readRow(held, novelId)) {
            QMutexLocker lock(&effectsMutex_);
            leftOpen_ << held.title.trimmed();
        } else {
            gone_.gone(rowsDb(), row.id);
        }
        break;
    }
    case Kind::Unchanged:
    case Kind::NotReached:
        break;
    }
}

bool ChapterTextTool::replacePagesRun(const QList<ChapterRow>& rows, const QString& novelId)
{
    beginRows(rows, novelId);
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    const qsizetype n = rows.size();
    // Read once here: the pages' threads only look them up.
    wordSearch();
    storedText().prepare();
    // A block of pages at a time is read, changed and written on a thread per core (opening, writing and renaming
    // the files is most of the work, the kernel's), in small pieces handed to whichever thread is free; the rows of
    // the block are then settled in order on the run's thread, which alone asks the library about them.
    constexpr qsizetype kBlock = 256;
    constexpr qsizetype kPiece = 8;
    std::vector<PageRewrite> done;
    int settled = 0;
    for (qsizetype from = 0; from < n; from += kBlock) {
        if (!bIsRunning || bIsClosing)
            return false;
        const qsizetype to = qMin(n, from + kBlock);
        done.assign(size_t(to - from), PageRewrite());
        core::runInPieces(to - from, kPiece, [&](qsizetype a, qsizetype b) {
            thread_local QByteArray bytes; // each thread its own, its room kept from page to page
            for (qsizetype k = from + a; k < from + b; ++k) {
                // Told to stop: no page is begun after that.
                if (!bIsRunning || bIsClosing)
                    return;
                if (inputs.all || rows.at(k).selected)
                    done[size_t(k - from)] = rewritePageText(pageIn(folder, rows.at(k).id), bytes, true);
            }
        });
        // Every page done is counted and named, also in a block cut short.
        bool cut = false;
        for (qsizetype k = from; k < to; ++k) {
            if (!inputs.all && !rows.at(k).selected)
                continue;
            const PageRewrite& page = done[size_t(k - from)];
            if (page.kind == PageRewrite::Kind::NotReached) {
                cut = true;
                continue;
            }
            settlePage(rows.at(k), novelId, page);
            if (page.kind == PageRewrite::Kind::Written)
                ++changed_;
            done_ = ++settled;
            if (progress && inputs.all)
                progress(int((k + 1) * 100 / n));
        }
        if (cut)
            return false;
    }
    return true;
}

void ChapterTextTool::ReplaceInChapterFile(const ChapterRow& row, const QString& novelId, const QString& left,
                                           const QString& right, const QString& replacement, int kind)
{
    const QString path = pagePath(novelId, row.id);
    if (!QFileInfo::exists(path))
        return;
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::ReadPageFile(path, &form);
    QString out = page;
    bool ok = true;
    switch (kind) {
    case 1:
    case 2: {
        // Matched in what the page shows. Between markers the replacement is what the user typed, as text unless it
        // is markup; an expression's replacement is page source, its group references the page's own spelling.
        const auto expression = core::Regex::cached(
            kind == 1 ? core::RegExpEscape(left) + QStringLiteral("[\\s\\S]+?") + core::RegExpEscape(right)
                      : inputs.regExp);
        const QString typed = core::TypedAsPage(replacement);
        out = applyToBody(storedText(), page, [&](const QString& t) {
            core::Regex::Status status = core::Regex::Status::Ok;
            const QString changed = core::ReplaceShown(
                t, *expression,
                [&](const core::Regex::Match& m) {
                    return kind == 1 ? typed : core::Regex::expandReplacement(replacement, m);
                },
                &status);
            ok = ok && status == core::Regex::Status::Ok;
            return changed;
        });
        break;
    }
    case RemovePictures:
        out = applyToBody(storedText(), page, [](const QString& body) {
            return rewriteTags(body, pictureTags(body), [](const core::PageTag&, const QString&) { return QString(); });
        });
        break;
    case CentrePictures: {
        bool found = false;
        out = applyToBody(storedText(), page, [&found](const QString& body) {
            const QList<core::PageTag> tags = pictureTags(body);
            found = found || !tags.isEmpty();
            return rewriteTags(body, tags, [](const core::PageTag&, const QString& tag) {
                return QStringLiteral("<center>") + tag + QStringLiteral("</center>");
            });
        });
        if (!found)
            return;
        break;
    }
    case ZoomPictures: {
        // Each picture gets the mark the pane's own zoom script looks for; the page gets no script of its own,
        // since the pane never runs a page's scripts. Pictures already marked (also by the older inline handler)
        // stay as they are.
        bool marked = false;
        out = applyToBody(storedText(), page, [&marked](const QString& body) {
            return rewriteTags(body, pictureTags(body), [&marked](const core::PageTag& tag, const QString& t) {
                if (std::any_of(tag.attributes.cbegin(), tag.attributes.cend(), [](const core::PageAttribute& a) {
                        return a.name == zoomAttribute() || a.name == QLatin1String("onmousewheel");
                    }))
                    return t;
                marked = true;
                const qsizetype close = tag.selfClosing ? t.size() - 2 : t.size() - 1;
                return t.left(close) + QLatin1Char(' ') + zoomAttribute() + t.mid(close);
            });
        });
        if (!marked)
            return;
        break;
    }
    case ClearContent: {
        const download::StoredChapterText::Span span = storedText().find(page);
        if (!span.found() || span.from == span.to)
            return;
        out = page.left(span.from) + page.mid(span.to);
        break;
    }
    default:
        return;
    }
    if (!ok || out == page)
        return; // a rejected expression leaves the page as it was
    if (!writePage(out, path, form) || kind != RemovePictures)
        return;
    // The chapter's pictures it no longer shows go, as a delete takes them.
    QStringList shown = core::PagePictureNames(page);
    shown.removeIf([](const QString& name) { return !core::IsChapterPictureName(name); });
    dropPictures(novelId, row.id, out, shown);
}

void ChapterTextTool::RemoveSmallPictures(const QString& novelId, qint64 id)
{
    const QString path = pagePath(novelId, id);
    if (!QFileInfo(path).isFile())
        return;
    core::PageForm form = core::PageForm::Gbk;
    QString page = core::ReadPageFile(path, &form);
    // The chapter's pictures are the files its page shows by a bare name, whatever novel's name they carry (a
    // chapter moved from another novel keeps its pictures' names).
    const QStringList names = core::PagePictureNames(page);
    const QString folder = core::NovelFolderPath(ctx_, novelId) + QLatin1Char('/');
    QSet<QString> small;
    for (const QString& name : names) {
        if (yield)
            yield();
        const QFileInfo file(folder + name);
        if (file.isFile() && file.size() < 50000)
            small.insert(name);
    }
    // Only the tag goes, never the text after it: each picture tag the parser reads whose src names a small file.
    QStringList removed;
    QList<core::PageTag> tags = pictureTags(page);
    tags.removeIf([&](const core::PageTag& tag) {
        const core::PageAttribute* src = tag.attribute(QLatin1StringView("src"));
        if (!src || !small.contains(src->value.trimmed()))
            return true;
        if (!removed.contains(src->value.trimmed()))
            removed << src->value.trimmed();
        return false;
    });
    page = rewriteTags(page, tags, [](const core::PageTag&, const QString&) { return QString(); });
    if (removed.isEmpty())
        return;
    if (!writePage(page, path, form))
        return;
    // A picture file goes only once the page no longer shows it, and no other page of the novel does.
    dropPictures(novelId, id, page, removed);
}

void ChapterTextTool::dropPictures(const QString& novelId, qint64 id, const QString& page, const QStringList& names)
{
    const QString folder = core::NovelFolderPath(ctx_, novelId);
    if (folder.isEmpty() || names.isEmpty())
        return;
    // A run reads the novel's pages once, at its first picture, and follows the pages written since (its own and any
    // other command's); a single chapter asks about its own pictures only.
    if (!bIsRunning) {
        core::RemoveUnshownPictures(folder, names, core::PictureUse::read(folder, names));
        return;
    }
    afterPage_ = [this, folder, id, page, names] {
        if (!pictureUse_ || pictureFolder_ != folder) {
            pictureUse_ = std::make_unique<core::PictureUse>(core::PictureUse::read(folder));
            pictureFolder_ = folder;
        }
        pictureUse_->update(id, page);
        core::RemoveUnshownPictures(folder, names, *pictureUse_);
    };
}

bool ChapterTextTool::writePage(const QString& page, const QString& path, core::PageForm form, unsigned mode)
{
    // Written back in the form it was read in: a UTF-16 page stays UTF-16, a GBK page GBK.
    QString error;
    if (mode ? core::RewriteFileAtomically(core::EncodePage(page, form), path, mode, &error)
             : core::WritePageFile(page, path, form, &error)) {
        ++written_;
        return true;
    }
    tell(QStringLiteral("章节文件写入失败：") + path + QLatin1Char('\n') + error);
    return false;
}

bool ChapterTextTool::ReplaceTextInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind)
{
    if (bIsRunning)
        return false; // one run at a time: its end would stop the other
    bIsRunning = true;
    const bool done = replaceTextRun(rows, novelId, kind);
    bIsRunning = false;
    return done;
}

bool ChapterTextTool::replaceTextRun(QList<ChapterRow>& rows, const QString& novelId, int kind)
{
    // A replace in a row's field works on the field as it is when the run reaches the row.
    const bool inFields = kind == 0 && inputs.target != Target::Text;
    doing_ = QStringLiteral("处理");
    // The text replace reads each page first: a page that is not there is asked after only then.
    stepFindsGone_ = !inFields && kind == 0;
    struct StepFindsGone
    {
        bool& flag;
        ~StepFindsGone() { flag = false; }
    } findsGone{stepFindsGone_};
    // Pages are done several at a time unless a caller turns between chapters (then one after the other, in turn).
    if (!inFields && kind == 0 && !yield)
        return replacePagesRun(rows, novelId);
    const bool done = runRows(
        rows, novelId,
        [&](int i) {
            if (!inFields) {
                ReplaceTextInChapter(rows[i], novelId, kind);
            } else if (readRow(rows[i], novelId)) {
                if (rowRead)
                    rowRead(rows[i].id);
                ReplaceTextInChapter(rows[i], novelId, kind);
            } else {
                gone_.gone(rowsDb(), rows[i].id);
            }
        },
        false, true);
    // The contents page lists titles and volume names: it follows them, also after a run cut short.
    if (listChanged_ && beside_) {
        QMutexLocker lock(&effectsMutex_);
        effects_.listPageChanged = true;
    } else if (listChanged_) {
        writeListPage(novelId);
    }
    return done;
}

void ChapterTextTool::writeListPage(const QString& novelId)
{
    core::NovelRecord rec;
    if (!core::LoadNovelRecord(ctx_, novelId, rec))
        return;
    download::ChapterPageWriter pages(ctx_);
    if (!download::NovelPageWriter(ctx_, pages).WriteListPage(rec))
        ctx_.message(QStringLiteral("目录页写入失败：") + core::BookcasePath(ctx_, novelId),
                     core::MessageIcon::Exclamation);
}

bool ChapterTextTool::ReplaceInChapters(QList<ChapterRow>& rows, const QString& novelId, int kind)
{
    if (bIsRunning || refuseExpression(kind))
        return false;
    bIsRunning = true;
    const bool done = replaceInRun(rows, novelId, kind);
    bIsRunning = false;
    return done;
}

bool ChapterTextTool::replaceInRun(QList<ChapterRow>& rows, const QString& novelId, int kind)
{
    pictureUse_.reset();
    doing_ = QStringLiteral("处理");
    const bool done = runRows(
        rows, novelId,
        [&](int i) {
            ReplaceInChapterFile(rows[i], novelId, inputs.left, inputs.right,
                                 kind == 1 ? inputs.replText : inputs.replace, kind);
        },
        false, true);
    pictureUse_.reset(); // and its watch of the folder's pages
    return done;
}

bool ChapterTextTool::RemoveSmallPicturesInChapters(const QList<ChapterRow>& rows, const QString& novelId)
{
    if (bIsRunning)
        return false;
    bIsRunning = true;
    const bool done = smallPicturesRun(rows, novelId);
    bIsRunning = false;
    return done;
}

bool ChapterTextTool::smallPicturesRun(const QList<ChapterRow>& rows, const QString& novelId)
{
    pictureUse_.reset();
    doing_ = QStringLiteral("处理");
    const bool done = runRows(
        rows, novelId, [&](int i) { RemoveSmallPictures(novelId, rows[i].id); }, false, true);
    pictureUse_.reset();
    return done;
}

} // namespace editor
