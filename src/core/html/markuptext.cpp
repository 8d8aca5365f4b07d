/*
 * Answers questions about a page's markup, such as where its scripts and comments stand, what text
 * it shows and what its start tags are, in positions of the caller's text. The usual way is a
 * MarkupScan; where its exact() turns false, the page is parsed into an HtmlTree and walkTree()
 * gathers the same facts from the nodes. The tree counts in UTF-8 bytes, which toPositions() turns
 * into UTF-16 positions. A rule changed on one way, such as which elements hide their text, has to
 * be changed on the other too. PageBody() uses the tree alone.
 */
#include "core/html/markuptext.h"

#include "core/html/htmltree.h"
#include "core/html/markupscan.h"
#include "core/text/charactercount.h"
#include "core/text/stringroutines.h"

#include <algorithm>
#include <vector>

namespace core {

using namespace Qt::StringLiterals;

namespace {

using Token = MarkupScan::Token;
using Kind = MarkupScan::Kind;

bool named(QStringView name, QLatin1StringView n)
{
    return MarkupScan::isNamed(name, n);
}

bool isHtml(const GumboNode* n, GumboTag tag)
{
    // The type is tested first because v is a union and v.element holds only for these two. The
    // namespace keeps an svg "a" or "script" apart from the HTML element of that name.
    return (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) && n->v.element.tag == tag &&
           n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// Calls visit(node) for every node below the document in document order; a false answer skips the node's children.
template <typename Visit> void walkTree(const HtmlTree& tree, Visit visit)
{
    // A stack on the heap instead of recursion, so deep nesting does not use up the call stack.
    // Children are pushed last to first, so the first is popped next and its descendants come
    // before its siblings.
    std::vector<const GumboNode*> stack;
    const GumboVector& top = tree.output->document->v.document.children;
    for (unsigned i = top.length; i-- > 0;)
        stack.push_back(static_cast<const GumboNode*>(top.data[i]));
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        // The visit comes before the type test, so text and comment nodes are visited too; they
        // have no v.element to take children from.
        if (!visit(n) || (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE))
            continue;
        const GumboVector& children = n->v.element.children;
        for (unsigned i = children.length; i-- > 0;)
            stack.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
}

// UTF-8 offsets in a text's QString::toUtf8() as UTF-16 positions in the text, asked in ascending order.
class Utf16Positions
{
public:
    explicit Utf16Positions(QStringView text) : t_(text) {}
    qsizetype at(size_t byte)
    {
        // A smaller offset than the last starts again at the front: the answer is still right, but
        // a caller asking in random order walks the text each time.
        if (byte < byte_) {
            i_ = 0;
            byte_ = 0;
        }
        // In "é€😀" the characters take 2, 3 and 4 bytes, so the offsets 2, 5 and 9 give the
        // positions 1, 2 and 4. An offset past the end gives the text's size.
        while (byte_ < byte && i_ < t_.size()) {
            const char16_t c = t_[i_].unicode();
            if (c < 0x80) {
                byte_ += 1;
            } else if (c < 0x800) {
                byte_ += 2;
            } else if (QChar::isHighSurrogate(c) && i_ + 1 < t_.size() && QChar::isLowSurrogate(t_[i_ + 1].unicode())) {
                byte_ += 4;
                ++i_;
            } else if (QChar::isSurrogate(c)) {
                byte_ += 1; // an unpaired half is written "?"
            } else {
                byte_ += 3;
            }
            ++i_;
        }
        return i_;
    }

private:
    QStringView t_;
    qsizetype i_ = 0;
    size_t byte_ = 0;
};

// Spans of the source given as UTF-8 offsets, as UTF-16 positions in the text, in ascending order.
QList<TextSpan> toPositions(const QString& text, std::vector<std::pair<size_t, size_t>> bytes)
{
    // The result follows this order, not the argument's. A caller that pairs it with a list of its
    // own has to hand over spans that are sorted already.
    std::sort(bytes.begin(), bytes.end());
    // Each boundary is asked in ascending order: the ends of spans that hold others may come before their starts.
    std::vector<size_t> points;
    points.reserve(bytes.size() * 2);
    for (const auto& b : bytes) {
        points.push_back(b.first);
        points.push_back(b.second);
    }
    // For [0,10) and [2,4) the offsets are asked as 0, 2, 4, 10 in one pass. Asked span by span, 2
    // after 10 would send Utf16Positions back to the front.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    Utf16Positions positions(text);
    std::vector<qsizetype> at(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        at[i] = positions.at(points[i]);
    const auto position = [&](size_t byte) {
        return at[size_t(std::lower_bound(points.begin(), points.end(), byte) - points.begin())];
    };
    QList<TextSpan> spans;
    spans.reserve(qsizetype(bytes.size()));
    for (const auto& b : bytes)
        spans.append({position(b.first), position(b.second)});
    return spans;
}

std::pair<size_t, size_t> sourceOf(const HtmlTree& tree, const GumboStringPiece& piece)
{
    // Gumbo's pieces point into the UTF-8 buffer that was parsed, so both ends can be turned into
    // offsets by the tree.
    return {tree.sourceOffset(piece.data), tree.sourceOffset(piece.data + piece.length)};
}

// A tree's element spans from the start of the start tag to past the end tag `endName` (or the page's end).
std::pair<size_t, size_t> elementSource(const HtmlTree& tree, const GumboNode* n, const char* endName, size_t pageEnd)
{
    const GumboElement& e = n->v.element;
    const size_t from = tree.sourceOffset(e.original_tag.data);
    const GumboStringPiece& end = e.original_end_tag;
    const QByteArray close = QByteArray("</") + endName;
    // An element closed by something else has another tag's text here, or none, so only "</" with
    // the right name counts. The length is tested first to keep the comparison inside the piece.
    // Without an end tag of its own the element runs to pageEnd.
    if (end.length >= size_t(close.size()) && qstrnicmp(end.data, close.constData(), size_t(close.size())) == 0)
        return {from, sourceOf(tree, end).second};
    return {from, pageEnd};
}

// Elements whose content a page does not show, any namespace.
bool isUnshown(const GumboNode* n)
{
    if (n->type == GUMBO_NODE_TEMPLATE)
        return true;
    if (n->type != GUMBO_NODE_ELEMENT)
        return false;
    // textarea, xmp and plaintext are not listed: they hold raw text or RCDATA too, but a page
    // shows it. For the scan, startsUnshownText() and holdsUnshownElements() make the same choice
    // by name.
    switch (n->v.element.tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
        return true;
    default:
        return false;
    }
}

// Elements whose text the parser reads as text however much it looks like markup.
bool holdsTextLikeMarkup(QStringView name)
{
    for (QLatin1StringView n : {"script"_L1, "title"_L1, "textarea"_L1, "style"_L1, "xmp"_L1, "iframe"_L1, "noembed"_L1,
                                "noframes"_L1, "plaintext"_L1})
        if (named(name, n))
            return true;
    return false;
}

bool holdsTextLikeMarkup(GumboTag tag)
{
    // The same nine elements as in the overload for names. The scan's users ask that one and the
    // tree's users this one, so the lists have to stay alike.
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
        return true;
    default:
        return false;
    }
}

bool startsUnshownText(QStringView name)
{
    // The names from holdsTextLikeMarkup() whose text stays hidden. The scan gives that text as
    // one token right after the start tag, so a flag for the next token is enough.
    for (QLatin1StringView n : {"script"_L1, "style"_L1, "title"_L1, "iframe"_L1, "noembed"_L1, "noframes"_L1})
        if (named(name, n))
            return true;
    return false;
}

bool holdsUnshownElements(QStringView name)
{
    // The scan reads their content as ordinary tags and texts, so callers count open ones in
    // `hidden` instead of marking one token.
    return named(name, "noscript"_L1) || named(name, "template"_L1);
}

// One piece of a stretch's text: a text node's source and its text, or a line break.
struct Piece
{
    // A line break has from == to, the start of its tag. A null `text` on any other piece means
    // that the source is still to be decoded, as in the pieces that come from the scan.
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;     // the node's text as the parser read it; "\r\n" for a line break
    bool raw = false; // its source is read as written (xmp, plaintext)
    bool lineBreak = false;
    qsizetype owner = -1; // the start of the tag of the element whose text it is, where no tag can stand in it
};

void appendPieces(QStringList& out, const QString& page, const QList<TextSpan>& spans, const QList<Piece>& pieces)
{
    // `out` holds one string for each span, and the spans may not overlap. As pieces ascend too,
    // `first` never has to go back.
    qsizetype first = 0; // the first stretch not over before the piece (both come in ascending order)
    for (const Piece& p : pieces) {
        while (first < spans.size() && spans[first].to <= p.from)
            ++first;
        for (qsizetype k = first; k < spans.size(); ++k) {
            const TextSpan& s = spans[k];
            // A break has no length and goes to one stretch at most: the first that ends after it,
            // if that has begun. A break exactly at a stretch's end therefore falls to the next
            // one.
            if (p.lineBreak) {
                if (s.from <= p.from)
                    out[k] += p.text;
                break;
            }
            if (s.from >= p.to)
                break;
            const qsizetype from = std::max(s.from, p.from);
            const qsizetype to = std::min(s.to, p.to);
            // The parsed text fits only a node taken whole, since nothing maps its characters back
            // to the source. For a piece [10,20) and a stretch [12,18) the source [12,18) is cut
            // out and decoded instead.
            if (from == p.from && to == p.to && !p.text.isNull()) {
                out[k] += p.text;
                continue;
            }
            const QString source = page.sliced(from, to - from);
            out[k] += p.raw ? source : DecodeHtmlEntities(source);
        }
    }
}

QList<Piece> piecesFromTree(const QString& page, const MarkupTextOptions& options)
{
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(page);
    std::vector<std::pair<size_t, size_t>> bytes;
    std::vector<std::pair<const GumboNode*, bool>> nodes; // each piece's node, and whether it is a line break
    std::vector<std::pair<size_t, size_t>> owners;        // where the elements whose text holds no tag begin
    std::vector<const GumboNode*> ownerNodes;
    walkTree(*tree, [&](const GumboNode* n) {
        // Answering false here leaves out everything below the node as well, so a link's nested
        // elements go with it.
        if (isUnshown(n) || (options.leaveOutLinks && isHtml(n, GUMBO_TAG_A)))
            return false;
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
            // A text without a place in the source could not be matched to a stretch.
            if (n->v.text.original_text.data) {
                bytes.push_back(sourceOf(*tree, n->v.text.original_text));
                nodes.push_back({n, false});
            }
            return false;
        }
        if (n->type == GUMBO_NODE_ELEMENT && holdsTextLikeMarkup(n->v.element.tag) && n->v.element.original_tag.data) {
            const size_t at = tree->sourceOffset(n->v.element.original_tag.data);
            owners.push_back({at, at});
            ownerNodes.push_back(n);
        }
        if (options.lineBreaks && (isHtml(n, GUMBO_TAG_BR) || isHtml(n, GUMBO_TAG_P))) {
            // start_pos is used rather than original_tag, which is empty for an element the parser
            // put in itself. The offset counts in the parsed buffer, so it is made a pointer there
            // before the tree converts it.
            const size_t at = tree->sourceOffset(tree->utf8.constData() + n->v.element.start_pos.offset);
            bytes.push_back({at, at});
            nodes.push_back({n, true});
        }
        return true;
    });
    // The pieces in source order, with their node.
    std::vector<size_t> order(bytes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Tree order can differ from source order, as when the parser moves text out of a table. The
    // indexes are sorted, not the pairs, so that `nodes` can still be reached. As `sorted` is then
    // ascending, the sort in toPositions() leaves it in step with `order`.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bytes[a] < bytes[b]; });
    std::vector<std::pair<size_t, size_t>> sorted;
    sorted.reserve(order.size());
    for (size_t i : order)
        sorted.push_back(bytes[i]);
    const QList<TextSpan> at = toPositions(page, sorted);
    const QList<TextSpan> ownerAt = toPositions(page, owners); // in tree order, which is source order for these
    QList<Piece> pieces;
    pieces.reserve(at.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [n, lineBreak] = nodes[order[k]];
        Piece p;
        p.from = at[qsizetype(k)].from;
        p.to = at[qsizetype(k)].to;
        p.lineBreak = lineBreak;
        if (lineBreak) {
            p.text = QStringLiteral("\r\n");
        } else {
            p.text = QString::fromUtf8(n->v.text.text);
            // Kept for the case that only part of the node is wanted: references in these two
            // elements are not decoded, so appendPieces() has to take their source unchanged.
            p.raw = n->parent && (isHtml(n->parent, GUMBO_TAG_XMP) || isHtml(n->parent, GUMBO_TAG_PLAINTEXT));
            // Only a direct parent counts; text elsewhere keeps the owner -1.
            const auto owner = std::find(ownerNodes.cbegin(), ownerNodes.cend(), n->parent);
            if (owner != ownerNodes.cend())
                p.owner = ownerAt[owner - ownerNodes.cbegin()].from;
        }
        pieces.append(std::move(p));
    }
    return pieces;
}

} // namespace

namespace {

QList<ScriptElement> scriptElements(const QString& page, bool withAttributes)
{
    QList<ScriptElement> scripts;
    // A script element begins with "<script".
    if (IndexOfNoCase(page, QStringLiteral("<script")) < 0)
        return scripts;
    MarkupScan scan(page, withAttributes);
    Token t;
    bool open = false; // the last script's end is still to come
    while (scan.next(t)) {
        // A script inside an svg is left out here, as isHtml() leaves it out on the tree's way.
        if (t.foreign)
            continue;
        if (t.kind == Kind::StartTag && named(t.name, "script"_L1)) {
            ScriptElement script;
            script.span.from = t.from;
            for (const MarkupScan::Attribute& a : scan.attributes()) {
                QString name = a.name.toString();
                // ASCII letters only, as the parser folds them. ScriptElement::attribute()
                // compares names exactly and relies on this.
                for (QChar& c : name)
                    if (c >= u'A' && c <= u'Z')
                        c = QChar(c.unicode() + 32);
                script.attributes.append({name, DecodeAttributeValue(a.value)});
            }
            scripts.append(std::move(script));
            open = true;
        } else if (open) {
            // The script's text, if any, comes before its end tag.
            if (t.kind == Kind::EndTag && named(t.name, "script"_L1)) {
                scripts.last().span.to = t.to;
                open = false;
            } else if (t.kind != Kind::Text) {
                // Any other token means that the script is over, so it ends where that token
                // starts.
                scripts.last().span.to = t.from;
                open = false;
            }
        }
    }
    // A script still open when the page ends runs to the page's end.
    if (scan.exact()) {
        if (open)
            scripts.last().span.to = page.size();
        return scripts;
    }
    // The scan stopped halfway, so its scripts are dropped and the list is built anew from the
    // whole page.
    scripts.clear();
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(page);
    std::vector<std::pair<size_t, size_t>> bytes;
    // The page's end in its own UTF-8, where the parsed bytes were cut.
    const size_t sourceEnd = tree->sourceOffset(tree->utf8.constData() + tree->utf8.size());
    walkTree(*tree, [&](const GumboNode* n) {
        if (!isHtml(n, GUMBO_TAG_SCRIPT) || !n->v.element.original_tag.data)
            return true;
        const auto span = elementSource(*tree, n, "script", size_t(tree->utf8.size()));
        // The end is held to sourceEnd, so an unclosed script does not reach past the page.
        bytes.push_back({span.first, std::min(span.second, sourceEnd)});
        ScriptElement script;
        if (withAttributes) {
            const GumboVector& attrs = n->v.element.attributes;
            for (unsigned i = 0; i < attrs.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
                script.attributes.append({QString::fromUtf8(a->name), QString::fromUtf8(a->value)});
            }
        }
        scripts.append(std::move(script));
        // A script holds only text, so there is nothing below it to visit.
        return false;
    });
    // Scripts stand in the tree in page order.
    const QList<TextSpan> spans = toPositions(page, bytes);
    for (qsizetype i = 0; i < scripts.size(); ++i)
        scripts[i].span = spans[i];
    return scripts;
}

} // namespace

QList<TextSpan> ScriptElementSpans(const QString& page)
{
    QList<TextSpan> spans;
    // Only spans are wanted, so the scan is spared collecting attributes.
    for (const ScriptElement& s : scriptElements(page, false))
        spans.append(s.span);
    return spans;
}

QList<ScriptElement> ScriptElements(const QString& page)
{
    return scriptElements(page, true);
}

QString ScriptElement::attribute(QLatin1StringView name) const
{
    // The comparison is exact and the stored names are lower case, so `name` has to be lower case
    // too. A missing attribute gives a null string.
    for (const auto& a : attributes)
        if (a.first == name)
            return a.second;
    return QString();
}

namespace {

// Whether the parser may read a comment or an element's text in the text: only where "<!", "<?" or "</" and no
// letter stand, or an element that holds text begins (a quoted value that only looks so costs a closer look).
bool mayHoldCommentsOrElementText(QStringView t)
{
    const auto isAsciiLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const qsizetype n = t.size();
    // Errs on the side of true: a needless true costs one scan, while a wrong false would make
    // MarkupAsParsed() hand back a comment as text.
    for (qsizetype i = IndexOfChar(t, u'<'); i >= 0 && i + 1 < n; i = IndexOfChar(t, u'<', i + 1)) {
        const char16_t c = t[i + 1].unicode();
        if (c == u'!' || c == u'?')
            return true;
        if (c == u'/') {
            if (i + 2 < n && !isAsciiLetter(t[i + 2].unicode()))
                return true;
            continue;
        }
        // Only these letters begin the names of elements that hold text.
        switch (c | 0x20) {
        // The bit 0x20 folds capitals into these cases. An element added to holdsTextLikeMarkup()
        // with another first letter needs a case here, or it is missed.
        case u's':
        case u't':
        case u'x':
        case u'i':
        case u'n':
        case u'p':
            break;
        default:
            continue;
        }
        qsizetype end = i + 1;
        // Takes up to 10 letters, one more than "plaintext" has, so a longer name that begins with
        // it does not match.
        while (end < n && end - i <= 10 && isAsciiLetter(t[end].unicode()))
            ++end;
        if (holdsTextLikeMarkup(t.sliced(i + 1, end - i - 1)))
            return true;
    }
    return false;
}

} // namespace

QString MarkupAsParsed(const QString& text)
{
    if (!mayHoldCommentsOrElementText(text))
        return text;
    QList<TextSpan> comments;
    QList<TextSpan> textLikeMarkup;
    MarkupScan scan(text, false);
    Token t;
    bool elementText = false; // the next text is a script's, a title's, a textarea's …
    while (scan.next(t)) {
        // The flag holds for one token only. In "<title></title>" the end tag uses it up, so the
        // text after the title is not taken for the title's.
        const bool inElement = std::exchange(elementText, false);
        if (t.kind == Kind::Comment)
            comments.append({t.from, t.to});
        else if (t.kind == Kind::Text && inElement)
            textLikeMarkup.append({t.from, t.to});
        else if (t.kind == Kind::StartTag && !t.foreign && holdsTextLikeMarkup(t.name))
            elementText = true;
    }
    // Both lists are replaced as a whole, since the scan's hold only what came before it stopped.
    if (!scan.exact()) {
        const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(text);
        std::vector<std::pair<size_t, size_t>> removed, escaped;
        walkTree(*tree, [&](const GumboNode* n) {
            if (n->type == GUMBO_NODE_COMMENT && n->v.text.original_text.data)
                removed.push_back(sourceOf(*tree, n->v.text.original_text));
            else if (n->type == GUMBO_NODE_TEXT && n->v.text.original_text.data && n->parent &&
                     n->parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                     holdsTextLikeMarkup(n->parent->v.element.tag))
                escaped.push_back(sourceOf(*tree, n->v.text.original_text));
            return true;
        });
        comments = toPositions(text, removed);
        textLikeMarkup = toPositions(text, escaped);
    }
    if (comments.isEmpty() && textLikeMarkup.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype e = 0;
    // Merges two ascending lists, with one extra round for what follows the last comment. In
    // "a<!--x-->b<title>1<2</title>" the comment is [1,9) and the title's text [17,20): round one
    // copies "a" and sets copied to 9, round two copies "b<title>" and "1&lt;2", and the rest
    // follows after the loop. The result is "ab<title>1&lt;2</title>".
    for (qsizetype c = 0; c <= comments.size(); ++c) {
        const qsizetype until = c < comments.size() ? comments[c].from : text.size();
        // The element texts before this comment, each "<" and ">" in them as a reference.
        for (; e < textLikeMarkup.size() && textLikeMarkup[e].from < until; ++e) {
            const TextSpan& s = textLikeMarkup[e];
            // A text that begins before `copied` has been dealt with already; slicing from there
            // would ask for a negative length.
            if (s.from < copied)
                continue;
            out.append(QStringView(text).sliced(copied, s.from - copied));
            for (QChar ch : QStringView(text).sliced(s.from, s.to - s.from)) {
                if (ch == u'<')
                    out.append(QLatin1StringView("&lt;"));
                else if (ch == u'>')
                    out.append(QLatin1StringView("&gt;"));
                else
                    out.append(ch);
            }
            copied = s.to;
        }
        if (c == comments.size())
            break;
        if (until > copied)
            out.append(QStringView(text).sliced(copied, until - copied));
        // The maximum keeps `copied` from moving back, which would write a stretch twice.
        copied = std::max(copied, comments[c].to);
    }
    if (copied < text.size())
        out.append(QStringView(text).sliced(copied));
    return out;
}

QString DecodeAttributeValue(QStringView v)
{
    QString out;
    out.reserve(v.size());
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v[i];
        // As in the parser's input, a CR LF pair and a lone CR each become one line feed: "a\r\nb"
        // gives "a\nb".
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < n && v[i + 1] == u'\n')
                ++i;
            continue;
        }
        if (c == u'\0') {
            out.append(QChar(QChar::ReplacementCharacter));
            continue;
        }
        if (c != u'&') {
            out.append(c);
            continue;
        }
        const Reference r = ReferenceAt(v, i);
        // In an attribute a named reference without its ";" stays as written when a letter, a
        // digit or "=" follows. So "?a=1&copy=2" keeps its "&copy", while "&copy;" and "&#169" are
        // decoded. r.count is tested first, as without a match r.end has no use.
        const bool bareName = r.count && v[i + 1] != u'#' && v[r.end - 1] != u';' && r.end < n &&
                              (v[r.end].isLetterOrNumber() || v[r.end] == u'=');
        if (!r.count || bareName) {
            out.append(c);
            continue;
        }
        for (int k = 0; k < r.count; ++k)
            out.append(QStringView(QChar::fromUcs4(r.chars[k])));
        // The loop's own step then lands on r.end, the first character after the reference.
        i = r.end - 1;
    }
    return out;
}

