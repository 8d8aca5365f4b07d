#include "core/html/markupedit.h"

#include "core/html/htmltree.h"

#include <cstring>
#include <memory>
#include <vector>

namespace core {

namespace {

// A text and its parsed tree, with the tree's byte positions read as positions of the text.
struct Parsed
{
    // The text parsed behind `prefix` (a doctype, so a view's text is parsed in the page's mode).
    explicit Parsed(const QString& source, const QString& prefix = QString())
        : text(source), prefixLength(prefix.size()), tree(HtmlTree::parse(prefix + source))
    {
        // Positions count in the bytes the parser read: only where those are the text's own (no pre-pass cut and no
        // lone surrogate replaced) do they stand for places of the text.
        positions = QString::fromUtf8(tree->utf8) == prefix + text;
    }

    // The text's index of a byte of the parsed bytes. Counted on from the last answer, as the calls mostly go on.
    qsizetype indexOf(const char* at) const
    {
        const char* base = tree->utf8.constData();
        qsizetype byte = at - base;
        if (byte < lastByte_) {
            lastByte_ = 0;
            lastIndex_ = 0;
        }
        for (qsizetype b = lastByte_; b < byte; ++b) {
            const uchar c = uchar(base[b]);
            // Each character starts with a byte that is no continuation byte; one of four bytes is two units.
            if ((c & 0xC0) != 0x80)
                lastIndex_ += c >= 0xF0 ? 2 : 1;
        }
        lastByte_ = byte;
        return lastIndex_ - prefixLength;
    }

    // A doctype that puts a text in this page's parsing mode: a view serialises the document without it, and a page
    // in quirks mode nests some elements otherwise (a table stays inside a paragraph).
    QString modeDoctype() const
    {
        return tree->output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS
                   ? QString()
                   : QStringLiteral("<!DOCTYPE html>");
    }

    const GumboNode* htmlElement() const
    {
        const GumboVector& children = tree->output->document->v.document.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* n = static_cast<const GumboNode*>(children.data[i]);
            if (n->type == GUMBO_NODE_ELEMENT)
                return n;
        }
        return nullptr;
    }

