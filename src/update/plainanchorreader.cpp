#include "update/plainanchorreader.h"

#include "core/html/htmlelement.h"
#include "core/html/markupscan.h"
#include "core/tasks/runaside.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"
#include "update/linkharvester.h"

#include <QVarLengthArray>

#include <atomic>
#include <initializer_list>

namespace update {

namespace {

using core::MarkupScan;
using namespace Qt::StringLiterals;

bool isTagSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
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

// Text or an attribute value of only ordinary characters, and no "<" (which the parser may read as text).
bool hasPlainCharacters(QStringView inner)
{
    const qsizetype n = inner.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = inner[i].unicode();
        // Printable ASCII and the rest of the BMP below the surrogates (Chinese text) are ordinary: one look each.
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'<')
                return false;
            continue;
        }
        if (c >= 0xA0 && c < 0xD800)
            continue;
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
    // Nearly every value holds neither: one look over it, and it is taken as it stands.
    const char16_t* chars = v.utf16();
    qsizetype special = 0;
    while (special < v.size() && chars[special] != u'&' && chars[special] != u'\r')
        ++special;
    if (special == v.size()) {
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
    qsizetype size() const { return count_; }
    const Attribute* begin() const { return slots_.cbegin(); }
    const Attribute* end() const { return slots_.cbegin() + count_; }

private:
    QVarLengthArray<Attribute, 4> slots_;
    qsizetype count_ = 0;
};

// The attributes as the parser keeps them (names in lower case, values decoded), or false for a name or value the
// reader leaves to the parser.
bool readAttributes(const MarkupScan::Attribute* from, qsizetype count, Attributes& attrs)
{
    attrs.reset();
    for (qsizetype k = 0; k < count; ++k) {
        const MarkupScan::Attribute& a = from[k];
        Attribute& attr = attrs.next();
        // The name's buffer keeps its room from anchor to anchor: written in place, not a character at a time.
        attr.name.resize(a.name.size());
        char16_t* name = reinterpret_cast<char16_t*>(attr.name.data());
        for (qsizetype i = 0; i < a.name.size(); ++i) {
            const char16_t c = a.name[i].unicode();
            if (c == u'"' || c == u'\'' || c == u'<' || c == u'=')
                return false;
            name[i] = lowerAscii(c);
        }
        if (!hasPlainCharacters(a.name) || !hasPlainCharacters(a.value) || !decode(a.value, attr.value))
            return false;
    }
    return true;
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
        if (e.name == "hidden"_L1)
            return true;
        if (e.name == "style"_L1) {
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

namespace {

// Where the tree builder puts what comes next, as far as links go: in a table (not in a cell of it) a link is moved
// out before the table, out of page order.
enum class Place : char { Body, Table, Cell };
using Places = QVarLengthArray<Place, 16>;

// The places open as one number: two bits for each above the body, under a leading 1; 0 where they do not fit.
quint64 stateOf(const Places& places)
{
    if (places.size() > 31)
        return 0;
    quint64 state = 1;
    for (qsizetype i = 1; i < places.size(); ++i)
        state = state << 2 | quint64(places[i]);
    return state;
}

bool placesOf(quint64 state, Places& places)
{
    places = {Place::Body};
    if (state == 0)
        return false;
    Places above;
    for (; state > 1; state >>= 2) {
        const auto p = Place(state & 3);
        if (p != Place::Table && p != Place::Cell)
            return false;
        above.append(p);
    }
    for (qsizetype i = above.size() - 1; i >= 0; --i)
        places.append(above[i]);
    return true;
}

bool isOneOf(QStringView name, std::initializer_list<QLatin1StringView> names)
{
    for (QLatin1StringView n : names)
        if (MarkupScan::isNamed(name, n))
            return true;
    return false;
}

// One anchor as the scan found it: its attributes in the shared list, and its text.
struct Anchor
{
    qsizetype firstAttribute = 0;
    qsizetype attributes = 0;
    QStringView text;
    qsizetype end = 0;
    quint64 state = 0;
};

// The anchors of the text in page order, or false where the tree would not give them in that order, or would give
// them another text than theirs as written (an anchor holding markup, one in a table's structure, in a template, a
// noscript or a drawing, or under preformatted text).
// What a tag means to the reader, told by its first letter (most tags mean nothing).
enum class Role : char {
    Other,
    Anchor,
    Declined, // its content is no part of the page, or keeps its blanks: the parser reads what it holds
    Table,
    Cell,      // td, th, caption
    TablePart, // tr, tbody, thead, tfoot, col, colgroup
    InTable    // stays in a table's structure (script, style, form, input, select, textarea)
};

Role roleOf(QStringView name)
{
    if (name.isEmpty())
        return Role::Other;
    switch (lowerAscii(name[0].unicode())) {
    case u'a':
        return name.size() == 1 ? Role::Anchor : Role::Other;
    case u't':
        if (isOneOf(name, {"td"_L1, "th"_L1}))
            return Role::Cell;
        if (isOneOf(name, {"tr"_L1, "tbody"_L1, "thead"_L1, "tfoot"_L1}))
            return Role::TablePart;
        if (MarkupScan::isNamed(name, "table"_L1))
            return Role::Table;
        if (MarkupScan::isNamed(name, "textarea"_L1))
            return Role::InTable;
        return MarkupScan::isNamed(name, "template"_L1) ? Role::Declined : Role::Other;
    case u'c':
        if (MarkupScan::isNamed(name, "caption"_L1))
            return Role::Cell;
        return isOneOf(name, {"col"_L1, "colgroup"_L1}) ? Role::TablePart : Role::Other;
    case u'n':
    case u'p':
    case u'l':
        return isOneOf(name, {"noscript"_L1, "pre"_L1, "listing"_L1}) ? Role::Declined : Role::Other;
    case u's':
    case u'f':
    case u'i':
        return isOneOf(name, {"script"_L1, "style"_L1, "select"_L1, "form"_L1, "input"_L1}) ? Role::InTable
                                                                                            : Role::Other;
    default:
        return Role::Other;
    }
}

// The anchors of the text in page order, or false where the tree would not give them in that order, or would give
// them another text than theirs as written (an anchor holding markup, one in a table's structure, in a template, a
// noscript or a drawing, or under preformatted text).
bool findAnchors(QStringView text, quint64 from, QList<Anchor>& anchors, QList<MarkupScan::Attribute>& attributes,
                 bool& unended)
{
    unended = false;
    MarkupScan scan(text);
    MarkupScan::Token t;
    Places places;
    if (!placesOf(from, places))
        return false;
    qsizetype open = -1; // the anchor whose end tag comes next
    while (scan.next(t)) {
        if (open >= 0) {
            if (t.kind == MarkupScan::Kind::Text && anchors[open].text.isNull()) {
                anchors[open].text = text.sliced(t.from, t.to - t.from);
                continue;
            }
            if (t.kind != MarkupScan::Kind::EndTag || roleOf(t.name) != Role::Anchor)
                return false;
            if (anchors[open].text.isNull())
                anchors[open].text = text.sliced(t.from, 0);
            anchors[open].end = t.to;
            anchors[open].state = scan.atRest() ? stateOf(places) : 0;
            open = -1;
            continue;
        }
        if (t.kind != MarkupScan::Kind::StartTag && t.kind != MarkupScan::Kind::EndTag)
            continue;
        const Role role = roleOf(t.name);
        const bool start = t.kind == MarkupScan::Kind::StartTag;
        if (t.foreign) {
            if (role == Role::Anchor)
                return false;
            continue;
        }
        Place& place = places.back();
        switch (role) {
        case Role::Declined:
            if (start)
                return false;
            break;
        case Role::Table:
            if (!start) {
                if (place != Place::Body)
                    places.removeLast();
            } else {
                if (place == Place::Table)
                    places.removeLast(); // a table in a table's structure ends that table
                places.append(Place::Table);
            }
            break;
        case Role::Cell:
            if (start && place != Place::Body)
                place = Place::Cell;
            else if (!start && place == Place::Cell)
                place = Place::Table;
            break;
        case Role::TablePart:
            if (place == Place::Cell && (start || !isOneOf(t.name, {"col"_L1, "colgroup"_L1})))
                place = Place::Table;
            break;
        case Role::InTable:
            break;
        case Role::Anchor:
        case Role::Other:
            if (start && place == Place::Table)
                return false; // moved before the table, with what it holds
            break;
        }
        if (!start || role != Role::Anchor)
            continue;
        if (t.selfClosing)
            return false;
        const auto& attrs = scan.attributes();
        anchors.append({attributes.size(), qsizetype(attrs.size()), QStringView()});
        for (const MarkupScan::Attribute& a : attrs)
            attributes.append(a);
        open = anchors.size() - 1;
    }
    // A link the text ends inside (a page cut short) is none: its end, and maybe its title's, never came.
    if (open >= 0)
        unended = true;
    return scan.exact();
}

} // namespace

bool PlainAnchorReader::read(QStringView cutText, QList<Link>& links, bool& none, quint64 from)
{
    links.clear();
    QList<Anchor> anchors;
    QList<MarkupScan::Attribute> attributes;
    bool unended = false;
    if (!findAnchors(cutText, from, anchors, attributes, unended))
        return false;
    none = anchors.isEmpty();
    if (unended)
        anchors.removeLast();
    // Each anchor's link is read into its own slot, a long list in ranges on several threads at once; slots of
    // anchors without a link are closed up afterwards.
    links.resize(anchors.size());
    QList<bool> isLink(anchors.size(), false);
    std::atomic<bool> declined{false};
    const auto readRange = [&](qsizetype from, qsizetype to) {
        Attributes attrs;
        QString text;
        for (qsizetype k = from; k < to && !declined; ++k) {
            const Anchor& anchor = anchors.at(k);
            if (!hasPlainCharacters(anchor.text) ||
                !readAttributes(attributes.constData() + anchor.firstAttribute, anchor.attributes, attrs) ||
                !decode(anchor.text, text)) {
                declined = true;
                return;
            }
            const QString* href = findAttribute(attrs, "href"_L1);
            if (!href)
                continue;
            const QString address = core::HtmlElement::hrefAddress(*href);
            if (LinkHarvester::IsInPageLink(address, findAttribute(attrs, "onclick"_L1) != nullptr))
                continue;
            Link& link = links[k];
            isLink[k] = true;
            link.end = anchor.end;
            link.state = anchor.state;
            link.innerText = hiddenByMarkup(attrs) ? text : collapseSpaces(text);
            link.href = address;
            if (link.href.contains(QLatin1Char('#')))
                link.outerHtml = serialize(attrs, text);
        }
    };
    // Called on the thread that reads the page (the window thread reads it aside): it has nothing to turn.
    core::runInRanges(anchors.size(), readRange);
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
