#include "core/html/activecontent.h"

#include "core/text/charactercount.h"
#include "core/text/charset.h"
#include "core/html/htmltree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace core {

namespace {

bool nameIn(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// Elements dropped with everything in them: scripts, raw text that a browser reads unlike ordinary markup, embedded
// documents and plug-ins, and those that embed, redirect or move every address of the page.
bool isActiveElement(const QString& name)
{
    return nameIn(name, {"script", "style", "iframe", "noembed", "noframes", "xmp", "object", "applet", "frameset",
                         "plaintext", "embed", "frame", "base", "meta"});
}

// Elements whose tags go and whose content stays. A form could send what the page holds (and Space would press its
// button), but its content is the page's text like any other. A noscript is raw text to a browser that runs scripts
// and ordinary markup to this parser, so it could hide a tag from the one reading or text from the other: without
// its tags, its content is read alike by both, as markup, and cleaned as such.
bool isUnwrappedElement(const QString& name)
{
    return name == QLatin1String("form") || name == QLatin1String("noscript");
}

// An event attribute, or a value a browser would follow as a script address (javascript:, vbscript:, livescript:,
// also behind blanks and controls, and inside a list of values such as SVG animation values). The parser has
// already decoded the value's character references and folded the name to lower case.
bool isActiveAttribute(const GumboAttribute& a)
{
    return IsActiveAttribute(a.name, a.value);
}

bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Range
{
    qsizetype from;
    qsizetype to;
    // Written in the cut's place: " /" where an attribute name before the cut would otherwise take the "=" after it
    // as the start of its value.
    bool apart = false;
};

// What the parser read, and the parts of it that are active.
class ActiveParts
{
public:
    explicit ActiveParts(const HtmlTree& tree) : base_(tree.utf8.constData()), size_(tree.utf8.size())
    {
        if (tree.output)
            visit(tree.output->document);
        unfinishedTag();
    }

    const std::vector<Range>& cuts() const { return cuts_; }
    // False when an active attribute's place in the text was not given by the parser.
    bool placed() const { return !unplaced_; }

private:
    qsizetype offsetOf(const char* p) const { return p ? qsizetype(p - base_) : -1; }
    bool inside(const GumboStringPiece& piece) const
    {
        return piece.data && piece.data >= base_ && piece.data + piece.length <= base_ + size_;
    }
    qsizetype endOf(const GumboStringPiece& piece) const
    {
        return inside(piece) ? offsetOf(piece.data) + qsizetype(piece.length) : -1;
    }
    void cover(qsizetype end) { covered_ = std::max(covered_, end); }

    // The end of the source the subtree was read from.
    qsizetype extentOf(const GumboNode* node) const
    {
        qsizetype end = -1;
        std::vector<const GumboNode*> stack{node};
        while (!stack.empty()) {
            const GumboNode* n = stack.back();
            stack.pop_back();
            if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
                end = std::max({end, endOf(n->v.element.original_tag), endOf(n->v.element.original_end_tag)});
                const GumboVector& children = n->v.element.children;
                for (unsigned int i = 0; i < children.length; ++i)
                    stack.push_back(static_cast<const GumboNode*>(children.data[i]));
            } else if (n->type != GUMBO_NODE_DOCUMENT) {
                end = std::max(end, endOf(n->v.text.original_text));
            }
        }
        return end;
    }

    void visit(const GumboNode* root)
    {
        std::vector<const GumboNode*> stack{root};
        while (!stack.empty()) {
            const GumboNode* n = stack.back();
            stack.pop_back();
            const GumboVector* children = nullptr;
            if (n->type == GUMBO_NODE_DOCUMENT) {
                children = &n->v.document.children;
            } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
                const GumboElement& e = n->v.element;
                cover(endOf(e.original_tag));
                cover(endOf(e.original_end_tag));
                const QString name = htmlTagName(n);
                if (isActiveElement(name) && inside(e.original_tag)) {
                    const qsizetype end = extentOf(n);
                    cuts_.push_back({offsetOf(e.original_tag.data), end});
                    cover(end);
                    continue;
                }
                if (isUnwrappedElement(name))
                    unwrap(e, name);
                for (unsigned int i = 0; i < e.attributes.length; ++i)
                    attribute(*static_cast<const GumboAttribute*>(e.attributes.data[i]));
                children = &e.children;
            } else {
                const GumboStringPiece& text = n->v.text.original_text;
                cover(endOf(text));
                // Comments and declarations never reach a stored chapter: one could end the page's own markers.
                if (n->type == GUMBO_NODE_COMMENT && inside(text))
                    cuts_.push_back({offsetOf(text.data), endOf(text)});
            }
            if (children) {
                for (unsigned int i = children->length; i-- > 0;)
                    stack.push_back(static_cast<const GumboNode*>(children->data[i]));
            }
        }
    }

