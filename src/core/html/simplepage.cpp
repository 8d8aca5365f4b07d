#include "core/html/simplepage.h"

#include "core/html/innertext.h"
#include "core/text/stringroutines.h"

#include <optional>
#include <vector>

namespace core {

namespace {

using namespace innertext;

// Deeper pages, and tags with more attributes, are left to the parser (and its guard against tag soup).
constexpr size_t kMaxDepth = 256;
constexpr int kMaxAttributes = 100;

bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiAlpha(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isHeading(GumboTag t)
{
    return t == GUMBO_TAG_H1 || t == GUMBO_TAG_H2 || t == GUMBO_TAG_H3 || t == GUMBO_TAG_H4 || t == GUMBO_TAG_H5 ||
           t == GUMBO_TAG_H6;
}

bool isTableSection(GumboTag t)
{
    return t == GUMBO_TAG_TBODY || t == GUMBO_TAG_THEAD || t == GUMBO_TAG_TFOOT;
}

// The elements the parser opens again after an end tag closed them on the way.
bool isFormatting(GumboTag t)
{
    switch (t) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BIG:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_NOBR:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_STRIKE:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_TT:
    case GUMBO_TAG_U:
        return true;
    default:
        return false;
    }
}

// Elements that only nest: opened, given content, closed, with no rule of the tree builder acting on them when
// they close in order (links and nobr do: a second one ends the first).
bool isPlainInline(GumboTag t)
{
    if (isFormatting(t))
        return t != GUMBO_TAG_A && t != GUMBO_TAG_NOBR;
    switch (t) {
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_INS:
    case GUMBO_TAG_DEL:
        return true;
    default:
        return false;
    }
}

struct Tag
{
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    bool end = false;
    bool selfClosing = false;
    bool hidden = false; // the hidden attribute, or display:none in its style
    bool hasAttributes = false;
    QStringView className;       // the first class attribute's value as written
    bool classReference = false; // that value holds a reference, which the attribute rules would decode
};

struct Event
{
    enum Kind : char { Text, Enter, Leave };
    Kind kind;
    GumboTag tag;
    bool tab = false;  // a cell with a later cell beside it
    bool read = false; // the text reads otherwise than the page has it (references, line ends): `decoded`
    QStringView text;  // the page's own text
    QString decoded;
};

struct Open
{
    GumboTag tag;
    qsizetype lastCellLeave = -1; // a row's last cell so far (its Leave event)
    bool leftOut = false;
};

class Reader
{
public:
    Reader(QStringView s, const std::function<bool(const SimpleElement&)>& leftOut)
        : s_(s), n_(s.size()), leftOut_(leftOut)
    {}

    bool run(QString& text)
    {
        if (!plainCharacters() || !readHead() || !readBody())
            return false;
        while (!open_.empty())
            pop();
        text = render();
        return true;
    }

    // The text of the first title element, when the head holds one and is read here up to it.
    bool title(QString& text)
    {
        if (!plainCharacters())
            return false;
        readHead();
        if (!title_.has_value())
            return false;
        // The parser reads every line end as a line feed, then the references.
        text = title_->toString();
        text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")).replace(u'\r', u'\n');
        if (text.contains(u'&'))
            text = DecodeHtmlEntities(text);
        return true;
    }

private:
    // A lone surrogate is the parser's to mend, and a NUL; a pair is one character to both.
    bool plainCharacters() const
    {
        for (qsizetype i = 0; i < n_; ++i) {
            const QChar c = s_[i];
            if (c.unicode() == 0 || c.isLowSurrogate())
                return false;
            if (c.isHighSurrogate() && !(++i < n_ && s_[i].isLowSurrogate()))
                return false;
        }
        return true;
    }

    bool at(QLatin1StringView w) const
    {
        return p_ + w.size() <= n_ && s_.mid(p_, w.size()).compare(w, Qt::CaseInsensitive) == 0;
    }