namespace {

// The href of the first element (of a base element, with `baseOnly`) that has one, outside template and noscript
// content, references decoded.
QString firstHref(const QString& markup, bool baseOnly)
{
    MarkupScan scan(markup);
    Token t;
    int hidden = 0; // a template's or noscript's content is no part of the page
    while (scan.next(t)) {
        if (t.foreign || (t.kind != Kind::StartTag && t.kind != Kind::EndTag))
            continue;
        if (holdsUnshownElements(t.name)) {
            // A stray end tag must not take the count below zero, because any value but zero hides
            // what follows.
            hidden += t.kind == Kind::StartTag ? 1 : hidden > 0 ? -1 : 0;
            continue;
        }
        if (hidden || t.kind != Kind::StartTag || (baseOnly && !named(t.name, "base"_L1)))
            continue;
        // The tokens up to here are the parser's own, so a hit counts even if the scan would have
        // stopped further on. Only a search without a hit needs exact() to settle it.
        for (const MarkupScan::Attribute& a : scan.attributes())
            if (named(a.name, "href"_L1))
                return DecodeAttributeValue(a.value);
    }
    if (scan.exact())
        return QString();
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(markup);
    QString href;
    walkTree(*tree, [&](const GumboNode* n) {
        // walkTree() cannot be ended from here, so once an href is found the nodes still to come
        // are turned away without a look at their children.
        if (!href.isNull() || isHtml(n, GUMBO_TAG_NOSCRIPT) || n->type == GUMBO_NODE_TEMPLATE)
            return false;
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
            (!baseOnly || n->v.element.tag == GUMBO_TAG_BASE))
            if (const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, "href"))
                href = QString::fromUtf8(a->value);
        return true;
    });
    return href;
}

} // namespace

