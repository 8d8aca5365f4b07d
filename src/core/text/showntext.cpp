#include "core/text/showntext.h"

#include "core/text/charactercount.h"
#include "core/text/webroutines.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace core {

namespace {

bool asciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool asciiAlnum(QChar c)
{
    return asciiLetter(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

bool tagSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

// Up to the next ">" (a bogus comment, a declaration, an instruction).
qsizetype toClose(QStringView t, qsizetype from, bool& closed)
{
    const qsizetype gt = t.indexOf(u'>', from);
    closed = gt >= 0;
    return gt < 0 ? t.size() : gt + 1;
}

// The end of a tag whose name starts at q: its attributes read as the tokenizer reads them, so a ">" inside a
// quoted value does not end it.
qsizetype tagEnd(QStringView t, qsizetype q, bool& closed)
{
    const qsizetype n = t.size();
    closed = false;
    while (q < n && !tagSpace(t[q]) && t[q] != u'/' && t[q] != u'>')
        ++q;
    for (;;) {
        while (q < n && (tagSpace(t[q]) || t[q] == u'/'))
            ++q;
        if (q >= n)
            return n;
        if (t[q] == u'>') {
            closed = true;
            return q + 1;
        }
        ++q; // a first "=" belongs to the name
        while (q < n && !tagSpace(t[q]) && t[q] != u'/' && t[q] != u'>' && t[q] != u'=')
            ++q;
        while (q < n && tagSpace(t[q]))
            ++q;
        if (q >= n || t[q] != u'=')
            continue;
        ++q;
        while (q < n && tagSpace(t[q]))
            ++q;
        if (q >= n)
            return n;
        if (t[q] == u'"' || t[q] == u'\'') {
            const qsizetype close = t.indexOf(t[q], q + 1);
            if (close < 0)
                return n;
            q = close + 1;
        } else {
            while (q < n && !tagSpace(t[q]) && t[q] != u'>')
                ++q;
        }
    }
}

// The elements whose content HTML reads as written, up to their end tag: no reference in them is read.
bool rawTextElement(QStringView name)
{
    // Every tag of a page is asked (a chapter's many <br> too): a name of another length is none of them.
    if (name.size() < 3 || name.size() > 9)
        return false;
    for (const QLatin1StringView raw : {QLatin1StringView("script"), QLatin1StringView("style"),
                                        QLatin1StringView("xmp"), QLatin1StringView("iframe"),
                                        QLatin1StringView("noembed"), QLatin1StringView("noframes"),
                                        QLatin1StringView("plaintext")})
        if (name.size() == raw.size() && name.compare(raw, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Past the content of a raw text element whose start tag ends at `from`, up to (not over) its end tag.
qsizetype rawTextEnd(QStringView t, qsizetype from, QStringView name)
{
    if (name.compare(QLatin1String("plaintext"), Qt::CaseInsensitive) == 0)
        return t.size();
    for (qsizetype at = t.indexOf(QLatin1String("</"), from); at >= 0; at = t.indexOf(QLatin1String("</"), at + 2)) {
        const qsizetype after = at + 2 + name.size();
        if (t.mid(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (after >= t.size() || tagSpace(t[after]) || t[after] == u'/' || t[after] == u'>'))
            return at;
    }
    return t.size();
}

// Appends `next` after `out` so that neither reads otherwise: an "&" and letters at the end of `out` (a bare "&",
// or a reference HTML reads without its ";") would take in the letters, "#" or ";" `next` begins with and make
// another reference of them. The "&" is then written "&amp;", the reference gets its ";".
void appendApart(QString& out, QStringView next)
{
    if (!next.isEmpty() && !out.isEmpty() && (asciiAlnum(next[0]) || next[0] == u'#' || next[0] == u';')) {
        constexpr qsizetype kLongest = 40;
        qsizetype a = out.size();
        while (a > 0 && out.size() - a <= kLongest && (asciiAlnum(out[a - 1]) || out[a - 1] == u'#'))
            --a;
        if (a > 0 && out[a - 1] == u'&') {
            --a;
            const Reference r = ReferenceAt(out, a);
            if (!r.count)
                out.insert(a + 1, QLatin1String("amp;"));
            else if (out[r.end - 1] != u';')
                out.insert(r.end, u';');
        }
    }
    out.append(next);
}

// Where `word` (not empty) next stands in `text` from `from`, or -1: a scan for its first unit eight units at a time,
// each place found compared whole. A word of Chinese text rarely shares its first character with what is around it,
// so a page is passed over at a fraction of the cost of a general search.
qsizetype nextPlaceOf(QStringView text, QStringView word, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype m = word.size();
    const char16_t* t = text.utf16();
    const char16_t* w = word.utf16();
    const qsizetype last = n - m; // the last place the word fits
    const auto at = [&](qsizetype i) { return std::memcmp(t + i, w, size_t(m) * sizeof(char16_t)) == 0; };
    const __m128i first = _mm_set1_epi16(short(w[0]));
    qsizetype i = std::max<qsizetype>(from, 0);
    for (; i + 8 <= n && i <= last; i += 8) {
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), first)));
        while (mask) {
            const qsizetype k = i + qsizetype(__builtin_ctz(mask) / 2);
            if (k > last)
                return -1;
            if (at(k))
                return k;
            mask &= mask - 1; // the two bits of one unit
            mask &= mask - 1;
        }
    }
    for (; i <= last; ++i)
        if (t[i] == w[0] && at(i))
            return i;
    return -1;
}

} // namespace

qsizetype MarkupEnd(QStringView t, qsizetype at, bool* closed)
{
    bool done = false;
    qsizetype end = at;
    const qsizetype n = t.size();
    if (at >= 0 && at + 1 < n && t[at] == u'<') {
        const QChar c = t[at + 1];
        if (c == u'!' && t.mid(at, 4) == QLatin1String("<!--")) {
            // "<!-->" and "<!--->" are whole comments; any other ends at "-->" (or "--!>").
            if (t.mid(at + 4, 1) == QLatin1String(">") || t.mid(at + 4, 2) == QLatin1String("->")) {
                done = true;
                end = t.indexOf(u'>', at + 4) + 1;
            } else {
                qsizetype close = t.indexOf(QLatin1String("--"), at + 4);
                while (close >= 0 && t.mid(close + 2, 1) != QLatin1String(">") &&
                       t.mid(close + 2, 2) != QLatin1String("!>"))
                    close = t.indexOf(QLatin1String("--"), close + 1);
                done = close >= 0;
                end = close < 0 ? n : t.indexOf(u'>', close + 2) + 1;
            }
        } else if (c == u'!' || c == u'?') {
            end = toClose(t, at + 2, done);
        } else if (c == u'/') {
            if (at + 2 < n && asciiLetter(t[at + 2]))
                end = tagEnd(t, at + 2, done);
            else if (at + 2 < n)
                end = toClose(t, at + 2, done); // "</>" is dropped, "</ x>" a bogus comment
        } else if (asciiLetter(c)) {
            end = tagEnd(t, at + 1, done);
        }
    }
    if (closed)
        *closed = done;
    return end;
}

void ShownText::read(const QString& page)
{
    page_ = page;
    text_ = page;
    references_.clear();
    const QStringView p(page_);
    const qsizetype n = p.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = p[i].unicode();
        if (c == u'<') {
            const qsizetype end = MarkupEnd(p, i);
            if (end == i) {
                ++i;
                continue;
            }
            // A start tag of an element whose content is read as written takes that content along.
            qsizetype nameTo = i + 1;
            while (nameTo < end && asciiAlnum(p[nameTo]))
                ++nameTo;
            const QStringView name = p.mid(i + 1, nameTo - i - 1);
            i = !name.isEmpty() && rawTextElement(name) ? rawTextEnd(p, end, name) : end;
            continue;
        }
        if (c != u'&') {
            ++i;
            continue;
        }
        const core::Reference r = ReferenceAt(p, i);
        if (!r.count) {
            ++i;
            continue;
        }
        if (out.isNull())
            out.reserve(n);
        out.append(p.mid(copied, i - copied));
        const qsizetype shown = out.size();
        for (int k = 0; k < r.count; ++k)
            out.append(QStringView(QChar::fromUcs4(r.chars[k])));
        references_.push_back({shown, i, out.size() - shown, r.end - i});
        copied = i = r.end;
    }
    if (!references_.empty()) {
        out.append(p.mid(copied));
        text_ = std::move(out);
    }
}

const ShownText::Reference* ShownText::referenceBefore(qsizetype at) const
{
    auto it = std::upper_bound(references_.cbegin(), references_.cend(), at,
                               [](qsizetype pos, const Reference& r) { return pos < r.shown; });
    return it == references_.cbegin() ? nullptr : &*(it - 1);
}

bool ShownText::isBoundary(qsizetype at) const
{
    const Reference* r = referenceBefore(at);
    return !r || at == r->shown || at >= r->shown + r->shownSize;
}

qsizetype ShownText::pageAt(qsizetype at) const
{
    const Reference* r = referenceBefore(at);
    if (!r)
        return at;
    if (at < r->shown + r->shownSize)
        return r->at;
    return r->at + r->size + (at - r->shown - r->shownSize);
}

qsizetype ShownText::pageEnd(qsizetype at) const
{
    const Reference* r = referenceBefore(at);
    if (r && at > r->shown && at < r->shown + r->shownSize)
        return r->at + r->size;
    return pageAt(at);
}

QString ShownText::edited(const QList<Edit>& edits) const
{
    if (edits.isEmpty())
        return page_;
    QString out;
    out.reserve(page_.size() + page_.size() / 8);
    qsizetype copied = 0;
    for (const Edit& e : edits) {
        const qsizetype from = pageAt(e.from);
        appendApart(out, QStringView(page_).mid(copied, from - copied));
        appendApart(out, e.spelling);
        copied = std::max(from, pageEnd(e.to));
    }
    appendApart(out, QStringView(page_).mid(copied));
    return out;
}

Regex::Match ShownText::onPage(const Regex::Match& match) const
{
    Regex::Match m;
    m.subject = page_;
    m.offsets.reserve(match.offsets.size());
    for (int g = 0; g < match.groupCount(); ++g) {
        const qsizetype start = match.start(g);
        m.offsets << (start < 0 ? -1 : pageAt(start)) << (start < 0 ? -1 : pageEnd(match.end(g)));
    }
    return m;
}

bool IsMarkup(QStringView typed)
{
    bool tag = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (typed[i] == u'>')
            return false;
        if (typed[i] != u'<')
            continue;
        bool closed = false;
        const qsizetype end = MarkupEnd(typed, i, &closed);
        if (end == i || !closed)
            return false;
        tag = true;
        i = end - 1;
    }
    return tag;
}