    QString text;
    qsizetype prefixLength = 0;
    std::shared_ptr<const HtmlTree> tree;
    bool positions = false;

private:
    mutable qsizetype lastByte_ = 0;
    mutable qsizetype lastIndex_ = 0;
};

bool isElement(const GumboNode* n)
{
    return n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE;
}

bool isText(const GumboNode* n)
{
    return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE;
}

const GumboVector& childrenOf(const GumboNode* n)
{
    return n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
}

const GumboNode* child(const GumboNode* n, unsigned i)
{
    return static_cast<const GumboNode*>(childrenOf(n).data[i]);
}

unsigned childCount(const GumboNode* n)
{
    return n->type == GUMBO_NODE_DOCUMENT || isElement(n) ? childrenOf(n).length : 0;
}

// ---- comparing trees ----------------------------------------------------------------------------------------------

bool sameKind(const GumboNode* x, const GumboNode* y)
{
    return x->type == y->type || (isText(x) && isText(y));
}

// Same tag in the same namespace with the same attributes in the same order.
bool sameHead(const GumboNode* x, const GumboNode* y)
{
    const GumboElement& a = x->v.element;
    const GumboElement& b = y->v.element;
    if (a.tag != b.tag || a.tag_namespace != b.tag_namespace || a.attributes.length != b.attributes.length)
        return false;
    if (a.tag == GUMBO_TAG_UNKNOWN && htmlTagName(x) != htmlTagName(y))
        return false;
    for (unsigned i = 0; i < a.attributes.length; ++i) {
        const auto* p = static_cast<const GumboAttribute*>(a.attributes.data[i]);
        const auto* q = static_cast<const GumboAttribute*>(b.attributes.data[i]);
        if (std::strcmp(p->name, q->name) != 0 || std::strcmp(p->value, q->value) != 0)
            return false;
    }
    return true;
}

bool sameNode(const GumboNode* x, const GumboNode* y)
{
    if (!sameKind(x, y))
        return false;
    if (!isElement(x))
        return std::strcmp(x->v.text.text, y->v.text.text) == 0;
    if (!sameHead(x, y) || childCount(x) != childCount(y))
        return false;
    for (unsigned i = 0; i < childCount(x); ++i)
        if (!sameNode(child(x, i), child(y, i)))
            return false;
    return true;
}

// Children [first, end) of one parent stand in the place of children [first, originalEnd) of another.
struct Replacement
{
    const GumboNode* originalParent = nullptr;
    const GumboNode* editedParent = nullptr;
    unsigned first = 0;
    unsigned originalEnd = 0;
    unsigned editedEnd = 0;
};

// Whether `r` (of the spliced page's tree) is `o` (of the page's) with the replacement made.
bool sameAfterReplacement(const GumboNode* r, const GumboNode* o, const Replacement& with)
{
    if (!sameKind(r, o))
        return false;
    if (o->type != GUMBO_NODE_DOCUMENT && !isElement(o))
        return std::strcmp(r->v.text.text, o->v.text.text) == 0;
    if (isElement(o) && !sameHead(r, o))
        return false;
    if (o == with.originalParent) {
        std::vector<const GumboNode*> expected;
        for (unsigned i = 0; i < with.first; ++i)
            expected.push_back(child(o, i));
        for (unsigned i = with.first; i < with.editedEnd; ++i)
            expected.push_back(child(with.editedParent, i));
        for (unsigned i = with.originalEnd; i < childCount(o); ++i)
            expected.push_back(child(o, i));
        if (childCount(r) != expected.size())
            return false;
        for (unsigned i = 0; i < childCount(r); ++i)
            if (!sameNode(child(r, i), expected[i]))
                return false;
        return true;
    }
    if (childCount(r) != childCount(o))
        return false;
    for (unsigned i = 0; i < childCount(o); ++i)
        if (!sameAfterReplacement(child(r, i), child(o, i), with))
            return false;
    return true;
}

// ---- where a node's markup stands ---------------------------------------------------------------------------------

// A node the tree builder made, moved or copied elsewhere than its markup stands has no place of its own.
bool placedAsWritten(const GumboNode* n)
{
    constexpr unsigned moved = GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED |
                               GUMBO_INSERTION_ADOPTION_AGENCY_MOVED | GUMBO_INSERTION_FOSTER_PARENTED |
                               GUMBO_INSERTION_CONVERTED_FROM_END_TAG | GUMBO_INSERTION_FROM_ISINDEX |
                               GUMBO_INSERTION_FROM_IMAGE;
    return (n->parse_flags & moved) == 0;
}

// The end tag recorded for an element is its own only when it names it (an implied tbody records the table's).
bool endTagNames(const GumboNode* n)
{
    const GumboStringPiece& tag = n->v.element.original_end_tag;
    if (tag.length < 3 || tag.data[0] != '<' || tag.data[1] != '/')
        return false;
    const QByteArray name = htmlTagName(n).toUtf8();
    if (tag.length < size_t(name.size()) + 2 || qstrnicmp(tag.data + 2, name.constData(), size_t(name.size())) != 0)
        return false;
    const char after = tag.length > size_t(name.size()) + 2 ? tag.data[name.size() + 2] : '>';
    return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
           after == '\f';
}

// Where the node's markup starts and ends in the parsed bytes; null when the tree does not say.
const char* startOf(const GumboNode* n, const char* base)
{
    if (!isElement(n)) {
        // The parser reads CR LF as one line feed and records the text from the line feed on: the CR is the text's.
        const char* data = n->v.text.original_text.data;
        return data > base && data[0] == '\n' && data[-1] == '\r' ? data - 1 : data;
    }
    if (!placedAsWritten(n))
        return nullptr;
    if (n->v.element.original_tag.length > 0)
        return n->v.element.original_tag.data;
    return childCount(n) > 0 ? startOf(child(n, 0), base) : nullptr;
}

const char* endOf(const GumboNode* n)
{
    if (!isElement(n))
        return n->v.text.original_text.data + n->v.text.original_text.length;
    if (!placedAsWritten(n))
        return nullptr;
    const GumboElement& e = n->v.element;
    if (e.original_end_tag.length > 0 && endTagNames(n))
        return e.original_end_tag.data + e.original_end_tag.length;
    if (childCount(n) > 0)
        return endOf(child(n, childCount(n) - 1));
    return e.original_tag.length > 0 ? e.original_tag.data + e.original_tag.length : nullptr;
}

// The span of children [first, end) of the parent in the text, in order with their neighbours; for no children,
// the place between first - 1 and first. False when the tree does not tell.
bool spanOf(const Parsed& p, const GumboNode* parent, unsigned first, unsigned end, qsizetype& from, qsizetype& to)
{
    const char* base = p.tree->utf8.constData();
    const unsigned count = childCount(parent);
    const char* start = nullptr;
    const char* stop = nullptr;
    if (first < end) {
        start = startOf(child(parent, first), base);
        stop = endOf(child(parent, end - 1));
    } else if (first > 0) {
        start = stop = endOf(child(parent, first - 1));
    } else if (first < count) {
        start = stop = startOf(child(parent, first), base);
    } else if (isElement(parent) && placedAsWritten(parent) && parent->v.element.original_tag.length > 0) {
        start = stop = parent->v.element.original_tag.data + parent->v.element.original_tag.length;
    }
    if (!start || !stop || stop < start)
        return false;
    // The neighbours stand outside it, and each child of it after the one before.
    const char* last = start;
    for (unsigned i = first; i < end; ++i) {
        const char* s = startOf(child(parent, i), base);
        const char* e = endOf(child(parent, i));
        if (!s || !e || s < last || e < s || e > stop)
            return false;
        last = e;
    }
    if (first > 0 && first < end) {
        const char* before = endOf(child(parent, first - 1));
        if (!before || before > start)
            return false;
    }
    if (end < count && first < end) {
        const char* after = startOf(child(parent, end), base);
        if (!after || after < stop)
            return false;
    }
    // Nor does it take in the parent's own tags (text after "</html>" belongs to the body, but stands behind them).
    if (isElement(parent) && placedAsWritten(parent)) {
        const GumboElement& e = parent->v.element;
        if ((e.original_tag.length > 0 && start < e.original_tag.data + e.original_tag.length) ||
            (endTagNames(parent) && stop > e.original_end_tag.data))
            return false;
    }
    from = p.indexOf(start);
    to = p.indexOf(stop);
    return true;
}

// ---- the change -------------------------------------------------------------------------------------------------

// One place the edit may be carried at: children [first, shownEnd) of the element at `path` (child indices from the
// html element) in the view before the edit became [first, editedEnd) after it.
struct Place
{
    std::vector<unsigned> path;
    const GumboNode* shownParent = nullptr;
    const GumboNode* editedParent = nullptr;
    unsigned first = 0;
    unsigned shownEnd = 0;
    unsigned editedEnd = 0;
};

// The places from the deepest one that holds the whole change up to the html element's children.
std::vector<Place> changedPlaces(const GumboNode* shownHtml, const GumboNode* editedHtml)
{
    std::vector<Place> places;
    std::vector<unsigned> path;
    const GumboNode* s = shownHtml;
    const GumboNode* e = editedHtml;
    for (;;) {
        const unsigned ns = childCount(s);
        const unsigned ne = childCount(e);
        unsigned first = 0;
        while (first < ns && first < ne && sameNode(child(s, first), child(e, first)))
            ++first;
        unsigned tail = 0;
        while (tail < ns - first && tail < ne - first && sameNode(child(s, ns - 1 - tail), child(e, ne - 1 - tail)))
            ++tail;
        places.push_back({path, s, e, first, ns - tail, ne - tail});
        // One element changed inside, its own tag and attributes as they were: the change is deeper.
        if (ns - tail - first != 1 || ne - tail - first != 1)
            break;
        const GumboNode* cs = child(s, first);
        const GumboNode* ce = child(e, first);
        if (!isElement(cs) || !isElement(ce) || !sameHead(cs, ce))
            break;
        path.push_back(first);
        s = cs;
        e = ce;
    }
    // Going up, each ancestor's place is the one child that holds the deeper one.
    std::vector<Place> ordered(places.rbegin(), places.rend());
    return ordered;
}

// The page's element at the path, when the page's tree matches the view's node for node along it: the same number
// of children at each step and the same kind of node at each index taken.
const GumboNode* follow(const GumboNode* originalHtml, const GumboNode* shownHtml, const std::vector<unsigned>& path)
{
    const GumboNode* o = originalHtml;
    const GumboNode* s = shownHtml;
    if (!sameHead(o, s))
        return nullptr;
    for (unsigned index : path) {
        if (childCount(o) != childCount(s))
            return nullptr;
        o = child(o, index);
        s = child(s, index);
        if (!isElement(o) || !sameHead(o, s))
            return nullptr;
    }
    return o;
}

// The replacement text with the page's line end where the view has "\n".
QString withLineEnds(QString piece, const QString& original, qsizetype at)
{
    if (!piece.contains(QLatin1Char('\n')))
        return piece;
    const QString lineEnd = LineEndAround(original, at);
    if (lineEnd != QLatin1String("\n"))
        piece.replace(QLatin1Char('\n'), lineEnd);
    return piece;
}

} // namespace

