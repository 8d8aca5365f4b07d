#include "update/plainanchorreader.h"

#include "core/text/charset.h"
#include "core/html/htmlelement.h"
#include "core/tasks/runaside.h"
#include "core/text/stringroutines.h"

#include <QVarLengthArray>

#include <atomic>

namespace update {

namespace {

// The general road joins the anchors with "||" and removes "<img…>", "<a name…<a" and '<a href="#…</a>' from the
// joined text before it is parsed. A plain anchor holds no "<" but at its ends, so only the last two can touch it;
// they are mirrored below.

bool isTagSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// True when `text` has the lower-case ASCII word at `at`, letter case ignored (as the passes' patterns do).
bool hasWordAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (lowerAscii(text[at + i].unicode()) != char16_t(word[i].unicode()))
            return false;
    return true;
}

// The next "<a " or "</a>" (letter case ignored) at or after `from`, or -1.
qsizetype findWord(QStringView text, QLatin1StringView word, qsizetype from)
{
    while (from < text.size()) {
        const qsizetype lt = core::IndexOfChar(text, u'<', from);
        if (lt < 0)
            return -1;
        if (hasWordAt(text, lt, word))
            return lt;
        from = lt + 1;
    }
    return -1;
}

// Characters the parser handles in ways the reader does not mirror: controls, unpaired surrogates, noncharacters.
bool isOrdinary(char32_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    if (c >= 0x7F && c <= 0x9F)
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    return (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

// Between "<a " and "</a>": no other tag, no "||" (the joined text's separator), only ordinary characters.
bool hasPlainCharacters(QStringView inner)
{
    const qsizetype n = inner.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = inner[i].unicode();
        if (c == u'<' || (c == u'|' && i + 1 < n && inner[i + 1] == u'|'))
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(inner[i + 1].unicode()) ||
                !isOrdinary(QChar::surrogateToUcs4(c, inner[i + 1].unicode())))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c) || !isOrdinary(c))
            return false;
    }
    return true;
}

bool isSafeCodePoint(char32_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xD800) || (c >= 0xE000 && c < 0xFDD0) ||
           (c >= 0xFDF0 && c < 0xFFFE) || (c >= 0x10000 && c <= 0x10FFFF && (c & 0xFFFE) != 0xFFFE);
}

// A numeric reference "&#…;" at `at` (the "&"): its code point and the index of its ";", or false for any form the
// parser would replace or read differently.
bool readNumericReference(QStringView v, qsizetype at, char32_t& code, qsizetype& semicolon)
{
    qsizetype j = at + 2;
    const bool hex = j < v.size() && (v[j] == u'x' || v[j] == u'X');
    if (hex)
        ++j;
    const qsizetype first = j;
    char32_t value = 0;
    for (; j < v.size() && j - first < (hex ? 6 : 7); ++j) {
        const char16_t c = v[j].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    if (j == first || j >= v.size() || v[j] != u';' || !isSafeCodePoint(value))
        return false;
    code = value;
    semicolon = j;
    return true;
}

// Text or an attribute value as the parser reads it: line ends as "\n", the common references decoded. False for
// any other reference, which the reader leaves to the parser.
bool decode(QStringView v, QString& out)
{
    // The buffer is reused from anchor to anchor: truncating keeps its room.
    out.truncate(0);
    if (core::IndexOfChar(v, u'&') < 0 && core::IndexOfChar(v, u'\r') < 0) {
        out.append(v);
        return true;
    }
    static const struct
    {
        QLatin1StringView name; // with its ";"
        char16_t value;
    } kNamed[] = {{QLatin1StringView("amp;"), u'&'},
                  {QLatin1StringView("lt;"), u'<'},
                  {QLatin1StringView("gt;"), u'>'},
                  {QLatin1StringView("quot;"), u'"'},
                  {QLatin1StringView("nbsp;"), u'\u00A0'}};
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < n && v[i + 1] == u'\n')
                ++i;
            continue;
        }
        if (c != u'&') {
            out.append(c);
            continue;
        }
        if (i + 1 >= n || isTagSpace(v[i + 1].unicode())) {
            out.append(c);
            continue;
        }
        if (v[i + 1] == u'#') {
            char32_t code = 0;
            qsizetype semicolon = 0;
            if (!readNumericReference(v, i, code, semicolon))
                return false;
            out.append(core::charset::codePointText(code));
            i = semicolon;
            continue;
        }
        bool named = false;
        for (const auto& e : kNamed) {
            // Names are matched exactly: the parser's table has many longer names that start alike.
            if (v.mid(i + 1, e.name.size()) == e.name) {
                out.append(QChar(e.value));
                i += e.name.size();
                named = true;
                break;
            }
        }
        if (!named)
            return false;
    }
    return true;
}