    void skipSpace()
    {
        while (p_ < n_ && isTagSpace(s_[p_]))
            ++p_;
    }

    // "<" and a letter, or "</" and a letter.
    bool atTag() const
    {
        return p_ + 1 < n_ && s_[p_] == u'<' &&
               (isAsciiAlpha(s_[p_ + 1]) || (s_[p_ + 1] == u'/' && p_ + 2 < n_ && isAsciiAlpha(s_[p_ + 2])));
    }

    // An ordinary comment at "<!--"; false for the abrupt and unfinished ones.
    bool skipComment()
    {
        const qsizetype q = p_ + 4;
        if (q < n_ && (s_[q] == u'>' || (s_[q] == u'-' && q + 1 < n_ && s_[q + 1] == u'>')))
            return false;
        const qsizetype end = s_.indexOf(u"-->", q);
        if (end < 0 || s_.mid(q, end - q).contains(u"--!>"))
            return false;
        p_ = end + 3;
        return true;
    }

    // The tag at p_ (atTag()), as the tokenizer reads it; false for what the parser should judge.
    bool readTag(Tag& t)
    {
        ++p_;
        if (s_[p_] == u'/') {
            t.end = true;
            ++p_;
        }
        char name[16];
        int len = 0;
        for (; p_ < n_ && !isTagSpace(s_[p_]) && s_[p_] != u'/' && s_[p_] != u'>'; ++p_) {
            const char16_t u = s_[p_].unicode();
            if (len == 15 || !(isAsciiAlpha(s_[p_]) || (u >= '0' && u <= '9')))
                return false;
            name[len++] = char(u >= 'A' && u <= 'Z' ? u + 32 : u);
        }
        name[len] = 0;
        t.tag = gumbo_tagn_enum(name, unsigned(len));
        if (t.tag == GUMBO_TAG_UNKNOWN)
            return false;
        int attributes = 0;
        while (true) {
            skipSpace();
            if (p_ >= n_)
                return false;
            if (s_[p_] == u'>') {
                ++p_;
                return true;
            }
            if (s_[p_] == u'/') {
                ++p_;
                if (p_ < n_ && s_[p_] == u'>') {
                    t.selfClosing = true;
                    ++p_;
                    return true;
                }
                continue;
            }
            const qsizetype nameStart = p_;
            if (s_[p_] == u'=')
                ++p_;
            while (p_ < n_ && !isTagSpace(s_[p_]) && s_[p_] != u'/' && s_[p_] != u'>' && s_[p_] != u'=')
                ++p_;
            if (++attributes > kMaxAttributes)
                return false;
            t.hasAttributes = true;
            const QStringView attribute = s_.mid(nameStart, p_ - nameStart);
            skipSpace();
            if (p_ >= n_)
                return false;
            QStringView value;
            if (s_[p_] == u'=') {
                ++p_;
                skipSpace();
                if (p_ >= n_)
                    return false;
                if (s_[p_] == u'"' || s_[p_] == u'\'') {
                    const qsizetype close = s_.indexOf(s_[p_], p_ + 1);
                    if (close < 0)
                        return false;
                    value = s_.mid(p_ + 1, close - p_ - 1);
                    p_ = close + 1;
                } else if (s_[p_] != u'>') {
                    const qsizetype start = p_;
                    while (p_ < n_ && !isTagSpace(s_[p_]) && s_[p_] != u'>')
                        ++p_;
                    value = s_.mid(start, p_ - start);
                }
            }
            if (attribute.compare(QLatin1StringView("hidden"), Qt::CaseInsensitive) == 0) {
                t.hidden = true;
            } else if (attribute.compare(QLatin1StringView("class"), Qt::CaseInsensitive) == 0) {
                if (t.className.isNull() && !t.classReference) { // the parser keeps the first of a name
                    t.className = value.isNull() ? QStringView(u"") : value;
                    t.classReference = value.contains(u'&');
                }
            } else if (attribute.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0) {
                if (value.contains(u'&'))
                    return false; // its references would need the attribute rules
                if (value.toString().toLower().remove(u' ').contains(QLatin1StringView("display:none")))
                    t.hidden = true;
            }
        }
    }