QString LineEndAround(const QString& text, qsizetype at)
{
    qsizetype i = -1;
    for (qsizetype k = std::max<qsizetype>(0, at); k < text.size() && i < 0; ++k)
        if (text[k] == QLatin1Char('\r') || text[k] == QLatin1Char('\n'))
            i = k;
    for (qsizetype k = std::min(at, text.size()) - 1; k >= 0 && i < 0; --k)
        if (text[k] == QLatin1Char('\r') || text[k] == QLatin1Char('\n'))
            i = k;
    if (i < 0)
        return QStringLiteral("\n");
    if (text[i] == QLatin1Char('\n'))
        return i > 0 && text[i - 1] == QLatin1Char('\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n") : QStringLiteral("\r");
}

std::optional<QString> CarryMarkupEdit(const QString& original, const QString& shown, const QString& edited,
                                       const TextNodeCarry& carryText)
{
    if (shown == edited)
        return original;
    const Parsed o(original);
    const Parsed s(shown, o.modeDoctype());
    const Parsed e(edited, o.modeDoctype());
    if (!o.positions || !s.positions || !e.positions)
        return std::nullopt;
    const GumboNode* oHtml = o.htmlElement();
    const GumboNode* sHtml = s.htmlElement();
    const GumboNode* eHtml = e.htmlElement();
    if (!oHtml || !sHtml || !eHtml || !sameHead(sHtml, eHtml))
        return std::nullopt;

    for (const Place& place : changedPlaces(sHtml, eHtml)) {
        const GumboNode* parent = follow(oHtml, sHtml, place.path);
        if (!parent || childCount(parent) != childCount(place.shownParent))
            continue;
        // What the edit keeps of the page must be what the view showed of it.
        bool kept = true;
        for (unsigned i = 0; i < childCount(parent) && kept; ++i)
            if (i < place.first || i >= place.shownEnd)
                kept = sameNode(child(parent, i), child(place.shownParent, i));
        if (!kept)
            continue;
        qsizetype from = 0, to = 0, editedFrom = 0, editedTo = 0;
        if (!spanOf(o, parent, place.first, place.shownEnd, from, to))
            continue;
        if (place.first == place.editedEnd) {
            editedFrom = editedTo = 0;
        } else if (!spanOf(e, place.editedParent, place.first, place.editedEnd, editedFrom, editedTo)) {
            continue;
        }
        const Replacement replacement{parent, place.editedParent, place.first, place.shownEnd, place.editedEnd};
        auto parsesAsEdited = [&](const QString& spliced) {
            const auto tree = HtmlTree::parse(spliced);
            return sameAfterReplacement(tree->output->document, o.tree->output->document, replacement);
        };

        std::vector<QString> pieces;
        // A text changed within one text node: the page's own spelling of what was not touched stays.
        if (carryText && place.shownEnd - place.first == 1 && place.editedEnd - place.first == 1 &&
            isText(child(place.shownParent, place.first)) && isText(child(place.editedParent, place.first))) {
            qsizetype shownFrom = 0, shownTo = 0;
            const QString own = original.mid(from, to - from);
            if (spanOf(s, place.shownParent, place.first, place.shownEnd, shownFrom, shownTo)) {
                if (const std::optional<QString> piece = carryText(own, shown.mid(shownFrom, shownTo - shownFrom),
                                                                   edited.mid(editedFrom, editedTo - editedFrom)))
                    // A node without line ends of its own takes the page's for the lines typed into it.
                    pieces.push_back(own.contains(QLatin1Char('\r')) ? *piece : withLineEnds(*piece, original, from));
            }
        }
        pieces.push_back(withLineEnds(edited.mid(editedFrom, editedTo - editedFrom), original, from));
        for (const QString& piece : pieces) {
            QString spliced = original.left(from) + piece + original.mid(to);
            if (parsesAsEdited(spliced))
                return spliced;
        }
    }
    return std::nullopt;
}

} // namespace core