QString FirstBaseHref(const QString& page)
{
    // A base element begins with "<base".
    if (IndexOfNoCase(page, QStringLiteral("<base")) < 0)
        return QString();
    return firstHref(page, true);
}

QString PageBody(const QString& page)
{
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(page);
    const GumboNode* body = nullptr;
    const GumboVector& top = tree->output->root->v.element.children;
    // The body is looked for only among the children of the root element. A page with a frameset
    // has none, and the page is then returned whole.
    for (unsigned i = 0; i < top.length && !body; ++i)
        if (isHtml(static_cast<const GumboNode*>(top.data[i]), GUMBO_TAG_BODY))
            body = static_cast<const GumboNode*>(top.data[i]);
    if (!body)
        return page;
    const GumboElement& e = body->v.element;
    // A written body tag is skipped; otherwise the text starts where the parser opened the body.
    // It runs to the end of the page, so "</body>" and what follows are part of it.
    const size_t start = e.original_tag.length ? tree->sourceOffset(e.original_tag.data + e.original_tag.length)
                                               : tree->sourceOffset(tree->utf8.constData() + e.start_pos.offset);
    return page.sliced(toPositions(page, {{start, start}}).front().from);
}

namespace {

// The page's text pieces as the parser reads them up to `last`, in page order: by the tokenizer's scan, else by the
// tree.
QList<Piece> shownPieces(const QString& page, qsizetype last, const MarkupTextOptions& options)
{
    MarkupScan scan(page);
    Token t;
    QList<Piece> pieces;
    int hidden = 0;       // inside a noscript or a template
    bool link = false;    // inside a link
    bool unshown = false; // the next text is a script's, a style's, a title's …
    bool raw = false;     // the next text is read as written
    qsizetype owner = -1; // the next text is the element's that begins there
    // Tokens from `last` on cannot add to any stretch, so the scan ends early and a doubt further
    // down the page does not cost a parse.
    while (scan.next(t) && t.from < last) {
        // These three describe only the token right after a start tag. They are taken and reset on
        // every round, so that an empty element does not pass its mark on to later text.
        const bool unshownText = std::exchange(unshown, false);
        const bool rawText = std::exchange(raw, false);
        const qsizetype textOwner = std::exchange(owner, -1);
        if (t.kind == Kind::Text) {
            // The text is left null, so appendPieces() decodes it from the source, and only for
            // the stretches asked for.
            if (!hidden && !unshownText && !(options.leaveOutLinks && link))
                pieces.append({t.from, t.to, QString(), rawText, false, textOwner});
            continue;
        }
        if (t.foreign || (t.kind != Kind::StartTag && t.kind != Kind::EndTag))
            continue;
        const bool start = t.kind == Kind::StartTag;
        if (start && holdsTextLikeMarkup(t.name))
            owner = t.from;
        if (holdsUnshownElements(t.name)) {
            if (start && !t.selfClosing)
                ++hidden;
            else if (!start && hidden > 0)
                --hidden;
        } else if (named(t.name, "a"_L1)) {
            // A flag is enough where a count would not do: links do not nest, so one end tag
            // closes the link however many start tags came before.
            link = start;
        } else if (start && startsUnshownText(t.name)) {
            unshown = true;
        } else if (start && (named(t.name, "xmp"_L1) || named(t.name, "plaintext"_L1))) {
            raw = true;
        } else if (options.lineBreaks && !hidden && !(options.leaveOutLinks && link) &&
                   (named(t.name, "br"_L1) || (start && named(t.name, "p"_L1)))) {
            pieces.append({t.from, t.from, QStringLiteral("\r\n"), false, true});
        }
    }
    // After a stop the pieces found so far are dropped and the tree reads the page from its
    // beginning.
    return scan.exact() ? pieces : piecesFromTree(page, options);
}

} // namespace

