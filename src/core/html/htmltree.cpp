#include "core/html/htmltree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace core {

namespace {

// Browsers stop nesting elements at about this depth. gumbo does not, and its scope checks walk the whole stack of
// open elements, so a page of a million unclosed "<div>" or "<b>" takes minutes there. The pre-pass below keeps
// the nesting of what gumbo sees under this depth.
constexpr size_t kMaxDepth = 512;
// No real tag has more attributes than this; tag soup can have millions.
constexpr size_t kMaxAttributes = 1000;

inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

inline bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A tag name folded into a number: its first seven lower-case bytes and its length. Two long names of one length that
// share their first seven letters count as one; the pre-pass only estimates nesting, so that is harmless.
using NameKey = uint64_t;

constexpr NameKey key(const char* name)
{
    NameKey k = 0;
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n < 7)
            k |= NameKey(uint8_t(name[n])) << (8 * n);
    }
    return k | (NameKey(std::min<size_t>(n, 255)) << 56);
}

NameKey keyOf(const char* p, size_t n)
{
    NameKey k = 0;
    for (size_t i = 0; i < n && i < 7; ++i)
        k |= NameKey(uint8_t(lowerAscii(p[i]))) << (8 * i);
    return k | (NameKey(std::min<size_t>(n, 255)) << 56);
}

template <size_t N> bool isOneOf(NameKey k, const NameKey (&set)[N])
{
    return std::find(std::begin(set), std::end(set), k) != std::end(set);
}

constexpr NameKey kVoid[] = {key("area"),   key("base"),   key("basefont"), key("bgsound"), key("br"),
                             key("col"),    key("embed"),  key("frame"),    key("hr"),      key("img"),
                             key("input"),  key("keygen"), key("link"),     key("meta"),    key("param"),
                             key("source"), key("track"),  key("wbr"),      key("image")};
constexpr NameKey kIgnoredStart[] = {key("html"), key("head"), key("body"), key("frameset")};
constexpr NameKey kRawText[] = {key("script"),   key("style"),    key("xmp"),   key("iframe"),   key("noembed"),
                                key("noframes"), key("textarea"), key("title"), key("plaintext")};
constexpr NameKey kScopeBoundary[] = {key("applet"), key("caption"), key("html"),   key("table"),    key("td"),
                                      key("th"),     key("marquee"), key("object"), key("template"), key("button")};
constexpr NameKey kClosesP[] = {
    key("address"), key("article"), key("aside"),   key("blockquote"), key("center"),     key("details"), key("dialog"),
    key("dir"),     key("div"),     key("dl"),      key("fieldset"),   key("figcaption"), key("figure"),  key("footer"),
    key("form"),    key("h1"),      key("h2"),      key("h3"),         key("h4"),         key("h5"),      key("h6"),
    key("header"),  key("hgroup"),  key("main"),    key("menu"),       key("nav"),        key("ol"),      key("p"),
    key("pre"),     key("section"), key("summary"), key("table"),      key("ul"),         key("li"),      key("dd"),
    key("dt"),      key("listing"), key("xmp"),     key("plaintext")};
constexpr NameKey kFormatting[] = {key("a"),      key("b"),      key("big"),  key("code"), key("em"),
                                   key("font"),   key("i"),      key("nobr"), key("s"),    key("small"),
                                   key("strike"), key("strong"), key("tt"),   key("u")};
constexpr NameKey kHeadings[] = {key("h1"), key("h2"), key("h3"), key("h4"), key("h5"), key("h6")};

// Keeps tag soup from gumbo's slow paths. Follows the nesting of the page roughly as the tree builder will (implied
// ends of p, li, dd/dt, table parts and links; end tags within scope) and cuts the start tags that would nest deeper
// than kMaxDepth: a cut block element becomes "<br>" so its text still starts a new line. Ordinary pages pass
// unchanged.
class TagSoupGuard
{
public:
    explicit TagSoupGuard(const QByteArray& bytes) : s_(bytes.constData()), n_(size_t(bytes.size())) {}