    // Skips the text of a title, style or script up to its end tag, and the end tag. A script that holds "<!--" is
    // the tokenizer's to judge: its end tag may not end it.
    bool skipRawText(GumboTag tag, QLatin1StringView name, QStringView* content = nullptr)
    {
        for (qsizetype q = s_.indexOf(u"</", p_); q >= 0; q = s_.indexOf(u"</", q + 2)) {
            const qsizetype after = q + 2 + name.size();
            if (after < n_ && s_.mid(q + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
                (isTagSpace(s_[after]) || s_[after] == u'/' || s_[after] == u'>')) {
                if (tag == GUMBO_TAG_SCRIPT && s_.mid(p_, q - p_).contains(u"<!--"))
                    return false;
                if (content)
                    *content = s_.mid(p_, q - p_);
                p_ = q;
                Tag t;
                return readTag(t) && t.end && t.tag == tag;
            }
        }
        return false;
    }

    // The elements the parser does not take as the start of an implied body.
    static bool beforeBody(GumboTag tag)
    {
        switch (tag) {
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_UNKNOWN:
            return true;
        default:
            return false;
        }
    }

    // Everything before the body: a doctype, the html and head tags, metadata and comments.
    bool readHead()
    {
        skipSpace();
        if (at(QLatin1StringView("<!doctype"))) {
            const qsizetype end = s_.indexOf(u'>', p_);
            if (end < 0)
                return false;
            p_ = end + 1;
        }
        bool afterHead = false;
        while (true) {
            skipSpace();
            if (at(QLatin1StringView("<!--"))) {
                if (!skipComment())
                    return false;
                continue;
            }
            // Text, or an element of the body, starts the body the parser implies: a page without a body tag, or
            // the part of a page that holds the text alone, reads from there.
            if (p_ >= n_)
                return true;
            if (s_[p_] != u'<')
                return s_[p_] != QChar(0xFEFF); // the parser's to judge
            const qsizetype tagStart = p_;
            Tag t;
            if (!atTag() || !readTag(t))
                return false;
            if (t.end) {
                if (t.tag != GUMBO_TAG_HEAD || afterHead)
                    return false;
                afterHead = true;
                continue;
            }
            if (t.tag == GUMBO_TAG_BODY)
                return !t.hidden;
            if (!beforeBody(t.tag)) {
                p_ = tagStart;
                return true;
            }
            if (afterHead)
                return false;
            switch (t.tag) {
            case GUMBO_TAG_HTML:
            case GUMBO_TAG_HEAD:
            case GUMBO_TAG_META:
            case GUMBO_TAG_LINK:
            case GUMBO_TAG_BASE:
                break;
            case GUMBO_TAG_TITLE: {
                QStringView content;
                if (!skipRawText(t.tag, QLatin1StringView("title"), &content))
                    return false;
                if (!title_.has_value())
                    title_ = content;
                break;
            }
            case GUMBO_TAG_STYLE:
                if (!skipRawText(t.tag, QLatin1StringView("style")))
                    return false;
                break;
            case GUMBO_TAG_SCRIPT:
                if (!skipRawText(t.tag, QLatin1StringView("script")))
                    return false;
                break;
            default:
                return false;
            }
        }
    }

    // Nothing inside a left-out element is noted.
    void mark(Event::Kind kind, GumboTag tag)
    {
        if (suppressed_ == 0)
            events_.push_back({kind, tag, false, false, {}, {}});
    }

    GumboTag top() const { return open_.empty() ? GUMBO_TAG_BODY : open_.back().tag; }

    bool inTableContext() const
    {
        const GumboTag t = top();
        return t == GUMBO_TAG_TABLE || isTableSection(t) || t == GUMBO_TAG_TR;
    }

    bool push(GumboTag tag, bool leftOut = false)
    {
        if (open_.size() >= kMaxDepth)
            return false;
        suppressed_ += leftOut;
        mark(Event::Enter, tag);
        open_.push_back({tag, -1, leftOut});
        return true;
    }

    void pop()
    {
        const Open o = open_.back();
        const bool noted = suppressed_ == 0;
        mark(Event::Leave, o.tag);
        open_.pop_back();
        suppressed_ -= o.leftOut;
        if ((o.tag == GUMBO_TAG_TD || o.tag == GUMBO_TAG_TH) && !open_.empty() && open_.back().tag == GUMBO_TAG_TR)
            open_.back().lastCellLeave = noted ? qsizetype(events_.size()) - 1 : -1;
    }

    // Whether the caller leaves the element out; false as well for an element it cannot judge here (a class
    // the attribute rules would decode), with `judged` false.
    bool leftOut(const Tag& t, bool& judged) const
    {
        judged = true;
        if (!leftOut_)
            return false;
        if (t.classReference) {
            judged = false;
            return false;
        }
        return leftOut_(SimpleElement{QLatin1StringView(gumbo_normalized_tagname(t.tag)), t.hasAttributes,
                                      t.className});
    }

    // A link whose content is text alone, up to its end tag: its text, or nothing when it is left out. Any
    // markup inside, or a link where a table's parts go, is the parser's (links nested or misnested end one another).
    bool link(bool out)
    {
        if (inTableContext())
            return false;
        const qsizetype close = s_.indexOf(u'<', p_);
        if (close < 0 || close + 3 >= n_ || s_[close + 1] != u'/' ||
            (s_[close + 2] != u'a' && s_[close + 2] != u'A') ||
            !(isTagSpace(s_[close + 3]) || s_[close + 3] == u'/' || s_[close + 3] == u'>'))
            return false;
        const QStringView content = s_.mid(p_, close - p_);
        p_ = close;
        Tag end;
        if (!readTag(end) || !end.end || end.tag != GUMBO_TAG_A)
            return false;
        return out || content.isEmpty() || text(content);
    }

    bool pInButtonScope() const
    {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            switch (it->tag) {
            case GUMBO_TAG_P:
                return true;
            case GUMBO_TAG_APPLET:
            case GUMBO_TAG_CAPTION:
            case GUMBO_TAG_HTML:
            case GUMBO_TAG_TABLE:
            case GUMBO_TAG_TD:
            case GUMBO_TAG_TH:
            case GUMBO_TAG_MARQUEE:
            case GUMBO_TAG_OBJECT:
            case GUMBO_TAG_TEMPLATE:
            case GUMBO_TAG_BUTTON:
                return false;
            default:
                break;
            }
        }
        return false;
    }