QStringList MarkupTexts(const QString& page, const QList<TextSpan>& spans, const MarkupTextOptions& options)
{
    // Filled with empty strings at once, so a stretch without text still has its place and out[k]
    // belongs to spans[k].
    QStringList out(spans.size());
    if (spans.isEmpty())
        return out;
    // The last span's end tells how far to read, which needs the spans in ascending order.
    appendPieces(out, page, spans, shownPieces(page, spans.back().to, options));
    return out;
}

QList<ShownPiece> ShownTextPieces(const QString& page)
{
    QList<ShownPiece> spans;
    for (const Piece& p : shownPieces(page, page.size(), {}))
        if (p.from < p.to)
            spans.append({{p.from, p.to}, p.owner});
    return spans;
}

namespace {

// A piece cut from a page begins inside a tag when its first ">" comes before its first "<".
bool beginsInsideTag(const QString& piece)
{
    // "class=a>Text<b>" has its ">" at 7 and its "<" at 12, so it begins inside a tag; "<b>x" does
    // not.
    const qsizetype gt = piece.indexOf(u'>');
    const qsizetype lt = piece.indexOf(u'<');
    return gt >= 0 && (lt < 0 || gt < lt);
}

} // namespace

QString MarkupText(const QString& piece, const MarkupTextOptions& options)
{
    if (beginsInsideTag(piece)) {
        // The rest of a tag: read as the attributes of one.
        const QString page = QStringLiteral("<x ") + piece;
        return MarkupTexts(page, {{3, page.size()}}, options).value(0);
    }
    return MarkupTexts(piece, {{0, piece.size()}}, options).value(0);
}

