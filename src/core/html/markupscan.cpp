/*
 * Splits a page into text, tags, comments and doctypes from left to right without building a tree.
 * next() moves the position at_ from token to token; a tag goes through readTag() and then
 * afterStartTag() or afterEndTag(), which keep the state that later reading depends on: content_
 * with contentName_, inSelect_ and foreign_. Where that state no longer settles what the parser
 * would read, stop() clears exact_ and no more tokens come. Names and values are views into the
 * caller's text, which must outlive them.
 */
#include "core/html/markupscan.h"

#include "core/text/stringroutines.h"

#include <algorithm>
#include <initializer_list>

namespace core {

using namespace Qt::StringLiterals;

namespace {

inline bool isSpace(char16_t c)
{
    // Tab, line feed, form feed, CR (which reaches the tokenizer as a line feed) and space.
    constexpr quint64 kSpaces = (1ull << 9) | (1ull << 10) | (1ull << 12) | (1ull << 13) | (1ull << 32);
    // The bound comes first because shifting a 64-bit value by 64 or more is undefined; a letter
    // is turned away before the shift.
    return c <= 32 && (kSpaces >> c) & 1;
}

// Where a tag's name or an attribute's name or unquoted value stops.
inline bool endsName(char16_t c)
{
    // The stops are at or below ">" (62), so a letter fails the first comparison and costs no
    // more.
    return c <= u'>' && (isSpace(c) || c == u'/' || c == u'>');
}

bool isAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lower(char16_t c)
{
    // Folds ASCII letters only, as HTML compares names: "Ä" and "ä" stay different, where a
    // Unicode fold would make them one.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    return true;
}

bool isOneOf(QStringView name, std::initializer_list<QLatin1StringView> names)
{
    return std::any_of(names.begin(), names.end(),
                       [name](QLatin1StringView n) { return MarkupScan::isNamed(name, n); });
}

// Start tags that end a drawing, or open HTML inside it: past them the tree builder decides what is read how. Each
// name stands between blanks.
constexpr QStringView kLeavesForeignContent =
    u" b big blockquote body br center code dd div dl dt em embed h1 h2 h3 h4 h5 h6 head hr i img li listing menu "
    u"meta nobr ol p pre ruby s small span strong strike sub sup table tt u ul var font foreignobject desc title mi mo "
    u"mn ms mtext annotation-xml ";

bool leavesForeignContent(QStringView name)
{
    // The longest entry, "annotation-xml", has 14 characters, and the buffer adds a blank on
    // either side. A longer entry in the list needs a larger number here, or it is refused before
    // the search. The blanks make whole names match: "o" is looked up as " o " and does not hit
    // "body".
    constexpr qsizetype kLongest = 14;
    if (name.isEmpty() || name.size() > kLongest)
        return false;
    char16_t blanked[kLongest + 2];
    blanked[0] = u' ';
    for (qsizetype i = 0; i < name.size(); ++i)
        blanked[i + 1] = lower(name[i].unicode());
    blanked[name.size() + 1] = u' ';
    return kLeavesForeignContent.indexOf(QStringView(blanked, name.size() + 2)) >= 0;
}

bool isTablePart(QStringView name)
{
    return isOneOf(name, {"caption"_L1, "table"_L1, "tbody"_L1, "tfoot"_L1, "thead"_L1, "tr"_L1, "td"_L1, "th"_L1});
}

} // namespace

bool MarkupScan::isNamed(QStringView tagName, QLatin1StringView name)
{
    // Only tagName is folded below, so `name` has to be lower case: asked for "Script", this would
    // refuse even a tag written that way.
    if (tagName.size() != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (lower(tagName[i].unicode()) != char16_t(name[i].unicode()))
            return false;
    return true;
}

bool MarkupScan::stop()
{
    // Nothing sets exact_ back, so later calls of next() end at their first test. The false
    // returned here lets the readers give up with `return stop()`.
    exact_ = false;
    return false;
}

bool MarkupScan::next(Token& token)
{
    if (!exact_)
        return false;
    // A fresh token, so that the name and flags of the last tag do not linger in a text or a
    // comment.
    token = Token();
    // An element that holds raw text gives it as one token, before markup is looked for. content_
    // goes back to Data first, so the end tag at `end` is read as a tag. In "<title></title>"
    // there is no text, and the same call goes on to the end tag.
    if (content_ != Content::Data && at_ < n_) {
        const qsizetype end = content_ == Content::PlainText    ? n_
                              : content_ == Content::ScriptData ? scriptDataEnd(at_)
                                                                : rawTextEnd(at_);
        content_ = Content::Data;
        if (end > at_) {
            token.kind = Kind::Text;
            token.from = at_;
            token.to = at_ = end;
            return true;
        }
    }
    qsizetype from = at_;
    for (;;) {
        if (at_ >= n_)
            return false;
        // The next "<" that begins markup; any other "<" is text.
        qsizetype lt = from;
        // In "1 < 2<b>" the first "<" is passed over and the text is [0,5). A "<" as the last
        // character, or "</" with nothing after it, is text too, which keeps the reads of t_[at_ +
        // 1] and t_[at_ + 2] below inside the text.
        for (;; ++lt) {
            lt = IndexOfChar(t_, u'<', lt);
            if (lt < 0 || lt + 1 >= n_) {
                lt = -1;
                break;
            }
            const char16_t c = t_[lt + 1].unicode();
            if (isAlpha(c) || c == u'!' || c == u'?' || (c == u'/' && lt + 2 < n_))
                break;
        }
        if (lt < 0)
            lt = n_;
        if (lt > at_) {
            token.kind = Kind::Text;
            token.from = at_;
            token.to = at_ = lt;
            return true;
        }
        const char16_t c = t_[at_ + 1].unicode();
        if (isAlpha(c))
            return readTag(at_, false, token);
        if (c == u'!')
            return readMarkupDeclaration(at_, token);
        token.kind = Kind::Comment;
        token.from = at_;
        if (c == u'/') {
            const char16_t d = t_[at_ + 2].unicode();
            if (isAlpha(d))
                return readTag(at_, true, token);
            if (d == u'>') { // "</>" is dropped
                // Both positions pass the three characters: "a</>b" gives the texts [0,1) and
                // [4,5), and no token covers the gap.
                from = at_ += 3;
                continue;
            }
        }
        // "<?…>" and "</ …>": comments up to the next ">".
        const qsizetype gt = IndexOfChar(t_, u'>', at_ + 2);
        token.to = at_ = gt < 0 ? n_ : gt + 1;
        return true;
    }
}

bool MarkupScan::readMarkupDeclaration(qsizetype at, Token& token)
{
    token.from = at;
    const QStringView rest = t_.sliced(at + 2);
    if (rest.startsWith(u"--")) {
        // "<!-->" and "<!--->" end at once; any other comment at its first "-->" or "--!>".
        token.kind = Kind::Comment;
        // This search starts at the opening's own dashes, so "<!-->" closes with end = at + 5. The
        // one for "--!>" starts behind them, because "<!--!>" does not close a comment. The nearer
        // end wins; with neither, the comment takes the rest of the text.
        const qsizetype close = IndexOfExact(t_, u"-->", at + 2);
        const qsizetype bang = IndexOfExact(t_, u"--!>", at + 4);
        qsizetype end = n_;
        if (close >= 0)
            end = close + 3;
        if (bang >= 0)
            end = std::min(end, bang + 4);
        token.to = at_ = end;
        return true;
    }
    // Only inside a drawing does this open a CDATA section; in HTML content it falls through and
    // is a comment up to the next ">".
    if (rest.startsWith(u"[CDATA[") && !foreign_.isEmpty())
        return stop();
    token.kind = rest.startsWith("doctype"_L1, Qt::CaseInsensitive) ? Kind::Doctype : Kind::Comment;
    const qsizetype gt = IndexOfChar(t_, u'>', at + 2);
    token.to = at_ = gt < 0 ? n_ : gt + 1;
    return true;
}

bool MarkupScan::readTag(qsizetype at, bool end, Token& token)
{
    // Cleared for end tags too, so a caller has to use attributes() before it asks for another
    // token.
    attributes_.clear();
    token.kind = end ? Kind::EndTag : Kind::StartTag;
    token.from = at;
    qsizetype i = at + (end ? 2 : 1);
    const qsizetype nameFrom = i;
    const char16_t* p = t_.utf16();
    while (i < n_ && !endsName(p[i]))
        ++i;
    token.name = t_.sliced(nameFrom, i - nameFrom);
    const auto addAttribute = [this](QStringView name, QStringView value, bool quoted) {
        if (!attributesWanted_)
            return;
        // The first of two equal names wins: "<a href=x HREF=y>" keeps x.
        for (const Attribute& a : attributes_)
            if (sameName(a.name, name))
                return;
        attributes_.push_back({name, value, quoted});
    };
    // The attributes, as the tokenizer's states read them; a tag the text ends inside is dropped with the rest.
    for (;;) {
        while (i < n_ && isSpace(p[i]))
            ++i;
        if (i >= n_)
            break;
        char16_t c = p[i];
        if (c == u'/') {
            ++i;
            if (i < n_ && p[i] == u'>') {
                token.selfClosing = true;
                token.to = at_ = i + 1;
                return end ? afterEndTag(token) : afterStartTag(token);
            }
            continue;
        }
        if (c == u'>') {
            token.to = at_ = i + 1;
            return end ? afterEndTag(token) : afterStartTag(token);
        }
        // Taking one character unseen also makes sure that the loop moves on: "<a =x>" has one
        // attribute, named "=x".
        const qsizetype attrFrom = i++; // a first "=", quote or "<" belongs to the name
        while (i < n_ && !endsName(p[i]) && p[i] != u'=')
            ++i;
        const QStringView name = t_.sliced(attrFrom, i - attrFrom);
        while (i < n_ && isSpace(p[i]))
            ++i;
        if (i >= n_)
            break;
        if (p[i] != u'=') {
            addAttribute(name, QStringView(), false);
            continue;
        }
        ++i;
        while (i < n_ && isSpace(p[i]))
            ++i;
        if (i >= n_)
            break;
        c = p[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = IndexOfChar(t_, c, i + 1);
            if (close < 0)
                break;
            addAttribute(name, t_.sliced(i + 1, close - i - 1), true);
            i = close + 1;
            continue;
        }
        // In "<a href=>" the ">" is left in place, and the next round ends the tag with it.
        if (c == u'>') {
            addAttribute(name, QStringView(), false);
            continue;
        }
        const qsizetype valueFrom = i;
        // Unlike in endsName(), "/" is no stop here: "<a href=x/>" has the value "x/" and is not
        // self-closing.
        while (i < n_ && !(p[i] <= u'>' && (isSpace(p[i]) || p[i] == u'>')))
            ++i;
        addAttribute(name, t_.sliced(valueFrom, i - valueFrom), false);
    }
    // exact_ stays true: the text ending inside a tag is an ordinary end of the scan, not a doubt
    // about it.
    at_ = n_;
    return false;
}

namespace {

// What a start tag in HTML content does to what is read after it; most tags do nothing, told by their first letter.
enum class Effect { None, RcData, RawText, ScriptData, PlainText, Foreign, Select, Frameset };

Effect effectOf(QStringView name)
{
    // "svg" has 3 letters and "plaintext" 9, the bounds of the names below. A new name outside
    // them needs other bounds, and one with another first letter needs its own case.
    if (name.size() < 3 || name.size() > 9)
        return Effect::None;
    switch (lower(name[0].unicode())) {
    case u's':
        if (MarkupScan::isNamed(name, "script"_L1))
            return Effect::ScriptData;
        if (MarkupScan::isNamed(name, "style"_L1))
            return Effect::RawText;
        if (MarkupScan::isNamed(name, "svg"_L1))
            return Effect::Foreign;
        if (MarkupScan::isNamed(name, "select"_L1))
            return Effect::Select;
        return Effect::None;
    case u't':
        return isOneOf(name, {"title"_L1, "textarea"_L1}) ? Effect::RcData : Effect::None;
    case u'x':
    case u'i':
    case u'n':
        return isOneOf(name, {"xmp"_L1, "iframe"_L1, "noembed"_L1, "noframes"_L1}) ? Effect::RawText : Effect::None;
    case u'p':
        return MarkupScan::isNamed(name, "plaintext"_L1) ? Effect::PlainText : Effect::None;
    case u'm':
        return MarkupScan::isNamed(name, "math"_L1) ? Effect::Foreign : Effect::None;
    case u'f':
        return MarkupScan::isNamed(name, "frameset"_L1) ? Effect::Frameset : Effect::None;
    default:
        return Effect::None;
    }
}

} // namespace

bool MarkupScan::afterStartTag(Token& token)
{
    const QStringView name = token.name;
    // Inside a drawing the HTML effects do not apply: a "<style>" there opens no raw text. A
    // self-closing tag opens nothing, so only the others wait in foreign_ for their end tag.
    if (!foreign_.isEmpty()) {
        if (leavesForeignContent(name))
            return stop();
        token.foreign = true;
        if (!token.selfClosing)
            foreign_.append(name);
        return true;
    }
    Effect effect = effectOf(name);
    if (inSelect_) {
        if (isOneOf(name, {"option"_L1, "optgroup"_L1}))
            return true;
        // A second "<select>" closes the open one instead of nesting, so it must not reach the
        // switch, which would set inSelect_ again.
        if (effect == Effect::Select) {
            inSelect_ = false;
            return true;
        }
        // These close the select and then count as they do outside it: a textarea goes on to set
        // RcData below. A script leaves the select open.
        if (isOneOf(name, {"input"_L1, "keygen"_L1, "textarea"_L1}))
            inSelect_ = false;
        else if (effect != Effect::ScriptData)
            return stop(); // ignored there, or the tree builder's own turn
    }
    switch (effect) {
    case Effect::None:
        return true;
    case Effect::Foreign:
        token.foreign = true;
        if (!token.selfClosing)
            foreign_.append(name);
        return true;
    case Effect::Select:
        inSelect_ = true;
        return true;
    case Effect::Frameset:
        return stop();
    case Effect::RcData:
        content_ = Content::RcData;
        break;
    case Effect::RawText:
        content_ = Content::RawText;
        break;
    case Effect::ScriptData:
        content_ = Content::ScriptData;
        break;
    case Effect::PlainText:
        content_ = Content::PlainText;
        break;
    }
    // Reached only by the cases that set content_. rawTextEnd() compares end tags with this name.
    contentName_ = name;
    return true;
}

bool MarkupScan::afterEndTag(const Token& token)
{
    const QStringView name = token.name;
    if (!foreign_.isEmpty()) {
        // "<svg><g></svg>" stops here, since "g" is still the innermost element. When the last one
        // closes, foreign_ is empty and the tags after it are HTML again.
        if (!sameName(foreign_.back(), name))
            return stop();
        foreign_.removeLast();
        return true;
    }
    if (inSelect_) {
        if (isNamed(name, "select"_L1))
            inSelect_ = false;
        else if (isTablePart(name))
            return stop();
    }
    return true;
}

bool MarkupScan::isEndTagOf(qsizetype at, QStringView name) const
{
    const qsizetype after = at + 2 + name.size();
    // The bound is tested first, as the reads after it rely on it. The name needs its delimiter:
    // "</titles>" does not end a title, nor does "</title" at the very end of the text.
    return after < n_ && t_[at] == u'<' && t_[at + 1] == u'/' && sameName(t_.sliced(at + 2, name.size()), name) &&
           (isSpace(t_[after].unicode()) || t_[after] == u'/' || t_[after] == u'>');
}

qsizetype MarkupScan::rawTextEnd(qsizetype from) const
{
    for (qsizetype at = IndexOfExact(t_, u"</", from); at >= 0; at = IndexOfExact(t_, u"</", at + 2))
        if (isEndTagOf(at, contentName_))
            return at;
    return n_;
}

qsizetype MarkupScan::scriptDataEnd(qsizetype from) const
{
    // A script's text ends at "</script", except where "<!--" and a nested "<script" keep the parser reading it
    // (the escaped and double-escaped states).
    enum { Plain, Escaped, DoubleEscaped } state = Plain;
    const QStringView script = u"script";
    int dashes = 0;
    for (qsizetype i = from; i < n_; ++i) {
        const char16_t c = t_[i].unicode();
        if (state == Plain) {
            if (c != u'<')
                continue;
            if (isEndTagOf(i, script))
                return i;
            if (t_.sliced(i + 1).startsWith(u"!--")) {
                // The two dashes of the opening count towards a closing "-->", so "<!-->" returns
                // to Plain at once. With the loop's own step, i passes the four characters of
                // "<!--".
                state = Escaped;
                dashes = 2;
                i += 3;
            }
            continue;
        }
        if (c == u'-') {
            ++dashes;
            continue;
        }
        if (c == u'>' && dashes >= 2) {
            state = Plain;
            dashes = 0;
            continue;
        }
        dashes = 0;
        if (c != u'<')
            continue;
        const qsizetype after = i + 1 + script.size();
        const bool scriptName = after < n_ && sameName(t_.sliced(i + 1, script.size()), script) &&
                                (isSpace(t_[after].unicode()) || t_[after] == u'/' || t_[after] == u'>');
        // In "<!--<script></script></script>" the nested start tag leads to DoubleEscaped, the
        // first end tag only back to Escaped, and the second one is the script's end.
        if (state == Escaped) {
            if (isEndTagOf(i, script))
                return i;
            if (scriptName)
                state = DoubleEscaped;
        } else if (isEndTagOf(i, script)) {
            state = Escaped;
        }
    }
    return n_;
}

} // namespace core
