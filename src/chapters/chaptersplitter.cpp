#include "chapters/chaptersplitter.h"

#include "chapters/chapterpages.h"
#include "core/html/chaptermarkup.h"
#include "core/html/markuptext.h"
#include "core/text/charactercount.h"
#include "core/library/contentsbehind.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/showntext.h"
#include "core/text/stringroutines.h"
#include "core/text/regex.h"
#include "core/text/webroutines.h"

#include <QDateTime>

#include <algorithm>

namespace chapters {

namespace {

// The text of a stretch of a body (which begins outside any tag) as the parser reads it.
QString shownText(const QString& html)
{
    return core::MarkupTexts(html, {{0, html.size()}}).value(0);
}

} // namespace

QString ChapterSplitter::GetPlainText(const QString& html)
{
    // What the page shows, its markup read by the parser: a GB page's "&#NNNN;" is the character its UTF-8 twin
    // holds, and a comment or a quoted ">" leaves nothing behind.
    QString text = shownText(html);
    text.remove(QStringLiteral("\r\n"));
    for (const char* c : {"\r", "\n", "\t", "<", ">"})
        text.remove(QLatin1String(c));
    text = text.trimmed();
    if (text.isEmpty())
        return html;
    const qsizetype blanks = text.indexOf(QStringLiteral("    "));
    if (blanks >= 3)
        text = text.left(blanks);
    return text;
}

QString ChapterSplitter::GetPartTitle(const QString& piece)
{
    // Up to the earliest break after the first character, at most 59 characters as the page shows them (a reference
    // is one, and never cut).
    qsizetype end = 0;
    for (int k = 0; k < 59 && end < piece.size(); ++k)
        end = core::CharacterEnd(piece, end);
    const qsizetype second = core::CharacterEnd(piece, 0);
    for (QChar c : QStringLiteral("<，：！。？…?!:~─")) {
        const qsizetype i = piece.indexOf(c, second);
        if (i >= 0 && i < end)
            end = i;
    }
    return GetPlainText(piece.left(end));
}

namespace {

// One piece of markup in a body: a tag, a comment or a declaration, with the element it opens or closes.
struct Markup
{
    qsizetype from = 0, to = 0; // [from, to)
    QString name;               // lower case; empty for a comment or declaration
    bool opens = false;         // an opening tag of an element that holds content
    bool closes = false;        // an end tag
};

bool isVoid(const QString& name)
{
    static const QStringList names = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                      "link", "meta", "param", "source", "track", "wbr"};
    return names.contains(name);
}

// Every tag, comment and declaration of the body in order, read as the HTML tokenizer reads them; a "<" that starts
// none of them is text.
QList<Markup> readMarkup(const QString& body)
{
    QList<Markup> out;
    const qsizetype n = body.size();
    for (qsizetype i = body.indexOf(u'<'); i >= 0 && i < n; i = body.indexOf(u'<', i)) {
        const qsizetype to = core::MarkupEnd(body, i);
        if (to == i) {
            ++i; // a "<" before text or a blank is text
            continue;
        }
        Markup m;
        m.from = i;
        m.to = to;
        const QChar next = body.at(i + 1);
        const bool end = next == u'/';
        if (next != u'!' && next != u'?') {
            qsizetype k = i + (end ? 2 : 1);
            const qsizetype nameFrom = k;
            while (k < to && body.at(k).unicode() < 128 && (body.at(k).isLetterOrNumber() || body.at(k) == u'-'))
                ++k;
            if (k > nameFrom) {
                m.name = body.mid(nameFrom, k - nameFrom).toLower();
                m.closes = end;
                const bool selfClosed = QStringView(body).mid(m.from, m.to - m.from).endsWith(QLatin1String("/>"));
                m.opens = !end && !selfClosed && !isVoid(m.name);
            }
        }
        out.append(m);
        i = to;
    }
    return out;
}

// The elements open at each position asked for (ascending), as the opening tags that opened them. An end tag closes
// the latest open element of its name; a paragraph, list item or cell opened on an open one of its kind closes it
// first, as browsers read them.
QList<QList<const Markup*>> openAt(const QList<Markup>& markup, const QList<qsizetype>& positions)
{
    static const QStringList closesItsKind = {"p", "li", "dt", "dd", "tr", "td", "th", "option"};
    QList<QList<const Markup*>> out;
    QList<const Markup*> stack;
    qsizetype k = 0;
    for (qsizetype at : positions) {
        for (; k < markup.size() && markup[k].to <= at; ++k) {
            const Markup& m = markup[k];
            if (m.opens) {
                if (!stack.isEmpty() && stack.last()->name == m.name && closesItsKind.contains(m.name))
                    stack.removeLast();
                stack.append(&m);
            } else if (m.closes) {
                for (qsizetype s = stack.size() - 1; s >= 0; --s)
                    if (stack[s]->name == m.name) {
                        stack.resize(s);
                        break;
                    }
            }
        }
        out.append(stack);
    }
    return out;
}

// The markup span [from, to) holding the position, or null when it stands in text.
const Markup* markupAround(const QList<Markup>& markup, qsizetype at)
{
    auto it = std::upper_bound(markup.cbegin(), markup.cend(), at,
                               [](qsizetype p, const Markup& m) { return p < m.from; });
    if (it == markup.cbegin())
        return nullptr;
    --it;
    return at > it->from && at < it->to ? &*it : nullptr;
}

// The span [from, to) of the character reference holding the position inside it (after its "&"), else {-1, -1}: the
// references the count reads as one character.
std::pair<qsizetype, qsizetype> entityAround(const QString& body, qsizetype at)
{
    // A name is at most 32 letters; a number longer than that is no page's writing.
    constexpr qsizetype kLongest = 40;
    if (at <= 0 || at >= body.size())
        return {-1, -1};
    const qsizetype window = std::max<qsizetype>(0, at - kLongest);
    const qsizetype amp = QStringView(body).mid(window, at - window).lastIndexOf(u'&');
    if (amp < 0)
        return {-1, -1};
    const qsizetype from = window + amp;
    const qsizetype to = core::ReferenceEnd(body, from);
    return to > at ? std::pair{from, to} : std::pair<qsizetype, qsizetype>{-1, -1};
}

// What a reader sees of a stretch of the body, blanks left out.
bool holdsText(const QString& html)
{
    // Every reference read, as the count reads them: a stretch of "&#160;" in GB is as blank as one of U+00A0.
    const QString text = shownText(html);
    for (QChar c : std::as_const(text))
        if (!c.isSpace() && c != QChar(0x3000) && c != QChar(0xA0))
            return true;
    return false;
}

// The markup and indentation right before a heading go with it: the cut moves back over opening tags and blank
// characters or references (line breaks between them included), never over text, an end tag or a line break tag,
// and not over line breaks alone.
qsizetype cutBefore(const QString& body, const QList<Markup>& markup, qsizetype at, qsizetype floor)
{
    static const QStringList blanks = {"&nbsp;", "&#160;", "&#12288;", "&ensp;", "&emsp;", "&thinsp;"};
    qsizetype cut = at;
    while (at > floor) {
        while (at > floor && body.at(at - 1).isSpace() && body.at(at - 1) != QChar(0xA0))
            --at;
        if (at <= floor)
            break;
        const QChar c = body.at(at - 1);
        if (c == QChar(0x3000) || c == QChar(0xA0)) {
            cut = --at;
            continue;
        }
        bool moved = false;
        if (c == u';') {
            for (const QString& blank : blanks)
                if (at - blank.size() >= floor &&
                    QStringView(body).mid(at - blank.size(), blank.size()).compare(blank, Qt::CaseInsensitive) == 0) {
                    cut = at -= blank.size();
                    moved = true;
                    break;
                }
        } else if (c == u'>') {
            const Markup* m = markupAround(markup, at - 1);
            if (m && m->opens && m->from >= floor) {
                cut = at = m->from;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return cut;
}

// The body cut at the positions (ascending, inside it), each piece's markup whole: a piece that begins inside
// elements opens them again, and one that ends inside elements closes them, so each piece's page is well formed
// where the body is. A piece without text joins the next one (the last joins the one before).
QStringList cutBody(const QString& body, QList<qsizetype> cuts, const QList<Markup>& markup)
{
    QList<qsizetype> bounds{0};
    for (qsizetype c : std::as_const(cuts))
        if (c > bounds.last() && c < body.size())
            bounds.append(c);
    bounds.append(body.size());
    // Text-less stretches join their neighbours.
    for (qsizetype i = 0; i + 1 < bounds.size() && bounds.size() > 2;) {
        if (holdsText(body.mid(bounds[i], bounds[i + 1] - bounds[i]))) {
            ++i;
            continue;
        }
        bounds.removeAt(i + 2 < bounds.size() ? i + 1 : i);
    }
    const QList<QList<const Markup*>> open = openAt(markup, bounds);
    QStringList pieces;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        QString piece;
        for (const Markup* m : open[i])
            piece += body.mid(m->from, m->to - m->from);
        piece += body.mid(bounds[i], bounds[i + 1] - bounds[i]);
        // The body's own end keeps what it leaves open: the page around it may close it.
        if (i + 2 < bounds.size())
            for (qsizetype s = open[i + 1].size() - 1; s >= 0; --s)
                piece += QStringLiteral("</") + open[i + 1][s]->name + QLatin1Char('>');
        pieces << piece;
    }
    return pieces;
}

// Where the reader's text of a piece begins: past the markup and blanks that open it.
qsizetype firstText(const QString& piece)
{
    const QList<Markup> markup = readMarkup(piece);
    qsizetype at = 0;
    for (;;) {
        while (at < piece.size() && (piece.at(at).isSpace() || piece.at(at) == QChar(0x3000)))
            ++at;
        if (at < piece.size() && piece.at(at) == u'<') {
            if (const Markup* m = markupAround(markup, at + 1); m && m->from == at) {
                at = m->to;
                continue;
            }
        }
        if (at < piece.size() && piece.at(at) == u'&') {
            const auto [from, to] = entityAround(piece, at + 1);
            if (from == at && !holdsText(piece.mid(from, to - from))) {
                at = to;
                continue;
            }
        }
        return at;
    }
}

} // namespace

QList<ChapterSplitter::Piece> ChapterSplitter::piecesByPattern(const QString& body, const QString& pattern, int& count)
{
    QList<Piece> pieces;
    count = 0;
    const auto re = core::Regex::cached(pattern);
    // Matched in what the body shows: "&#10047;" is ✿ in a GB page as the character itself is in a UTF-8 one.
    const core::ShownText shown(body);
    core::Regex::Status status = core::Regex::Status::Ok;
    const QList<core::Regex::Match> matches = re->matchAll(shown.text(), &status);
    if (status != core::Regex::Status::Ok || matches.isEmpty())
        return pieces;
    // Only a match in the text cuts: never one inside a tag, a comment or a character reference.
    const QList<Markup> markup = readMarkup(body);
    QList<qsizetype> cuts;
    for (const core::Regex::Match& m : matches) {
        if (m.length() == 0 || !shown.isBoundary(m.start()))
            continue;
        const qsizetype at = shown.pageAt(m.start());
        if (markupAround(markup, at))
            continue;
        const qsizetype cut = cutBefore(body, markup, at, cuts.isEmpty() ? 0 : cuts.last());
        if (cuts.isEmpty() || cut > cuts.last())
            cuts.append(cut);
    }
    if (cuts.isEmpty())
        return pieces;
    for (const QString& piece : cutBody(body, cuts, markup))
        pieces.append({GetPartTitle(piece.mid(firstText(piece))), piece});
    count = int(pieces.size());
    return pieces;
}

QList<ChapterSplitter::Piece> ChapterSplitter::piecesByLength(const QString& body, int n, const QString& title)
{
    QList<Piece> pieces;
    if (n <= 0)
        return pieces;
    const QList<Markup> markup = readMarkup(body);
    QList<qsizetype> cuts;
    qsizetype at = 0;
    for (;;) {
        // n whole characters on (a pair of surrogates or a letter with its marks is one); a rest of n or fewer makes
        // no further cut.
        qsizetype next = at;
        for (int k = 0; k < n && next < body.size(); ++k)
            next = core::CharacterEnd(body, next);
        if (next >= body.size())
            break;
        at = next;
        // Inside a tag: after its ">". (A character reference is one character: no cut falls inside one.)
        if (const Markup* m = markupAround(markup, at))
            at = m->to;
        if (at < body.size())
            cuts.append(at);
    }
    for (const QString& piece : cutBody(body, cuts, markup))
        pieces.append({title + QLatin1Char('-') + QString::number(pieces.size() + 1), piece});
    return pieces;
}

bool ChapterSplitter::readSource(const QString& novelId, qint64 chapterId, core::StoredPage& page, QString& body)
{
    if (!ChapterPages::read(ctx_, ChapterPages::pagePath(ctx_, novelId, chapterId), page))
        return false;
    body = ChapterPages::body(ctx_, page.text);
    return true;
}

QList<qint64> ChapterSplitter::store(const QString& novelId, qint64 chapterId, const QString& comeFrom,
                                     const QList<Piece>& pieces, const core::StoredPage& source)
{
    QList<qint64> ids;
    if (pieces.isEmpty() || ChapterPages::folder(ctx_, novelId).isEmpty())
        return ids;
    QStringList written;
    QString error;
    const bool committed = core::InTransaction(ctx_.DBConnection, [&] {
        if (!core::ContentsBehind::mark(ctx_.DBConnection, novelId))
            return false;
        const qint64 order = core::ChapterOrderById(ctx_, chapterId);
        if (!core::ExecuteSQL(ctx_.DBConnection,
                              QStringLiteral("update book_novelcontent set Displayorder=Displayorder+? where "
                                             "NovelID=? and Displayorder>?"),
                              {qint64(pieces.size()), novelId, order}))
            return false;
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype m = 0; m < pieces.size(); ++m) {
            const Piece& piece = pieces[m];
            const core::SqlStatus st = core::ExecuteSQL(
                ctx_.DBConnection,
                QStringLiteral("insert into book_novelcontent(NovelID,Title,Displayorder,ComeFrom,DownDate,DownTime,"
                               "BIsRead,WordNums) values(?,?,?,?,?,?,'0',?)"),
                {novelId, piece.title, order + m + 1, comeFrom, now.toString(QStringLiteral("yyyy-MM-dd")),
                 now.toString(QStringLiteral("HH:mm:ss")), core::ShownLength(piece.text)});
            if (!st)
                return false;
            ids.append(st.insertId);
            const QString path = ChapterPages::pagePath(ctx_, novelId, st.insertId);
            written << path;
            if (!ChapterPages::writePage(ctx_, path,
                                         ChapterPages::pageFrom(ctx_, source, piece.text, piece.title, true),
                                         source.form, &error)) {
                ctx_.message(QStringLiteral("章节文件写入失败：") + error, core::MessageIcon::Exclamation);
                return false;
            }
        }
        return true;
    });
    if (!committed) {
        for (const QString& path : std::as_const(written))
            core::DeleteFileIfExists(path);
        ids.clear();
    }
    return ids;
}

} // namespace chapters