QString FirstHref(const QString& piece)
{
    // With "<a " in front, an href whose tag was cut off before it is still read as an attribute
    // and can be the first one found.
    return firstHref(beginsInsideTag(piece) ? QStringLiteral("<a ") + piece : piece, false);
}

const PageAttribute* PageTag::attribute(QLatin1StringView n) const
{
    // The pointer leads into the tag's own list, so it is good only while the tag lives and the
    // list is unchanged. Names are compared exactly, in lower case.
    for (const PageAttribute& a : attributes)
        if (a.name == n)
            return &a;
    return nullptr;
}

QList<PageTag> StartTags(const QString& page)
{
    QList<PageTag> tags;
    MarkupScan scan(page);
    Token t;
    const auto lower = [](QStringView v) {
        QString s = v.toString();
        for (QChar& c : s)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return s;
    };
    while (scan.next(t)) {
        if (t.foreign || t.kind != Kind::StartTag)
            continue;
        PageTag tag;
        tag.name = lower(t.name);
        tag.span = {t.from, t.to};
        tag.selfClosing = t.selfClosing;
        for (const MarkupScan::Attribute& a : scan.attributes()) {
            // The scan's views point into the characters of `page`, so the distance from its first
            // character is the value's position.
            const qsizetype at = a.value.data() ? qsizetype(a.value.data() - page.constData()) : t.to;
            tag.attributes.append({lower(a.name), DecodeAttributeValue(a.value), {at, at + a.value.size()}});
        }
        tags.append(std::move(tag));
    }
    if (scan.exact())
        return tags;
    tags.clear();
    // The tree's elements as written, each with its start tag's span and every attribute value's.
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(page);
    std::vector<std::pair<size_t, size_t>> bytes;
    std::vector<const GumboNode*> nodes;
    walkTree(*tree, [&](const GumboNode* n) {
        if ((n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) ||
            n->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
            return true;
        const GumboElement& e = n->v.element;
        if (!e.original_tag.data || e.original_tag.length == 0)
            return true; // put in by the parser, not written
        // The node and its spans are noted together: first the tag's span, then one for each
        // attribute. The loop over `nodes` counts on this number when it reads them back with k.
        nodes.push_back(n);
        bytes.push_back(sourceOf(*tree, e.original_tag));
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            GumboStringPiece v = a->original_value;
            // A valueless attribute (the parser points its value at its name): its value stands, empty, past its name.
            if (!v.data || v.data < a->original_name.data + a->original_name.length)
                v = {a->original_name.data + a->original_name.length, 0};
            // Gumbo gives the value with its quotes, while the span is to hold only what stands
            // between them.
            if (v.length >= 2 && (v.data[0] == '"' || v.data[0] == '\'')) {
                ++v.data;
                v.length -= 2;
            }
            bytes.push_back(sourceOf(*tree, v));
        }
        return true;
    });
    const QList<TextSpan> spans = toPositions(page, bytes);
    qsizetype k = 0;
    for (const GumboNode* n : nodes) {
        const GumboElement& e = n->v.element;
        PageTag tag;
        if (n->type == GUMBO_NODE_TEMPLATE) {
            tag.name = QStringLiteral("template");
        } else if (e.tag != GUMBO_TAG_UNKNOWN) {
            // A known tag has its name from Gumbo's table; an unknown one has none there, so its
            // name is taken from the source below.
            tag.name = QString::fromUtf8(gumbo_normalized_tagname(e.tag));
        } else {
            // The name as written: from past the "<" to the first blank, "/" or ">".
            const QString written = QString::fromUtf8(e.original_tag.data, qsizetype(e.original_tag.length));
            qsizetype end = 1;
            while (end < written.size() && !written[end].isSpace() && written[end] != u'/' && written[end] != u'>')
                ++end;
            tag.name = lower(QStringView(written).mid(1, end - 1));
        }
        tag.span = spans[k++];
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
            tag.attributes.append({QString::fromUtf8(a->name), QString::fromUtf8(a->value), spans[k++]});
        }
        const QStringView written = QStringView(page).sliced(tag.span.from, tag.span.to - tag.span.from);
        // A "/" that ends an unquoted value does not close the tag. In "<a href=x/>" the tag ends
        // at 11 and the value [8,10) reaches past 9, so the answer is false; in "<a href=x />" the
        // value ends at 9, before the "/" at 10, and it is true.
        tag.selfClosing = written.endsWith(u"/>") &&
                          std::none_of(tag.attributes.cbegin(), tag.attributes.cend(),
                                       [&](const PageAttribute& a) { return a.span.to > tag.span.to - 2; });
        tags.append(std::move(tag));
    }
    // Gives page order on this way too, as the scan does by itself.
    std::stable_sort(tags.begin(), tags.end(), [](const PageTag& a, const PageTag& b) { return a.span.from < b.span.from; });
    return tags;
}