struct Attribute
{
    QString name;
    QString value;
};

// The attributes of one opening tag; their strings are reused from tag to tag.
class Attributes
{
public:
    void reset() { count_ = 0; }
    Attribute& next()
    {
        if (count_ == slots_.size())
            slots_.append(Attribute());
        return slots_[count_++];
    }
    void dropLast() { --count_; }
    qsizetype size() const { return count_; }
    const Attribute* begin() const { return slots_.cbegin(); }
    const Attribute* end() const { return slots_.cbegin() + count_; }

private:
    QVarLengthArray<Attribute, 4> slots_;
    qsizetype count_ = 0;
};

// The attributes of the opening tag from `at` (just past "<a ") and the index past its ">", or false for anything
// the parser reports as an error (its recovery is left to it) and for a tag that runs into "</a>".
bool readOpeningTag(QStringView a, qsizetype at, qsizetype end, Attributes& attrs, qsizetype& textStart)
{
    // No real anchor has this many; the parser's guard against attribute soup starts far beyond.
    constexpr qsizetype kMaxAttributes = 64;
    attrs.reset();
    qsizetype i = at;
    for (;;) {
        while (i < end && isTagSpace(a[i].unicode()))
            ++i;
        if (i >= end)
            return false;
        char16_t c = a[i].unicode();
        if (c == u'>') {
            textStart = i + 1;
            return true;
        }
        if (c == u'/' || c == u'"' || c == u'\'' || c == u'=' || attrs.size() >= kMaxAttributes)
            return false;
        Attribute& attr = attrs.next();
        attr.name.truncate(0);
        attr.value.truncate(0);
        while (i < end) {
            c = a[i].unicode();
            if (isTagSpace(c) || c == u'/' || c == u'=' || c == u'>')
                break;
            if (c == u'"' || c == u'\'')
                return false;
            attr.name.append(QChar(lowerAscii(c)));
            ++i;
        }
        while (i < end && isTagSpace(a[i].unicode()))
            ++i;
        if (i >= end || a[i] == u'/')
            return false;
        if (a[i] == u'=') {
            ++i;
            while (i < end && isTagSpace(a[i].unicode()))
                ++i;
            if (i >= end || a[i] == u'>')
                return false;
            c = a[i].unicode();
            if (c == u'"' || c == u'\'') {
                const qsizetype close = core::IndexOfChar(a, c, i + 1);
                if (close < 0 || close >= end || !decode(a.mid(i + 1, close - i - 1), attr.value))
                    return false;
                i = close + 1;
                if (i >= end || (!isTagSpace(a[i].unicode()) && a[i] != u'>'))
                    return false;
            } else {
                const qsizetype from = i;
                // Quotes, "=" and "`" here are errors the parser keeps as part of the value (unquoted query
                // strings are common).
                while (i < end && !isTagSpace(a[i].unicode()) && a[i] != u'>')
                    ++i;
                if (i >= end || !decode(a.mid(from, i - from), attr.value))
                    return false;
            }
        }
        // A repeated attribute is dropped; the first one counts.
        for (const Attribute* e = attrs.begin(); e + 1 < attrs.end(); ++e) {
            if (e->name == attr.name) {
                attrs.dropLast();
                break;
            }
        }
    }
}

const QString* findAttribute(const Attributes& attrs, QLatin1StringView name)
{
    for (const Attribute& e : attrs)
        if (e.name == name)
            return &e.value;
    return nullptr;
}

// display:none written on the element itself: then the link's text is its text as written.
bool hiddenByMarkup(const Attributes& attrs)
{
    for (const Attribute& e : attrs) {
        if (e.name == QLatin1StringView("hidden"))
            return true;
        if (e.name == QLatin1StringView("style")) {
            QString style = e.value.toLower();
            style.remove(QLatin1Char(' '));
            if (style.contains(QLatin1StringView("display:none")))
                return true;
        }
    }
    return false;
}