    // A block start tag ends an open paragraph; only one that is the current element is ended here.
    bool closeParagraph()
    {
        if (!pInButtonScope())
            return true;
        if (top() != GUMBO_TAG_P)
            return false;
        pop();
        return true;
    }

    bool startTag(const Tag& t)
    {
        if (t.hidden)
            return false;
        const bool isVoid = t.tag == GUMBO_TAG_BR || t.tag == GUMBO_TAG_IMG || t.tag == GUMBO_TAG_WBR ||
                            t.tag == GUMBO_TAG_HR;
        if (t.selfClosing && !isVoid)
            return false;
        bool judged = true;
        const bool out = leftOut(t, judged);
        if (!judged)
            return false;
        if (t.tag == GUMBO_TAG_A)
            return link(out);
        if (t.tag == GUMBO_TAG_SCRIPT) // no text, left out or not
            return !inTableContext() && skipRawText(t.tag, QLatin1StringView("script"));
        if (out) // only what merely nests is left out here
            return !inTableContext() && isPlainInline(t.tag) && push(t.tag, true);
        if (inTableContext()) {
            const GumboTag current = top();
            if (current == GUMBO_TAG_TABLE && isTableSection(t.tag))
                return push(t.tag);
            if (current == GUMBO_TAG_TABLE && t.tag == GUMBO_TAG_TR)
                return push(GUMBO_TAG_TBODY) && push(t.tag); // the body section the parser implies
            if (isTableSection(current) && t.tag == GUMBO_TAG_TR)
                return push(t.tag);
            if (current == GUMBO_TAG_TR && (t.tag == GUMBO_TAG_TD || t.tag == GUMBO_TAG_TH)) {
                if (open_.back().lastCellLeave >= 0)
                    events_[size_t(open_.back().lastCellLeave)].tab = true;
                return push(t.tag);
            }
            return false;
        }
        switch (t.tag) {
        case GUMBO_TAG_BR:
            mark(Event::Enter, t.tag);
            return true;
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_WBR:
            return true; // no text, no breaks
        case GUMBO_TAG_HR:
            if (!closeParagraph())
                return false;
            mark(Event::Enter, t.tag);
            mark(Event::Leave, t.tag);
            return true;
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_BLOCKQUOTE:
            return closeParagraph() && push(t.tag);
        case GUMBO_TAG_PRE:
            dropLineFeed_ = closeParagraph() && push(t.tag);
            return dropLineFeed_;
        case GUMBO_TAG_TABLE:
            return !pInButtonScope() && push(t.tag);
        default:
            if (isHeading(t.tag))
                return closeParagraph() && !isHeading(top()) && push(t.tag);
            return isPlainInline(t.tag) && push(t.tag);
        }
    }