    // The element's start tag, and its end tag where the text has one of its own name (the parser also ends an
    // element at another's end tag, which stays).
    void unwrap(const GumboElement& e, const QString& name)
    {
        if (inside(e.original_tag) && e.original_tag.length > 0)
            cuts_.push_back({offsetOf(e.original_tag.data), endOf(e.original_tag)});
        const GumboStringPiece& end = e.original_end_tag;
        const QByteArray own = "</" + name.toLatin1();
        if (inside(end) && end.length > size_t(own.size()) && qstrnicmp(end.data, own.constData(), own.size()) == 0)
            cuts_.push_back({offsetOf(end.data), endOf(end)});
    }

    // The attribute as written, with the blanks before it; a valueless attribute's value is its name.
    void attribute(const GumboAttribute& a)
    {
        if (!isActiveAttribute(a))
            return;
        if (!inside(a.original_name)) {
            unplaced_ = true;
            return;
        }
        const qsizetype name = offsetOf(a.original_name.data);
        const qsizetype to = std::max(endOf(a.original_name), endOf(a.original_value));
        qsizetype from = name;
        while (from > 0 && isTagSpace(base_[from - 1]))
            --from;
        // An attribute written right after this one, without a blank, must not join what stands before it (the tag's
        // name or another value): one blank stays.
        // An attribute whose name begins with "=" after it ("<p x onclick=a =y>") would become the value of the name
        // before it, and a quote in it could then run to the end of the page, taking the text with it. A " /" in
        // the cut's place keeps the tokenizer reading a new name there.
        qsizetype next = to;
        while (next < size_ && isTagSpace(base_[next]))
            ++next;
        const bool apart = next < size_ && base_[next] == '=';
        if (!apart && from < name && to < size_ && !isTagSpace(base_[to]) && base_[to] != '/' && base_[to] != '>')
            ++from;
        cuts_.push_back({from, to, apart});
    }

    // A text that ends inside a tag: the parser drops that tag, but written into a page it would take in what
    // follows it there. It goes, from its "<" on.
    void unfinishedTag()
    {
        for (qsizetype p = std::max<qsizetype>(covered_, 0); p < size_; ++p) {
            if (base_[p] != '<' || p + 1 >= size_)
                continue;
            qsizetype q = p + 1;
            if (base_[q] == '/')
                ++q;
            if (q >= size_ || !isAsciiLetter(base_[q]))
                continue;
            const qsizetype end = tagEnd(q);
            if (end < 0) {
                cuts_.push_back({p, size_});
                return;
            }
            p = end - 1;
        }
    }

    // The index after the ">" of a tag whose name starts at q, as the tokenizer reads it; -1 when the text ends
    // first.
    qsizetype tagEnd(qsizetype q) const
    {
        while (q < size_ && !isTagSpace(base_[q]) && base_[q] != '/' && base_[q] != '>')
            ++q;
        for (;;) {
            while (q < size_ && (isTagSpace(base_[q]) || base_[q] == '/'))
                ++q;
            if (q >= size_)
                return -1;
            if (base_[q] == '>')
                return q + 1;
            ++q; // a first "=" belongs to the name
            while (q < size_ && !isTagSpace(base_[q]) && base_[q] != '/' && base_[q] != '>' && base_[q] != '=')
                ++q;
            while (q < size_ && isTagSpace(base_[q]))
                ++q;
            if (q >= size_ || base_[q] != '=')
                continue;
            ++q;
            while (q < size_ && isTagSpace(base_[q]))
                ++q;
            if (q >= size_)
                return -1;
            if (base_[q] == '"' || base_[q] == '\'') {
                const void* close = std::memchr(base_ + q + 1, base_[q], size_t(size_ - q - 1));
                if (!close)
                    return -1;
                q = static_cast<const char*>(close) - base_ + 1;
            } else {
                while (q < size_ && !isTagSpace(base_[q]) && base_[q] != '>')
                    ++q;
            }
        }
    }

    const char* base_;
    qsizetype size_;
    qsizetype covered_ = 0;
    std::vector<Range> cuts_;
    bool unplaced_ = false;
};

