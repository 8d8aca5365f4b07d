#include "core/text/pagescript.h"

#include "core/text/stringroutines.h"
#include "core/text/chinesescript.h"

namespace core {

namespace {

// The marker as a conversion of the whole page to traditional characters leaves it.
QString convertedMarker()
{
    return QStringLiteral("<!--Pelvora樣式-->");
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
    if (next == u'!' || next == u'?' || (next == u'/' && at + 2 < n && IsAsciiLetter(html[at + 2])))
        return tagEnd(html, at);
    if (!IsAsciiLetter(next))
        return -1;
    const qsizetype end = tagEnd(html, at);
    for (const QString& raw : {QStringLiteral("script"), QStringLiteral("style")}) {
        const QStringView name = rest.mid(1, raw.size());
        const qsizetype after = 1 + raw.size();
        if (name.compare(raw, Qt::CaseInsensitive) != 0 ||
            (rest.size() > after && (IsAsciiLetter(rest[after]) || rest[after].isDigit())))
            continue;
        // Their content is no text a reader reads, whatever it holds.
        const qsizetype close = html.indexOf(QStringLiteral("</") + raw, end, Qt::CaseInsensitive);
        return close < 0 ? n : tagEnd(html, close);
    }
    return end;
}

bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The href of a link's start tag as the tokenizer reads its attributes (a quoted value may hold ">" or another
// name's "href="); null for another tag or a link without one.
QStringView hrefOf(QStringView tag)
{
    if (tag.size() < 3 || tag[0] != u'<' || (tag[1] != u'a' && tag[1] != u'A') || !isTagSpace(tag[2]))
        return {};
    qsizetype i = 2;
    const qsizetype n = tag.size();
    while (i < n) {
        while (i < n && (isTagSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        if (i >= n || tag[i] == u'>')
            break;
        const qsizetype nameFrom = i++; // a first "=" belongs to the name
        while (i < n && !isTagSpace(tag[i]) && tag[i] != u'/' && tag[i] != u'>' && tag[i] != u'=')
            ++i;
        const QStringView name = tag.sliced(nameFrom, i - nameFrom);
        while (i < n && isTagSpace(tag[i]))
            ++i;
        QStringView value;
        if (i < n && tag[i] == u'=') {
            ++i;
            while (i < n && isTagSpace(tag[i]))
                ++i;
            qsizetype from = i, to = i;
            if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
                const qsizetype close = tag.indexOf(tag[i], i + 1);
                from = i + 1;
                to = close < 0 ? n : close;
                i = to + 1;
            } else {
                while (i < n && !isTagSpace(tag[i]) && tag[i] != u'>')
                    ++i;
                to = i;
            }
            value = tag.sliced(from, to - from);
        }
        if (name.compare(u"href", Qt::CaseInsensitive) == 0)
            return value.isNull() ? QStringView(u"") : value; // the first of a name counts
    }
    return {};
}

// A start tag of a link to the program's own neighbours or contents page (the templates' navigation).
bool isNavigationLink(QStringView tag)
{
    const QStringView href = hrefOf(tag);
    for (const char16_t* page : {u"Prior.htm", u"Next.htm", u"List.htm"})
        if (href.compare(page, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Converts, in `out`, the text of html[from, to) between its markup; lengths never change, so positions hold. With
// keepNavigation the text of the program's navigation links stays too.
void convertRange(QString& out, const QString& html, qsizetype from, qsizetype to, bool toTraditional,
                  bool keepNavigation = false)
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
        qsizetype end = markupEnd(html, i);
        if (end < 0) {
            ++i;
            continue;
        }
        if (keepNavigation && isNavigationLink(QStringView(html).mid(i, end - i))) {
            // The link's own end tag: "</a" and no more of a name ("</abbr>" ends no link).
            qsizetype close = html.indexOf(QStringLiteral("</a"), end, Qt::CaseInsensitive);
            while (close >= 0 && close + 3 < html.size() && !isTagSpace(html[close + 3]) && html[close + 3] != u'/' &&
                   html[close + 3] != u'>')
                close = html.indexOf(QStringLiteral("</a"), close + 3, Qt::CaseInsensitive);
            end = close < 0 ? end : tagEnd(html, close);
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
    // Every text of the page, the template's own words and headings (a user's style puts the title where it likes)
    // included; the markers are comments, and the navigation links keep their words.
    QString source = page;
    source.replace(convertedMarker(), OwnStyleMarker());
    QString out = source;
    convertRange(out, source, 0, source.size(), toTraditional, true);
    return out;
}

} // namespace core
