#include "core/activecontent.h"

#include <QList>

namespace core {

namespace {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool nameIn(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// Elements dropped together with everything up to their end tag: scripts, raw text that a browser reads unlike
// ordinary markup, and embedded documents or plug-ins.
bool dropsBlock(const QString& name)
{
    return nameIn(name, {"script", "style", "iframe", "noscript", "noembed", "noframes", "xmp", "object", "applet",
                         "frameset", "plaintext"});
}

// Elements dropped alone: they embed, redirect or move every address of the page.
bool dropsTag(const QString& name)
{
    return nameIn(name, {"embed", "frame", "base", "meta"});
}

// Elements whose content is plain text up to their end tag.
bool holdsText(const QString& name)
{
    return nameIn(name, {"title", "textarea"});
}

// The value as a browser would use it as an address: character references decoded, blanks and controls gone.
QString normalisedValue(QStringView value)
{
    QString decoded;
    decoded.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'&' && i + 1 < value.size() && value[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < value.size() && (value[j] == u'x' || value[j] == u'X');
            if (hex)
                ++j;
            char32_t code = 0;
            const qsizetype digitsFrom = j;
            while (j < value.size() && code < 0x110000) {
                const char16_t u = value[j].unicode();
                int d = -1;
                if (u >= u'0' && u <= u'9')
                    d = u - u'0';
                else if (hex && (u | 0x20) >= u'a' && (u | 0x20) <= u'f')
                    d = (u | 0x20) - u'a' + 10;
                if (d < 0)
                    break;
                code = code * (hex ? 16 : 10) + char32_t(d);
                ++j;
            }
            if (j > digitsFrom) {
                if (j < value.size() && value[j] == u';')
                    ++j;
                if (code < 0x110000)
                    decoded.append(QString::fromUcs4(&code, 1));
                i = j - 1;
                continue;
            }
        }
        if (c == u'&') {
            // Named references: the colon and the blanks are the ones that hide a scheme; the rest are dropped.
            const qsizetype semi = value.indexOf(u';', i);
            if (semi > i && semi - i <= 12) {
                const QString ref = value.mid(i + 1, semi - i - 1).toString().toLower();
                if (ref == QLatin1String("colon"))
                    decoded.append(u':');
                i = semi;
                continue;
            }
        }
        decoded.append(c);
    }
    QString out;
    out.reserve(decoded.size());
    for (QChar c : decoded) {
        if (c.unicode() > 0x20)
            out.append(c.toLower());
    }
    return out;
}

bool isActiveAttribute(QStringView name, QStringView value)
{
    if (name.startsWith(u"on", Qt::CaseInsensitive))
        return true;
    // javascript:, vbscript:, livescript: and their hidden spellings; also a script scheme inside a list of values
    // (SVG animation values).
    return normalisedValue(value).contains(QLatin1String("script:"));
}

struct Attribute
{
    qsizetype from = 0;
    qsizetype to = 0;
    bool active = false;
};

struct Tag
{
    QString name; // lower case
    qsizetype nameFrom = 0;
    qsizetype nameTo = 0;
    QList<Attribute> attributes;
    qsizetype end = -1; // index after ">"; -1 when the text ends inside the tag
    bool selfClosing = false;
};

// Reads a start or end tag whose name starts at `from`, as a browser's tokenizer does.
Tag readTag(const QString& html, qsizetype from)
{
    Tag tag;
    const qsizetype n = html.size();
    qsizetype p = from;
    while (p < n && !isSpace(html[p]) && html[p] != u'/' && html[p] != u'>')
        ++p;
    tag.nameFrom = from;
    tag.nameTo = p;
    tag.name = html.mid(from, p - from).toLower();
    for (;;) {
        while (p < n && (isSpace(html[p]) || html[p] == u'/'))
            ++p;
        if (p >= n)
            return tag;
        if (html[p] == u'>') {
            tag.selfClosing = html[p - 1] == u'/';
            tag.end = p + 1;
            return tag;
        }
        Attribute attribute;
        attribute.from = p;
        ++p; // a first "=" belongs to the name
        while (p < n && !isSpace(html[p]) && html[p] != u'/' && html[p] != u'>' && html[p] != u'=')
            ++p;
        const QStringView name = QStringView(html).mid(attribute.from, p - attribute.from);
        QStringView value;
        qsizetype q = p;
        while (q < n && isSpace(html[q]))
            ++q;
        if (q < n && html[q] == u'=') {
            ++q;
            while (q < n && isSpace(html[q]))
                ++q;
            if (q >= n)
                return tag;
            const QChar quote = html[q];
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = html.indexOf(quote, q + 1);
                if (close < 0)
                    return tag;
                value = QStringView(html).mid(q + 1, close - q - 1);
                p = close + 1;
            } else if (quote == u'>') {
                p = q;
            } else {
                const qsizetype v = q;
                while (q < n && !isSpace(html[q]) && html[q] != u'>')
                    ++q;
                value = QStringView(html).mid(v, q - v);
                p = q;
            }
        }
        attribute.to = p;
        attribute.active = isActiveAttribute(name, value);
        tag.attributes.append(attribute);
    }
}

// The index of the end tag "</name" (followed by a blank, "/" or ">") at or after `from`, or -1.
qsizetype findEndTag(const QString& html, const QString& name, qsizetype from)
{
    const QString open = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(open, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(open, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + open.size();
        if (after >= html.size() || isSpace(html[after]) || html[after] == u'/' || html[after] == u'>')
            return at;
    }
    return -1;
}

// Where a comment, declaration or processing instruction starting at `lt` ends (index after it).
qsizetype skipDeclaration(const QString& html, qsizetype lt)
{
    const qsizetype n = html.size();
    if (QStringView(html).mid(lt).startsWith(u"<!--")) {
        const qsizetype body = lt + 4;
        if (body < n && html[body] == u'>')
            return body + 1;
        if (QStringView(html).mid(body).startsWith(u"->"))
            return body + 2;
        qsizetype end = n;
        if (const qsizetype a = html.indexOf(QLatin1String("-->"), body); a >= 0)
            end = a + 3;
        if (const qsizetype b = html.indexOf(QLatin1String("--!>"), body); b >= 0 && b + 4 < end)
            end = b + 4;
        return end;
    }
    const qsizetype gt = html.indexOf(u'>', lt + 1);
    return gt < 0 ? n : gt + 1;
}

void appendTag(QString& out, const QString& html, qsizetype lt, const Tag& tag)
{
    bool anyActive = false;
    for (const Attribute& a : tag.attributes)
        anyActive |= a.active;
    if (!anyActive) {
        out.append(QStringView(html).mid(lt, tag.end - lt));
        return;
    }
    out.append(QStringView(html).mid(lt, tag.nameTo - lt));
    for (const Attribute& a : tag.attributes) {
        if (a.active)
            continue;
        out.append(u' ');
        out.append(QStringView(html).mid(a.from, a.to - a.from));
    }
    out.append(tag.selfClosing ? QLatin1String(" />") : QLatin1String(">"));
}

} // namespace

QString RemoveActiveContent(const QString& page)
{
    // Parsers disagree on a NUL inside a tag (one drops it, another reads U+FFFD) and on a vertical tab (a blank to
    // one, part of the name to another), so "on\0error" or "<script\v" could be harmless here and active there.
    // NULs go and vertical tabs become blanks first; neither means anything in a page's text.
    QString html = page;
    html.remove(QChar(0));
    html.replace(u'\v', u' ');
    const qsizetype n = html.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    // A "<" that starts no tag stays text; once something after it is dropped it is escaped, so it cannot join what
    // follows into a tag.
    const auto dropped = [&out] {
        if (out.endsWith(u'<')) {
            out.chop(1);
            out.append(QLatin1String("&lt;"));
        }
    };
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            out.append(QStringView(html).mid(i));
            break;
        }
        out.append(QStringView(html).mid(i, lt - i));
        const QChar next = lt + 1 < n ? html[lt + 1] : QChar();
        if (isAsciiLetter(next)) {
            const Tag tag = readTag(html, lt + 1);
            if (tag.end < 0)
                break; // the text ends inside the tag: a browser drops it too
            if (dropsBlock(tag.name)) {
                const qsizetype close = tag.name == QLatin1String("plaintext") ? -1 : findEndTag(html, tag.name, tag.end);
                if (close < 0)
                    break;
                const Tag endTag = readTag(html, close + 2);
                if (endTag.end < 0)
                    break;
                i = endTag.end;
                dropped();
                continue;
            }
            if (dropsTag(tag.name))
                dropped();
            else
                appendTag(out, html, lt, tag);
            i = tag.end;
            if (holdsText(tag.name)) {
                // Its content is text: a "<" in it must not become a tag once the element is gone.
                const qsizetype close = findEndTag(html, tag.name, i);
                const qsizetype to = close < 0 ? n : close;
                out.append(html.mid(i, to - i).replace(u'<', QLatin1String("&lt;")));
                i = to;
            }
            continue;
        }
        if (next == u'/' && lt + 2 < n && isAsciiLetter(html[lt + 2])) {
            const Tag tag = readTag(html, lt + 2);
            if (tag.end < 0)
                break;
            if (!dropsBlock(tag.name) && !dropsTag(tag.name))
                out.append(QStringLiteral("</") + html.mid(tag.nameFrom, tag.nameTo - tag.nameFrom) + u'>');
            else
                dropped();
            i = tag.end;
            continue;
        }
        if (next == u'!' || next == u'?' || next == u'/') {
            i = skipDeclaration(html, lt); // comments and declarations never reach a stored chapter
            dropped();
            continue;
        }
        out.append(u'<');
        i = lt + 1;
    }
    return out;
}

} // namespace core
