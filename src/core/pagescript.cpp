#include "core/pagescript.h"

#include "core/chinesescript.h"
#include "core/platform/regex.h"

namespace core {

namespace {

const QString kBodyStart = QStringLiteral("<!--BookContent Start-->");
const QString kBodyEnd = QStringLiteral("<!--BookContent End-->");

// The marker as a conversion of the whole page to traditional characters leaves it.
QString convertedMarker()
{
    return QStringLiteral("<!--Pelvora樣式-->");
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The end of a start or end tag that begins at `at` (its "<"): the position after its ">", quoted attribute
// values passed over; the text's end when it never closes.
qsizetype tagEnd(const QString& html, qsizetype at)
{
    const qsizetype n = html.size();
    bool afterEquals = false;
    for (qsizetype i = at + 1; i < n; ++i) {
        const QChar c = html[i];
        if (c == u'>')
            return i + 1;
        if ((c == u'"' || c == u'\'') && afterEquals) {
            const qsizetype close = html.indexOf(c, i + 1);
            if (close < 0)
                return n;
            i = close;
            afterEquals = false;
            continue;
        }
        if (c == u'=')
            afterEquals = true;
        else if (!c.isSpace())
            afterEquals = false;
    }
    return n;
}

// The end of the markup that begins at `at` (a "<"): a comment, a declaration, a tag, or a script or style element
// with its content. -1 when the "<" is text.
qsizetype markupEnd(const QString& html, qsizetype at)
{
    const qsizetype n = html.size();
    if (at + 1 >= n)
        return -1;
    const QStringView rest = QStringView(html).mid(at);
    if (rest.startsWith(u"<!--")) {
        const qsizetype close = html.indexOf(QStringLiteral("-->"), at + 4);
        return close < 0 ? n : close + 3;
    }
    const QChar next = html[at + 1];
    if (next == u'!' || next == u'?' || (next == u'/' && at + 2 < n && isAsciiLetter(html[at + 2])))
        return tagEnd(html, at);
    if (!isAsciiLetter(next))
        return -1;
    const qsizetype end = tagEnd(html, at);
    for (const QString& raw : {QStringLiteral("script"), QStringLiteral("style")}) {
        const QStringView name = rest.mid(1, raw.size());
        const qsizetype after = 1 + raw.size();
        if (name.compare(raw, Qt::CaseInsensitive) != 0 ||
            (rest.size() > after && (isAsciiLetter(rest[after]) || rest[after].isDigit())))
            continue;
        // Their content is no text a reader reads, whatever it holds.
        const qsizetype close = html.indexOf(QStringLiteral("</") + raw, end, Qt::CaseInsensitive);
        return close < 0 ? n : tagEnd(html, close);
    }
    return end;
}

// Converts, in `out`, the text of html[from, to) between its markup; lengths never change, so positions hold.
void convertRange(QString& out, const QString& html, qsizetype from, qsizetype to, bool toTraditional)
{
    qsizetype text = from;
    qsizetype i = from;
    const auto flush = [&](qsizetype end) {
        if (end > text)
            out.replace(text, end - text, ConvertChineseScript(html.mid(text, end - text), toTraditional));
    };
    while (i < to) {
        if (html[i] != u'<') {
            ++i;
            continue;
        }
        const qsizetype end = markupEnd(html, i);
        if (end < 0) {
            ++i;
            continue;
        }
        flush(i);
        i = text = std::min(end, to);
    }
    flush(to);
}

} // namespace

QString OwnStyleMarker()
{
    return QStringLiteral("<!--Pelvora样式-->");
}

bool HasOwnStyleMarker(const QString& page)
{
    return page.contains(OwnStyleMarker()) || page.contains(convertedMarker());
}

QString ConvertHtmlTextScript(const QString& html, bool toTraditional)
{
    QString out = html;
    convertRange(out, html, 0, html.size(), toTraditional);
    return out;
}

QString ConvertPageScript(const QString& page, bool toTraditional)
{
    if (!HasOwnStyleMarker(page))
        return ConvertHtmlTextScript(page, toTraditional);
    QString source = page;
    source.replace(convertedMarker(), OwnStyleMarker());
    QString out = source;
    const qsizetype start = source.indexOf(kBodyStart);
    const qsizetype end = start < 0 ? -1 : source.indexOf(kBodyEnd, start + kBodyStart.size());
    const qsizetype bodyFrom = end < 0 ? -1 : start + kBodyStart.size();
    if (bodyFrom >= 0)
        convertRange(out, source, bodyFrom, end, toTraditional);
    // The elements that show the title, where the templates put them (as the retitling finds them).
    static const Regex titles(
        QStringLiteral("<title\\b[^>]*>([\\s\\S]*?)</title\\s*>"
                       "|<(h[1-6]|div|td|span|p|font)\\b[^>]*\\bclass\\s*=\\s*[\"']?"
                       "(?:pv-title|pv-frame-head|article_title)\\b[^>]*>([\\s\\S]*?)</\\2\\s*>"));
    titles.forEachMatch(source, [&](const Regex::Match& m) {
        const int group = m.start(1) >= 0 ? 1 : 3;
        const qsizetype from = m.start(group);
        const qsizetype to = m.end(group);
        if (bodyFrom < 0 || to <= start || from >= end + kBodyEnd.size())
            convertRange(out, source, from, to, toTraditional);
        return true;
    });
    return out;
}

} // namespace core