    // The bytes the parser is given; each cut is noted where it stands in them and in the page.
    QByteArray run(const QByteArray& bytes, std::vector<HtmlTree::SourceCut>& noted)
    {
        scan();
        if (cuts_.empty())
            return bytes;
        QByteArray out;
        out.reserve(bytes.size());
        size_t from = 0;
        for (const Cut& c : cuts_) {
            out.append(s_ + from, qsizetype(c.start - from));
            noted.push_back({size_t(out.size()), size_t(out.size() + c.replacement.size()), c.start, c.end});
            out.append(c.replacement);
            from = c.end;
        }
        out.append(s_ + from, qsizetype(n_ - from));
        return out;
    }

private:
    struct Cut
    {
        size_t start;
        size_t end;
        QByteArray replacement;
    };

    struct Tag
    {
        size_t end = 0;        // past the ">", or the end of the text
        bool closed = false;   // a ">" ends it
        size_t attributes = 0; // attribute names seen
        size_t keepUntil = 0;  // where the first attribute beyond kMaxAttributes starts
    };

    void scan()
    {
        size_t i = 0;
        while (i < n_) {
            const void* lt = std::memchr(s_ + i, '<', n_ - i);
            if (!lt)
                break;
            i = size_t(static_cast<const char*>(lt) - s_);
            if (i + 1 >= n_)
                break;
            const char c = s_[i + 1];
            if (c == '!') {
                if (i + 3 < n_ && s_[i + 2] == '-' && s_[i + 3] == '-')
                    i = commentEnd(i);
                else
                    i = skipPastChar(i + 2, '>');
            } else if (c == '?') {
                i = skipPastChar(i + 2, '>');
            } else if (c == '/') {
                if (i + 2 < n_ && isAsciiAlpha(s_[i + 2])) {
                    const size_t nameEnd = nameEndAt(i + 2);
                    const Tag tag = scanTag(nameEnd);
                    if (!trimAttributes(i, nameEnd, tag))
                        endTag(keyOf(s_ + i + 2, nameEnd - i - 2));
                    i = tag.end;
                } else {
                    i = skipPastChar(i + 2, '>');
                }
            } else if (isAsciiAlpha(c)) {
                const size_t nameEnd = nameEndAt(i + 1);
                const NameKey name = keyOf(s_ + i + 1, nameEnd - i - 1);
                const Tag tag = scanTag(nameEnd);
                const size_t tagEnd = tag.end;
                if (!startTag(name, i, tagEnd))
                    trimAttributes(i, nameEnd, tag);
                i = tagEnd;
                if (isOneOf(name, kRawText))
                    i = rawTextEnd(i, name);
            } else {
                ++i;
            }
        }
    }

    size_t nameEndAt(size_t p) const
    {
        while (p < n_ && !isTagSpace(s_[p]) && s_[p] != '/' && s_[p] != '>')
            ++p;
        return p;
    }

    size_t skipPastChar(size_t p, char c) const
    {
        if (p >= n_)
            return n_;
        const void* f = std::memchr(s_ + p, c, n_ - p);
        return f ? size_t(static_cast<const char*>(f) - s_) + 1 : n_;
    }

    size_t skipPast(size_t p, const char* marker) const
    {
        const size_t m = std::strlen(marker);
        while (p < n_) {
            const void* f = std::memchr(s_ + p, marker[0], n_ - p);
            if (!f)
                return n_;
            p = size_t(static_cast<const char*>(f) - s_);
            if (p + m <= n_ && std::memcmp(s_ + p, marker, m) == 0)
                return p + m;
            ++p;
        }
        return n_;
    }

    // A tag's extent and attribute count, stepping over attribute values (a ">" inside quotes does not end it).
    Tag scanTag(size_t p) const
    {
        Tag tag;
        bool inName = false;
        while (p < n_) {
            const char c = s_[p];
            if (c == '>') {
                tag.end = p + 1;
                tag.closed = true;
                return tag;
            }
            if (c == '=' && inName) {
                ++p;
                while (p < n_ && isTagSpace(s_[p]))
                    ++p;
                if (p < n_ && (s_[p] == '"' || s_[p] == '\''))
                    p = skipPastChar(p + 1, s_[p]);
                else
                    while (p < n_ && !isTagSpace(s_[p]) && s_[p] != '>')
                        ++p;
                inName = false;
                continue;
            }
            if (isTagSpace(c) || c == '/') {
                inName = false;
            } else if (!inName) {
                inName = true;
                if (++tag.attributes == kMaxAttributes + 1)
                    tag.keepUntil = p;
            }
            ++p;
        }
        tag.end = n_;
        return tag;
    }