    bool endTag(const Tag& t)
    {
        if (t.tag == GUMBO_TAG_BODY || t.tag == GUMBO_TAG_HTML)
            return true; // what follows still goes into the body
        if (open_.empty())
            return false;
        const bool block = t.tag == GUMBO_TAG_DIV || t.tag == GUMBO_TAG_CENTER || t.tag == GUMBO_TAG_BLOCKQUOTE ||
                           t.tag == GUMBO_TAG_PRE || t.tag == GUMBO_TAG_P || t.tag == GUMBO_TAG_TD ||
                           t.tag == GUMBO_TAG_TH || isHeading(t.tag);
        if (block) {
            // The end of a block ends what was left open inside it, down to the block; formatting elements ended so
            // would open again at the next text, and a table between means the block is out of reach: the parser's.
            for (size_t i = open_.size(); i-- > 0;) {
                const GumboTag tag = open_[i].tag;
                if (tag == t.tag || (isHeading(t.tag) && isHeading(tag))) {
                    while (open_.size() > i)
                        pop();
                    return true;
                }
                if (isFormatting(tag) || tag == GUMBO_TAG_TABLE || isTableSection(tag) || tag == GUMBO_TAG_TR ||
                    tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH)
                    return false;
            }
            return false;
        }
        if (t.tag == GUMBO_TAG_TABLE && isTableSection(top()) && open_.size() > 1 &&
            open_[open_.size() - 2].tag == GUMBO_TAG_TABLE)
            pop();
        if (top() != t.tag)
            return false;
        pop();
        return true;
    }

    bool inPre() const
    {
        for (const Open& o : open_)
            if (o.tag == GUMBO_TAG_PRE)
                return true;
        return false;
    }