QList<TextSpan> CommentSpans(const QString& page)
{
    QList<TextSpan> spans;
    // A comment begins with "<".
    if (!page.contains(u'<'))
        return spans;
    MarkupScan scan(page, false);
    Token t;
    while (scan.next(t))
        if (t.kind == Kind::Comment)
            spans.append({t.from, t.to});
    // Otherwise the spans found so far are left behind and the tree's are returned in their place.
    if (scan.exact())
        return spans;
    const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(page);
    std::vector<std::pair<size_t, size_t>> bytes;
    walkTree(*tree, [&](const GumboNode* n) {
        if (n->type == GUMBO_NODE_COMMENT && n->v.text.original_text.data)
            bytes.push_back(sourceOf(*tree, n->v.text.original_text));
        return true;
    });
    // toPositions() sorts, so the comments come in page order wherever the parser put them in the
    // tree.
    return toPositions(page, bytes);
}

std::optional<TextSpan> MarkedBody(const QString& page)
{
    static const QString start = QStringLiteral("<!--BookContent Start-->");
    static const QString end = QStringLiteral("<!--BookContent End-->");
    // A cheap test that spares the scan; whether the marker really is a comment is settled below.
    if (!page.contains(start))
        return std::nullopt;
    qsizetype from = -1;
    // Going through the comments, not the bare text, keeps a marker inside a script or a quoted
    // value from counting. The first start marker holds and later ones are passed over; the first
    // end marker after it closes the body. With no such end there is no result, rather than the
    // rest of the page.
    for (const TextSpan& c : CommentSpans(page)) {
        const QStringView comment = QStringView(page).sliced(c.from, c.to - c.from);
        if (from < 0 && comment == start)
            from = c.to;
        else if (from >= 0 && comment == end)
            return TextSpan{from, c.from};
    }
    return std::nullopt;
}

} // namespace core