    // Past a comment that starts at `at`: "<!-->" and "<!--->" end at once, any other at its first "-->" or "--!>".
    size_t commentEnd(size_t at) const
    {
        const size_t close = skipPast(at + 2, "-->");
        const size_t bang = skipPast(at + 4, "--!>");
        return std::min(close, bang);
    }

    // gumbo checks every attribute against all earlier ones of its tag, so one tag with a hundred thousand attributes
    // (tag soup where "<" never meets ">") takes minutes. Such a tag keeps its first attributes; an unfinished one,
    // which the parser drops at the end of the text anyway, goes at once. True when the tag was cut.
    bool trimAttributes(size_t start, size_t nameEnd, const Tag& tag)
    {
        if (tag.attributes <= kMaxAttributes)
            return false;
        if (!tag.closed) {
            cuts_.push_back({start, n_, QByteArray()});
            return true;
        }
        cuts_.push_back({nameEnd, tag.end, QByteArray(s_ + nameEnd, qsizetype(tag.keepUntil - nameEnd)) + '>'});
        return false;
    }

    // Raw text (scripts, styles, titles …) runs to the matching end tag, which is then read as a tag again.
    size_t rawTextEnd(size_t p, NameKey name) const
    {
        if (name == key("plaintext"))
            return n_;
        while (p < n_) {
            const void* f = std::memchr(s_ + p, '<', n_ - p);
            if (!f)
                return n_;
            p = size_t(static_cast<const char*>(f) - s_);
            if (p + 2 < n_ && s_[p + 1] == '/' && isAsciiAlpha(s_[p + 2])) {
                const size_t e = nameEndAt(p + 2);
                if (keyOf(s_ + p + 2, e - p - 2) == name)
                    return p;
            }
            ++p;
        }
        return n_;
    }

    void push(NameKey k)
    {
        stack_.push_back(k);
        ++counts_[k];
    }

    // Pops the element at `index` and everything above it. The tree builder opens the formatting elements (b, i,
    // font …) that were closed on the way again at the next text, so misnested formatting keeps growing the real
    // tree; with `reopen` they are pushed back here too.
    void popTo(size_t index, bool reopen = true)
    {
        reopened_.clear();
        while (stack_.size() > index) {
            const NameKey k = stack_.back();
            if (reopen && stack_.size() > index + 1 && isOneOf(k, kFormatting))
                reopened_.push_back(k);
            --counts_[k];
            stack_.pop_back();
        }
        // The tree builder reopens at most three equal formatting elements (it forgets older ones).
        for (size_t i = reopened_.size(); i-- > 0 && stack_.size() < kMaxDepth;) {
            if (counts_[reopened_[i]] < 3)
                push(reopened_[i]);
        }
    }

    bool isOpen(NameKey k) const
    {
        auto it = counts_.find(k);
        return it != counts_.end() && it->second > 0;
    }

    // Pops to and including the nearest open element for which `target` holds, unless `stop` holds first.
    template <typename Target, typename Stop> void closeNearest(Target target, Stop stop, bool reopen = true)
    {
        for (size_t i = stack_.size(); i-- > 0;) {
            if (target(stack_[i])) {
                popTo(i, reopen);
                return;
            }
            if (stop(stack_[i]))
                return;
        }
    }

    void closeNamed(NameKey k)
    {
        if (!isOpen(k))
            return;
        closeNearest([k](NameKey e) { return e == k; }, [](NameKey e) { return isOneOf(e, kScopeBoundary); });
    }

