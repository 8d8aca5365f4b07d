// Cutting text between literal markers, regular-expression routines and name checks: the tools with which every
// fetched page is taken apart. Positions count UTF-16 code units; marker searches ignore letter case and cut from the
// unchanged text.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace core {

class MessageSink;

// Where `needle` first stands in `text` at or after `from` (last: where it last stands), letter case ignored exactly
// as QString::indexOf ignores it; -1 when it does not. Quicker than Qt's own search over a long page when the needle
// holds a character other than a letter, as markers do.
qsizetype IndexOfNoCase(QStringView text, QStringView needle, qsizetype from = 0);
// Where `c` or `needle` first stands at or after `from`, letter case counted; -1 when it does not. Qt's search by a
// view costs more per call than a short text takes to read, and its search for a short needle more per character
// over a long page: these hop between the places of one character with Qt's vectorised search for it.
qsizetype IndexOfChar(QStringView text, char16_t c, qsizetype from = 0);
qsizetype IndexOfExact(QStringView text, QStringView needle, qsizetype from = 0);
qsizetype LastIndexOfNoCase(QStringView text, QStringView needle);

// QString::toLower() and toUpper(), the same text, at a fraction of their cost for text of ASCII and characters that
// have no letter case (the CJK ideographs, kana, Hangul, CJK and general punctuation): Qt looks each character up in
// its Unicode tables, which over a long novel's 50,000 titles and addresses came to a tenth of the detection. A
// text that does not change is handed back shared; any other character goes to Qt.
QString LowerCase(const QString& text);
QString UpperCase(const QString& text);
// Whether text.toLower() contains `lowerNeedle` (ASCII, in lower case), found in place: no lower-case copy is made.
bool ContainsLowerCase(QStringView text, QStringView lowerNeedle);

// Text between the first start marker and the next end marker (neither included, not trimmed). When the end marker
// is missing: the rest after the start marker, with ASCII spaces trimmed. Empty when the start marker is missing, the
// source is empty or the end marker is empty. An empty start marker is found at the beginning.
QString GetBetween(const QString& source, const QString& startMarker, const QString& endMarker);
// As GetBetween; also says where the markers stood: `startAt` -1 when the start marker is missing, `endAt` -1 when
// the end marker is missing after it (or was not looked for).
QString GetBetween(const QString& source, const QString& startMarker, const QString& endMarker, qsizetype& startAt,
                   qsizetype& endAt);
// As GetBetween, but empty when the end marker is missing; never trimmed.
QString GetBetweenStrict(const QString& source, const QString& startMarker, const QString& endMarker);
// As GetBetween, from the last occurrence of the start marker.
QString GetBetweenLast(const QString& source, const QString& startMarker, const QString& endMarker);
// Text after the last occurrence of the mark; empty when the mark does not occur or is empty.
QString AfterLast(const QString& source, const QString& mark);
// Text before the first occurrence of the mark; empty when the mark does not occur or is empty.
QString BeforeFirst(const QString& source, const QString& mark);

// The text with every occurrence of `before` replaced by `after`, in one pass over the text. QString::replace moves
// the rest of the text again for each batch of matches when the two lengths differ, which on a large page with many
// matches takes seconds.
QString ReplaceAll(const QString& text, QStringView before, QStringView after,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive);

// What ReplaceAll gives for each pair in turn, in one pass: at each place the first pair (in the order given) whose
// `before` stands there is replaced, the scan goes on after it, and what was put in is not read again. Only for
// pairs where that is the same: no `after`, and no text joined around a replaced `before`, holds another pair's
// `before`, and no two `before`s overlap (the cleaning's own steps; its tests compare both ways). A page's one
// copy is made instead of one for each pair.
struct Replacement
{
    QStringView before;
    QStringView after;
};
QString ReplaceEach(const QString& text, std::initializer_list<Replacement> pairs);

// Every match's text followed by "||" (‹1||22||333||›); the empty text for no match, an invalid pattern or a
// pattern that runs away.
QString RegExpMatchList(const QString& source, const QString& pattern);
// The text with every match replaced ($1 … $9 and $& in the replacement). A pattern that does not compile, or one
// that runs away, gives the text unchanged and false in *ok.
QString RegExpReplace(const QString& pattern, const QString& text, const QString& replacement, bool* ok = nullptr);
// RegExpReplace with an empty replacement.
QString RegExpRemove(const QString& pattern, const QString& text, bool* ok = nullptr);
// The text with each of "()[]?^$*+{}|." preceded by a backslash (a backslash in the text stays single).
QString RegExpEscape(const QString& text);

// True when the value holds none of \ / : * ? " < > | ' , &; otherwise tells the user (naming the field by its
// caption) through the sink and returns false.
bool CheckName(const QString& value, const QString& caption, MessageSink& sink);
// The name with each of \ / : * ? " < > | and every control character replaced by "_", cut to at most
// MaxFileNameBytes bytes of UTF-8 (whole characters), so a long title still leaves room for a number and an
// extension within the file system's 255 bytes; "." and ".." become "_".
constexpr qsizetype MaxFileNameBytes = 200;
QString SafeFileName(const QString& name);

// Every character reference of the text decoded as a browser decodes it in page text: numeric ones (‹&#183;›,
// ‹&#xe636;›) and every named one of HTML (‹&middot;›, ‹&hellip;›, and the old forms without ";" such as ‹&nbsp›).
// Everything else, markup included, stays as it is.
QString DecodeHtmlEntities(const QString& text);

// Every run of blanks (spaces, tabs, line breaks, no-break spaces) as one space, none at either end. Ideographic
// spaces stay: they belong to Chinese text.
QString CollapseBlanks(const QString& text);

// How a message names the items it is about: the first `shown` of them, each on a line of its own, then "……" when
// there are more.
QString NamedLines(const QStringList& items, int shown = 10);

// The form in which list texts, link addresses and titles are compared with stored chapters: NUL characters removed,
// every other character kept. With the `charset` setting "big5" the text comes back as it is.
QString NormalizeText(const QString& text, const QString& charsetSetting = QString());

// A letter of the ASCII alphabet, either case: what a tag's name begins with.
inline bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode() | 0x20;
    return u >= u'a' && u <= u'z';
}

} // namespace core
