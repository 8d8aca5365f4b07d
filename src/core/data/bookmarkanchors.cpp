#include "core/data/bookmarkanchors.h"

#include "core/html/markuptext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace core {

namespace {

// Characters of text around an anchor that find its place again: a bookmark marks at most 20.
constexpr int kPassage = 20;
constexpr int kShortest = 4;

// The anchor as any serialiser wrote it: name quoted or not, with or without </img>; the number not followed by a
// digit, so "001" never takes "0010".
QString anchorPattern(const QString& number)
{
    return QStringLiteral("<a\\s+name=[\"']?(") + number +
           QStringLiteral(")(?![0-9])[\"']?\\s*>\\s*</a>\\s*<img[^>]*bookmark\\.gif[^>]*>(\\s*</img>)?");
}

// One visible character of the text, with the span of the page it comes from.
struct Glyph
{
    QChar c;
    qsizetype from;
    qsizetype to;
    qsizetype owner; // where an anchor for it goes when it is a textarea's text, else -1
    qsizetype before() const { return owner < 0 ? from : owner; }
    qsizetype after() const { return owner < 0 ? to : owner; }
};

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x3000);
}

QChar entityChar(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                  : name.mid(1).toUInt(&ok, 10);
        return ok && code > 0 && code < 0x10000 ? QChar(char16_t(code)) : QChar(0xFFFC);
    }
    static const std::pair<const char*, char16_t> named[] = {{"nbsp", u' '}, {"amp", u'&'},  {"lt", u'<'},
                                                             {"gt", u'>'},   {"quot", u'"'}, {"apos", u'\''},
                                                             {"emsp", u' '}, {"ensp", u' '}, {"thinsp", u' '}};
    for (const auto& [n, c] : named)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return QChar(c);
    return QChar(0xFFFC); // the same entity reads the same in either page
}

// Where the body stands, as the parser reads the page: between the marker comments, else from where the body
// begins (the whole text without one). A marker's text inside a textarea, a title or a comment is none.
std::pair<qsizetype, qsizetype> bodySpan(const QString& page)
{
    if (const std::optional<TextSpan> body = MarkedBody(page))
        return {body->from, body->to};
    return {page.size() - PageBody(page).size(), page.size()};
}

// The body's visible characters, blanks left out: the text the parser reads, never a tag, a comment or what a
// script, a style or a title holds.
std::vector<Glyph> glyphsOf(const QString& page)
{
    const auto [from, to] = bodySpan(page);
    std::vector<Glyph> out;
    for (const ShownPiece& shown : ShownTextPieces(page)) {
        const TextSpan& span = shown.span;
        if (span.to <= from)
            continue;
        if (span.from >= to)
            break;
        const qsizetype end = std::min(span.to, to);
        qsizetype i = std::max(span.from, from);
        while (i < end) {
            const QChar c = page[i];
            if (c == u'&') {
                // An entity: "&", a name or number of a few letters and digits, ";".
                qsizetype semi = i + 1;
                while (semi < end && semi - i <= 10 &&
                       (page[semi].isLetterOrNumber() || (semi == i + 1 && page[semi] == u'#')) &&
                       page[semi].unicode() < 0x80)
                    ++semi;
                if (semi < end && page[semi] == u';' && semi > i + 1) {
                    const QChar decoded = entityChar(QStringView(page).mid(i + 1, semi - i - 1));
                    if (!isBlank(decoded))
                        out.push_back({decoded, i, semi + 1, shown.owner});
                    i = semi + 1;
                    continue;
                }
            }
            if (!isBlank(c))
                out.push_back({c, i, i + 1, shown.owner});
            ++i;
        }
    }
    return out;
}

QString textOf(const std::vector<Glyph>& glyphs)
{
    QString text(qsizetype(glyphs.size()), Qt::Uninitialized);
    for (size_t k = 0; k < glyphs.size(); ++k)
        text[qsizetype(k)] = glyphs[k].c;
    return text;
}

// The lengths tried for a passage: the whole of it, then halves down to a few characters.
QList<qsizetype> lengthsOf(qsizetype n)
{
    QList<qsizetype> out;
    if (n > 0)
        out << n;
    for (qsizetype m = n / 2; m >= kShortest; m /= 2)
        out << m;
    return out;
}