bool isAsciiAlnum(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// Before the bytes after a cut join what stands before it: an "&" and letters left at the end (a bare "&", or a
// reference read without its ";") would take in the letters, "#" or ";" after the cut and read as another
// reference. The "&" is then written "&amp;", the reference gets its ";", so both sides read as they did.
void keepReferencesApart(QByteArray& out, char next)
{
    if (!isAsciiAlnum(next) && next != '#' && next != ';')
        return;
    constexpr qsizetype kLongest = 40;
    qsizetype a = out.size();
    while (a > 0 && out.size() - a <= kLongest && (isAsciiAlnum(out[a - 1]) || out[a - 1] == '#'))
        --a;
    if (a == 0 || out[a - 1] != '&')
        return;
    --a;
    const QString tail = QString::fromLatin1(out.constData() + a, out.size() - a);
    const Reference r = ReferenceAt(tail, 0);
    if (!r.count)
        out.insert(a + 1, "amp;");
    else if (tail[r.end - 1] != u';')
        out.insert(a + r.end, ';');
}

// The bytes without the cut parts. A "<" left just before a cut is escaped, so it cannot join what follows the cut
// into a tag, and an "&" cannot join it into a reference.
QByteArray withoutCuts(const QByteArray& bytes, std::vector<Range> cuts)
{
    std::sort(cuts.begin(), cuts.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype at = 0;
    bool joined = false; // `at` is the end of a cut
    auto keep = [&](qsizetype to) {
        if (to <= at)
            return;
        if (joined)
            keepReferencesApart(out, bytes[at]);
        out.append(bytes.constData() + at, to - at);
    };
    for (const Range& c : cuts) {
        if (c.to <= at)
            continue;
        keep(c.from);
        if (out.endsWith('<')) {
            out.chop(1);
            out.append("&lt;");
        }
        at = std::max(at, c.to);
        if (c.apart && at == c.to)
            out.append(" /");
        joined = true;
    }
    keep(bytes.size());
    return out;
}

// How a line break or a paragraph mark written without attributes goes on after its "<", in lower case.
constexpr std::u16string_view kPlainBreaks[] = {u"br>", u"br/>", u"br />", u"p>", u"/p>"};

// True when the text starts with `lower`, its ASCII letters in either case.
bool startsWithAsciiNoCase(QStringView text, std::u16string_view lower)
{
    if (text.size() < qsizetype(lower.size()))
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        const char16_t c = text[qsizetype(i)].unicode();
        if (c != lower[i] && !(lower[i] >= u'a' && lower[i] <= u'z' && c == lower[i] - 0x20))
            return false;
    }
    return true;
}

// True when every "<" of the text starts a plain line break or paragraph mark: the parser then reads no element,
// attribute or comment that could be active, and no tag the text ends inside, so there is nothing to cut. A cleaned
// chapter is mostly that.
bool onlyPlainBreaks(QStringView html)
{
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at + 1)) {
        const QStringView rest = html.mid(at + 1);
        if (std::none_of(std::begin(kPlainBreaks), std::end(kPlainBreaks),
                         [&](std::u16string_view form) { return startsWithAsciiNoCase(rest, form); }))
            return false;
    }
    return true;
}

// Each pass removes what the parser finds active; what a removal brings together is read again, until nothing is.
constexpr int kMostPasses = 8;

} // namespace

bool IsActiveAttribute(const char* name, const char* value)
{
    // An event attribute runs; autofocus takes the focus, and the keys, from the reader.
    if (std::strncmp(name, "on", 2) == 0 || std::strcmp(name, "autofocus") == 0)
        return true;
    QString text;
    for (QChar c : charset::utf8Text(value)) {
        if (c.unicode() > 0x20)
            text.append(c.toLower());
    }
    return text.contains(QLatin1String("script:"));
}

QString RemoveActiveContent(const QString& page)
{
    return RemoveActiveContent(page, nullptr);
}

QString RemoveActiveContent(const QString& page, std::shared_ptr<const HtmlTree>* read)
{
    if (read)
        read->reset();
    // Parsers disagree on a NUL inside a tag (one drops it, another reads U+FFFD) and on a vertical tab (a blank to
    // one, part of the name to another), so "on\0error" or "<script\v" could be harmless here and active there.
    // NULs go and vertical tabs become blanks first; neither means anything in a page's text.
    QString html = page;
    html.remove(QChar(0));
    html.replace(u'\v', u' ');
    if (onlyPlainBreaks(html))
        return html;
    QByteArray bytes;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const std::shared_ptr<const HtmlTree> tree = HtmlTree::parse(pass == 0 ? html : charset::utf8Text(bytes));
        const ActiveParts active(*tree);
        if (!active.placed())
            break;
        if (active.cuts().empty()) {
            if (read)
                *read = tree;
            // The text as the parser read it: unchanged, unless the parser's guard against tag soup cut it.
            if (pass == 0 && tree->cuts.empty())
                return html;
            return charset::utf8Text(tree->utf8);
        }
        bytes = withoutCuts(tree->utf8, active.cuts());
    }
    // Markup that keeps making active parts out of what is left (or one the parser could not place): every "<" as
    // text, so no tag is left at all.
    return html.replace(u'<', QLatin1String("&lt;"));
}

} // namespace core