    // True when the tag was cut for depth.
    bool startTag(NameKey name, size_t start, size_t end)
    {
        if (isOneOf(name, kVoid) || isOneOf(name, kIgnoredStart))
            return false;
        const auto boundary = [](NameKey e) { return isOneOf(e, kScopeBoundary); };
        if (isOneOf(name, kClosesP))
            closeNamed(key("p"));
        if (name == key("li")) {
            if (isOpen(key("li")))
                closeNearest([](NameKey e) { return e == key("li"); },
                             [&](NameKey e) { return boundary(e) || e == key("ul") || e == key("ol"); });
        } else if (name == key("dd") || name == key("dt")) {
            closeNearest([](NameKey e) { return e == key("dd") || e == key("dt"); },
                         [&](NameKey e) { return boundary(e) || e == key("dl"); });
        } else if (isOneOf(name, kHeadings)) {
            if (!stack_.empty() && isOneOf(stack_.back(), kHeadings))
                popTo(stack_.size() - 1);
        } else if (name == key("option") || name == key("optgroup")) {
            if (!stack_.empty() && stack_.back() == key("option"))
                popTo(stack_.size() - 1);
            if (name == key("optgroup") && !stack_.empty() && stack_.back() == key("optgroup"))
                popTo(stack_.size() - 1);
        } else if (name == key("tr")) {
            closeNearest([](NameKey e) { return e == key("tr") || e == key("td") || e == key("th"); },
                         [](NameKey e) { return e == key("table") || e == key("html"); }, false);
        } else if (name == key("td") || name == key("th")) {
            closeNearest([](NameKey e) { return e == key("td") || e == key("th"); },
                         [](NameKey e) { return e == key("tr") || e == key("table") || e == key("html"); }, false);
        } else if (name == key("a") && isOpen(key("a"))) {
            closeNearest([](NameKey e) { return e == key("a"); }, [](NameKey e) { return isOneOf(e, kScopeBoundary); },
                         false);
        }
        if (stack_.size() < kMaxDepth) {
            if (!isOneOf(name, kRawText))
                push(name);
            return false;
        }
        if (name == key("a") || isOneOf(name, kRawText))
            return false; // links and scripts never nest, so they never need a cut
        cuts_.push_back({start, end, isOneOf(name, kClosesP) ? QByteArray("<br>") : QByteArray()});
        return true;
    }

    void endTag(NameKey name)
    {
        if (isOneOf(name, kIgnoredStart) || name == key("br"))
            return;
        if (isOneOf(name, kFormatting) || name == key("form")) {
            // Misnested formatting ("<b><i>x</b>", "<a><div>x</a>") and forms: the tree builder ends that element
            // but the elements opened inside it stay open (or open again), so only that one element goes.
            if (!isOpen(name))
                return;
            for (size_t i = stack_.size(); i-- > 0;) {
                if (stack_[i] == name) {
                    --counts_[name];
                    stack_.erase(stack_.begin() + std::ptrdiff_t(i));
                    return;
                }
                if (isOneOf(stack_[i], kScopeBoundary))
                    return;
            }
            return;
        }
        closeNamed(name);
    }

    const char* s_;
    size_t n_;
    std::vector<NameKey> stack_;
    std::unordered_map<NameKey, int> counts_;
    std::vector<Cut> cuts_;
    std::vector<NameKey> reopened_;
};

void* allocateInTree(void* userdata, size_t size)
{
    return static_cast<HtmlTree*>(userdata)->allocate(size);
}

void releaseNothing(void*, void*) {}

} // namespace

namespace {
thread_local quint64 parsedHere = 0;
} // namespace

quint64 HtmlTree::parsedOnThisThread()
{
    return parsedHere;
}

std::shared_ptr<const HtmlTree> HtmlTree::parse(const QString& html)
{
    ++parsedHere;
    auto tree = std::make_shared<HtmlTree>();
    const QByteArray bytes = html.toUtf8();
    tree->utf8 = TagSoupGuard(bytes).run(bytes, tree->cuts);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = allocateInTree;
    options.deallocator = releaseNothing;
    options.userdata = tree.get();
    // The parse errors are recorded though nobody reads them: told to record none, gumbo forgets to clear the name of
    // an attribute without a value that repeats an earlier one, and writes the next attribute's name after it
    // ("<a hidden hidden href=x>" gets "hiddenhref", and loses its link). Recording them costs no measurable time.
    options.max_errors = -1;
    tree->output = gumbo_parse_with_options(&options, tree->utf8.constData(), size_t(tree->utf8.size()));
    return tree;
}