// The occurrence of `what` in `text` nearest to the relative place `at`; -1 when there is none.
qsizetype nearest(const QString& text, const QString& what, double at)
{
    qsizetype best = -1;
    double distance = 2;
    const double size = std::max<qsizetype>(1, text.size());
    for (qsizetype k = text.indexOf(what); k >= 0; k = text.indexOf(what, k + 1)) {
        const double d = std::abs(double(k) / size - at);
        if (d < distance) {
            distance = d;
            best = k;
        }
    }
    return best;
}

} // namespace

QString BookmarkAnchors::markup(const QString& number)
{
    return QStringLiteral("<a name=") + number + QStringLiteral("></a><img src=\"../bookmark.gif\"></img>");
}

bool BookmarkAnchors::holds(const QString& page, const QString& number)
{
    return !number.isEmpty() && QRegularExpression(anchorPattern(QRegularExpression::escape(number)),
                                                   QRegularExpression::CaseInsensitiveOption)
                                    .match(page)
                                    .hasMatch();
}

QString BookmarkAnchors::without(const QString& page, const QString& number, bool* removed)
{
    QString result = page;
    if (!number.isEmpty())
        result.remove(QRegularExpression(anchorPattern(QRegularExpression::escape(number)),
                                         QRegularExpression::CaseInsensitiveOption));
    if (removed)
        *removed = result.size() != page.size();
    return result;
}

QList<BookmarkAnchors::Place> BookmarkAnchors::placesIn(const QString& page)
{
    QList<Place> places;
    if (!page.contains(QLatin1String("bookmark.gif"), Qt::CaseInsensitive))
        return places;
    const std::vector<Glyph> glyphs = glyphsOf(page);
    const QString text = textOf(glyphs);
    const auto [from, to] = bodySpan(page);
    static const QRegularExpression anchor(anchorPattern(QStringLiteral("\\d+")),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = anchor.globalMatch(page, from); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() >= to)
            break;
        // The first character after the anchor.
        // An anchor's likeness that the page shows as text (in a textarea) is no anchor.
        const auto first = std::lower_bound(glyphs.cbegin(), glyphs.cend(), m.capturedStart(),
                                            [](const Glyph& g, qsizetype at) { return g.from < at; });
        if (first != glyphs.cend() && first->from == m.capturedStart())
            continue;
        const auto next = std::lower_bound(glyphs.cbegin(), glyphs.cend(), m.capturedEnd(),
                                           [](const Glyph& g, qsizetype at) { return g.from < at; });
        const qsizetype k = next - glyphs.cbegin();
        Place p;
        p.number = m.captured(1);
        p.after = text.mid(k, kPassage);
        p.before = text.mid(std::max<qsizetype>(0, k - kPassage), std::min<qsizetype>(k, kPassage));
        p.at = text.isEmpty() ? 0 : double(k) / double(text.size());
        places << p;
    }
    return places;
}

QString BookmarkAnchors::placeInto(const QString& page, const QList<Place>& places, QStringList* lost)
{
    if (places.isEmpty())
        return page;
    const std::vector<Glyph> glyphs = glyphsOf(page);
    const QString text = textOf(glyphs);
    QList<std::pair<qsizetype, QString>> inserts; // position in the page, anchor
    for (const Place& p : places) {
        if (holds(page, p.number))
            continue; // the new page has it already
        qsizetype at = -1;
        for (qsizetype n : lengthsOf(p.after.size())) {
            const qsizetype k = nearest(text, p.after.left(n), p.at);
            if (k >= 0) {
                at = glyphs[size_t(k)].before();
                break;
            }
        }
        if (at < 0) {
            for (qsizetype n : lengthsOf(p.before.size())) {
                const QString tail = p.before.right(n);
                const qsizetype k = nearest(text, tail, p.at);
                if (k >= 0) {
                    at = glyphs[size_t(k + tail.size() - 1)].after();
                    break;
                }
            }
        }
        if (at < 0) {
            if (lost)
                *lost << p.number;
            continue;
        }
        inserts.append({at, markup(p.number)});
    }
    // From the end backwards, so each position still holds; anchors at one place keep their order.
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QString out = page;
    for (qsizetype k = 0; k < inserts.size(); ++k) {
        qsizetype run = k;
        QString together;
        while (run < inserts.size() && inserts[run].first == inserts[k].first)
            together += inserts[run++].second;
        out.insert(inserts[k].first, together);
        k = run - 1;
    }
    return out;
}

} // namespace core