    bool text(QStringView raw)
    {
        if (inTableContext()) {
            // Only white space stays where the table's own elements are; other text moves before the table.
            for (const QChar c : raw)
                if (!isTagSpace(c))
                    return false;
        }
        // Most text is the page's own as it stands: only what is read otherwise is copied.
        QString t;
        const bool pre = inPre();
        if (pre) {
            // The parser reads every line end as a line feed; white space is kept here.
            t = raw.toString();
            t.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")).replace(u'\r', u'\n');
            if (dropLineFeed_) {
                if (t.startsWith(u'&'))
                    return false;
                if (t.startsWith(u'\n'))
                    t.remove(0, 1);
            }
        }
        dropLineFeed_ = false;
        if (suppressed_ > 0)
            return true;
        const bool references = raw.contains(u'&');
        if (references)
            t = DecodeHtmlEntities(pre ? t : raw.toString());
        events_.push_back({Event::Text, GUMBO_TAG_UNKNOWN, false, pre || references, raw, std::move(t)});
        return true;
    }

    bool readBody()
    {
        while (p_ < n_) {
            // Text up to the next thing that is markup: "<" not followed by a letter, "/", "!" or "?" is text.
            qsizetype q = p_;
            for (; q + 1 < n_; ++q) {
                if (s_[q] != u'<')
                    continue;
                const QChar c = s_[q + 1];
                if (isAsciiAlpha(c) || c == u'/' || c == u'!' || c == u'?')
                    break;
            }
            if (q + 1 >= n_)
                q = n_;
            if (q > p_ && !text(s_.mid(p_, q - p_)))
                return false;
            p_ = q;
            if (p_ >= n_)
                break;
            if (s_[p_ + 1] == u'!' && at(QLatin1StringView("<!--"))) {
                if (dropLineFeed_ || !skipComment())
                    return false;
                continue;
            }
            dropLineFeed_ = false;
            if (s_[p_ + 1] == u'/' && p_ + 2 < n_ && s_[p_ + 2] == u'>') {
                p_ += 3; // "</>" is dropped
                continue;
            }
            Tag t;
            if (p_ + 3 < n_ && (s_[p_ + 1] == u'b' || s_[p_ + 1] == u'B') &&
                (s_[p_ + 2] == u'r' || s_[p_ + 2] == u'R') && s_[p_ + 3] == u'>') {
                // A bare line break, most of a stored chapter's tags: its name needs no look-up.
                p_ += 4;
                t.tag = GUMBO_TAG_BR;
            } else if (!atTag() || !readTag(t)) {
                return false;
            }
            if (t.end ? !endTag(t) : !startTag(t))
                return false;
        }
        return true;
    }

    QString render() const
    {
        TextRenderer r;
        r.reserve(n_ / 2); // most of a page is its text
        int keep = 0;
        for (const Event& e : events_) {
            switch (e.kind) {
            case Event::Text:
                r.text(e.read ? QStringView(e.decoded) : e.text, keep > 0);
                break;
            case Event::Enter:
                if (e.tag == GUMBO_TAG_BR) {
                    r.lineBreak();
                    break;
                }
                if (const int b = blockBreaks(e.tag))
                    r.requireBreaks(b);
                if (keepsWhiteSpace(e.tag))
                    ++keep;
                break;
            case Event::Leave:
                if (keepsWhiteSpace(e.tag))
                    --keep;
                if (const int b = blockBreaks(e.tag))
                    r.requireBreaks(b);
                if (e.tab)
                    r.tab();
                break;
            }
        }
        return r.result();
    }

    QStringView s_;
    qsizetype n_;
    const std::function<bool(const SimpleElement&)>& leftOut_;
    int suppressed_ = 0; // left-out elements open
    std::optional<QStringView> title_; // the first title element's text as written
    qsizetype p_ = 0;
    bool dropLineFeed_ = false; // a line feed right after <pre> is no text
    std::vector<Open> open_;    // below the body
    std::vector<Event> events_;
};

} // namespace

bool SimplePageTitle(const QString& html, QString& title)
{
    return Reader(html, {}).title(title);
}

bool SimplePageBodyText(const QString& html, QString& text, const std::function<bool(const SimpleElement&)>& leftOut)
{
    return Reader(html, leftOut).run(text);
}

} // namespace core