namespace {

// Set once a thread's spare blocks are gone (a tree kept in a static object outlives them at exit).
thread_local bool spareBlocksGone = false;

// Memory blocks of parsed pages, kept for the next page: fresh blocks cost the kernel a page fault every 4 KB, a
// noticeable share of parsing a large page.
class SpareBlocks
{
public:
    ~SpareBlocks()
    {
        for (const auto& b : blocks_)
            std::free(b.first);
        blocks_.clear();
        spareBlocksGone = true;
    }

    // A kept block of at least that size, or {nullptr, 0}.
    std::pair<char*, size_t> take(size_t atLeast)
    {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].second >= atLeast) {
                const auto b = blocks_[i];
                blocks_.erase(blocks_.begin() + std::ptrdiff_t(i));
                total_ -= b.second;
                return b;
            }
        }
        return {nullptr, 0};
    }

    void give(std::pair<char*, size_t> block)
    {
        if (total_ + block.second > kKeep) {
            std::free(block.first);
            return;
        }
        total_ += block.second;
        blocks_.push_back(block);
    }

private:
    static constexpr size_t kKeep = size_t(16) << 20;
    std::vector<std::pair<char*, size_t>> blocks_;
    size_t total_ = 0;
};

thread_local SpareBlocks spareBlocks;

std::pair<char*, size_t> takeBlock(size_t atLeast)
{
    if (!spareBlocksGone) {
        if (const auto kept = spareBlocks.take(atLeast); kept.first)
            return kept;
    }
    char* p = static_cast<char*>(std::malloc(atLeast));
    if (!p)
        std::abort(); // as gumbo's own allocator does: a parse cannot report a failed allocation
    return {p, atLeast};
}

void giveBlock(std::pair<char*, size_t> block)
{
    if (spareBlocksGone)
        std::free(block.first);
    else
        spareBlocks.give(block);
}

} // namespace

size_t HtmlTree::sourceOffset(const void* at) const
{
    const size_t parsed = size_t(static_cast<const char*>(at) - utf8.constData());
    size_t shift = 0; // what the cuts before `parsed` took out, less what they put in
    for (const SourceCut& c : cuts) {
        if (parsed < c.parsedFrom)
            break;
        if (parsed < c.parsedTo)
            return c.sourceFrom;
        shift = c.sourceTo - c.parsedTo;
    }
    return parsed + shift;
}

HtmlTree::~HtmlTree()
{
    for (const auto& b : blocks_)
        giveBlock(b);
}

void* HtmlTree::allocate(size_t size)
{
    size = (size + 15) & ~size_t(15);
    if (used_ + size > capacity_) {
        // Blocks grow with the page, so a small page stays small and a large one needs few blocks.
        const size_t next = std::clamp<size_t>(capacity_ * 2, size_t(64) << 10, size_t(4) << 20);
        const auto block = takeBlock(std::max(next, size));
        blocks_.push_back(block);
        current_ = block.first;
        capacity_ = block.second;
        used_ = 0;
    }
    void* p = current_ + used_;
    used_ += size;
    return p;
}

QString htmlTagName(const GumboNode* node)
{
    if (!node || (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE))
        return QString();
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(e.tag));
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

HtmlTagMatcher::HtmlTagMatcher(const QString& name)
{
    any = name == QLatin1String("*");
    unknownName = name.toLower();
    const QByteArray utf8 = unknownName.toUtf8();
    tag = gumbo_tag_enum(utf8.constData());
}

bool HtmlTagMatcher::matches(const GumboNode* node) const
{
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return false;
    if (any)
        return true;
    if (tag != GUMBO_TAG_UNKNOWN)
        return node->v.element.tag == tag;
    return node->v.element.tag == GUMBO_TAG_UNKNOWN && htmlTagName(node) == unknownName;
}

} // namespace core