QString collapseSpaces(const QString& text)
{
    // Most titles have nothing to collapse and are taken as they are.
    bool plain = text.isEmpty() || (text.front() != u' ' && text.back() != u' ');
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        plain = c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' &&
                !(c == u' ' && i + 1 < text.size() && text[i + 1] == u' ');
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (QChar c : text) {
        if (isTagSpace(c.unicode())) {
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out.append(u' ');
        space = false;
        out.append(c);
    }
    return out;
}

QString serialize(const Attributes& attrs, const QString& text)
{
    QString out = QStringLiteral("<a");
    for (const Attribute& e : attrs) {
        out.append(u' ').append(e.name).append(QLatin1StringView("=\""));
        core::HtmlElement::appendEscaped(out, e.value, true);
        out.append(u'"');
    }
    out.append(u'>');
    core::HtmlElement::appendEscaped(out, text, false);
    out.append(QLatin1StringView("</a>"));
    return out;
}

} // namespace

bool PlainAnchorReader::read(QStringView cutText, QList<Link>& links, bool& none)
{
    links.clear();
    // The anchors as the general road's first pass matches them: "<a " up to the first "</a>" at least one
    // character further on.
    struct Span
    {
        qsizetype start;
        qsizetype close; // where its "</a>" starts
    };
    QList<Span> spans;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = findWord(cutText, QLatin1StringView("<a "), from);
        if (start < 0)
            break;
        const qsizetype close = findWord(cutText, QLatin1StringView("</a>"), start + 4);
        if (close < 0)
            break;
        spans.append({start, close});
        from = close + 4;
    }
    none = spans.isEmpty();

    // "<a name…<a" takes a named anchor out with the separator after it, up to the next anchor's "<a"; the search
    // goes on past that "<a", so the next anchor is never taken out this way. The last one stays. Which anchors go
    // depends on the one before, so it is decided first, in order; each anchor is then read on its own, a long list
    // in ranges on several threads at once.
    enum class Kind : char { Read, Named, InPage };
    QList<Kind> kinds(spans.size(), Kind::Read);
    bool afterNamed = false;
    for (qsizetype k = 0; k < spans.size(); ++k) {
        const QStringView a = cutText.mid(spans[k].start, spans[k].close + 4 - spans[k].start);
        const bool named = !afterNamed && hasWordAt(a, 0, QLatin1StringView("<a name"));
        afterNamed = named && k + 1 < spans.size();
        if (afterNamed)
            kinds[k] = Kind::Named;
        else if (hasWordAt(a, 0, QLatin1StringView("<a href=\"#")))
            kinds[k] = Kind::InPage;
    }
    // Each anchor's link is read into its own slot; slots of anchors without a link are closed up afterwards.
    links.resize(spans.size());
    QList<bool> isLink(spans.size(), false);
    std::atomic<bool> declined{false};
    const auto readRange = [&](qsizetype from, qsizetype to) {
        Attributes attrs;
        QString text;
        for (qsizetype k = from; k < to && !declined; ++k) {
            const Span& span = spans.at(k);
            const QStringView a = cutText.mid(span.start, span.close + 4 - span.start);
            const qsizetype end = a.size() - 4;
            if (!hasPlainCharacters(a.mid(1, end - 1))) {
                declined = true;
                return;
            }
            if (kinds.at(k) == Kind::Named)
                continue;
            if (kinds.at(k) == Kind::InPage) {
                // Taken out up to its "</a>"; with nothing between the two, the removal would reach the next anchor.
                if (end <= 10)
                    declined = true;
                continue;
            }
            qsizetype textStart = 0;
            if (!readOpeningTag(a, 3, end, attrs, textStart) || !decode(a.mid(textStart, end - textStart), text)) {
                declined = true;
                return;
            }
            const QString* href = findAttribute(attrs, QLatin1StringView("href"));
            if (!href)
                continue;
            Link& link = links[k];
            isLink[k] = true;
            link.end = span.close + 4;
            link.named = hasWordAt(a, 0, QLatin1StringView("<a name"));
            link.innerText = hiddenByMarkup(attrs) ? text : collapseSpaces(text);
            link.href = core::HtmlElement::hrefAddress(*href);
            if (link.href.contains(QLatin1Char('#')))
                link.outerHtml = serialize(attrs, text);
        }
    };
    // Called on the thread that reads the page (the window thread reads it aside): it has nothing to turn.
    core::runInRanges(spans.size(), readRange);
    if (declined)
        return false;
    qsizetype kept = 0;
    for (qsizetype k = 0; k < links.size(); ++k) {
        if (!isLink.at(k))
            continue;
        if (kept != k)
            links[kept].swap(links[k]);
        ++kept;
    }
    links.resize(kept);
    return true;
}

} // namespace update