QString TypedAsPage(const QString& typed)
{
    if (IsMarkup(typed))
        return typed;
    QString out;
    out.reserve(typed.size() + 8);
    for (QChar c : typed) {
        const QLatin1StringView entity = MarkupEntity(c);
        if (entity.isNull())
            out.append(c);
        else
            out.append(entity);
    }
    return out;
}

namespace {

// Whether no reference of a page without numbered ones can be written with, or stand for, a character of the word:
// each is of a script no named reference stands for (Chinese, kana, hangul …; the names stand for characters below
// U+2B00 and from U+FB00, and some beyond the plane), and none is a letter, digit, "&", "#" or ";" a reference is
// written with.
bool shownAsWritten(QStringView word)
{
    return std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.unicode() >= 0x2B00 && c.unicode() < 0xFB00 && !c.isSurrogate();
    });
}

// Whether "&#" stands anywhere in the text.
bool holdsNumberedReference(QStringView text)
{
    for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'&', at + 1)) {
        if (text[at + 1] == u'#')
            return true;
    }
    return false;
}

} // namespace

QString ReplaceShown(const QString& page, const QString& find, const QString& spelling)
{
    if (find.isEmpty() || page.isEmpty())
        return page;
    // Such a word is where the page shows it exactly where the page has it, outside every reference: the page is
    // searched as it stands, without the copy of what it shows.
    if (shownAsWritten(find) && !holdsNumberedReference(page)) {
        qsizetype at = nextPlaceOf(page, find, 0);
        if (at < 0)
            return page;
        QString out;
        out.reserve(page.size() + page.size() / 8);
        qsizetype copied = 0;
        for (; at >= 0; at = nextPlaceOf(page, find, copied)) {
            appendApart(out, QStringView(page).sliced(copied, at - copied));
            appendApart(out, spelling);
            copied = at + find.size();
        }
        appendApart(out, QStringView(page).sliced(copied));
        return out;
    }
    const ShownText shown(page);
    const QString& text = shown.text();
    QList<ShownText::Edit> edits;
    for (qsizetype at = nextPlaceOf(text, find, 0); at >= 0;) {
        const qsizetype end = at + find.size();
        if (shown.isBoundary(at) && shown.isBoundary(end)) {
            edits.append({at, end, spelling});
            at = nextPlaceOf(text, find, end);
        } else {
            at = nextPlaceOf(text, find, at + 1);
        }
    }
    return shown.edited(edits);
}

QString ReplaceShown(const QString& page, const Regex& expression,
                     const std::function<QString(const Regex::Match&)>& spelling, Regex::Status* status)
{
    const ShownText shown(page);
    QList<ShownText::Edit> edits;
    const Regex::Status s = expression.forEachMatch(shown.text(), [&](const Regex::Match& m) {
        if (shown.isBoundary(m.start()) && shown.isBoundary(m.end()))
            edits.append({m.start(), m.end(), spelling(shown.onPage(m))});
        return true;
    });
    if (status)
        *status = s;
    return s == Regex::Status::Ok ? shown.edited(edits) : page;
}

QStringList ShownMatches(const QString& page, const Regex& expression, Regex::Status* status)
{
    const ShownText shown(page);
    QStringList out;
    const Regex::Status s = expression.forEachMatch(shown.text(), [&](const Regex::Match& m) {
        if (shown.isBoundary(m.start()) && shown.isBoundary(m.end()))
            out << m.captured();
        return true;
    });
    if (status)
        *status = s;
    return s == Regex::Status::Ok ? out : QStringList();
}

} // namespace core
