// The pieces of a page the passes over contents pages, information pages and search answers take from it, read as
// the HTML parser reads the page: comments end where it ends them, script and style text and a title are no text, a
// ">" inside a quoted value does not end a tag. Long pages are read by the tokenizer's scan (MarkupScan); where that
// cannot tell, by the parser's tree. Positions are UTF-16 positions in the text given.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace core {

struct TextSpan
{
    qsizetype from = 0; // [from, to)
    qsizetype to = 0;
    bool operator==(const TextSpan& o) const { return from == o.from && to == o.to; }
};

// The page's script elements, each from the "<" of its start tag to past its end tag (to the page's end when it has
// none), in page order.
QList<TextSpan> ScriptElementSpans(const QString& page);

struct ScriptElement
{
    TextSpan span;
    QList<std::pair<QString, QString>> attributes; // names in lower case, values decoded, the first of each name
    // The attribute's value, or a null text when the element has none of that name (lower case).
    QString attribute(QLatin1StringView name) const;
};
// The same with each one's attributes (its "src", its "type").
QList<ScriptElement> ScriptElements(const QString& page);

// The markup as the parser reads it, for passes that look for markers in it: its comments ("<!-- -->", and the
// "<?…>", "<!…>" and "</ …>" the parser reads as comments) taken out, and each "<" and ">" that the parser reads as
// text inside an element (a script, a title, a textarea, a style, an xmp, …) written as a reference, so no marker
// finds a tag there. Where the parser sees no comment nothing is taken out: a "<!--" inside a textarea or a quoted
// value stays.
QString MarkupAsParsed(const QString& text);

struct PageAttribute
{
    QString name;  // lower case
    QString value; // references decoded
    TextSpan span; // the value as written, without its quotes
};

struct PageTag
{
    QString name; // lower case
    TextSpan span;
    QList<PageAttribute> attributes; // the first of each name, as the parser keeps them
    bool selfClosing = false;        // ends in "/>" (not a "/" that ends an unquoted value)
    // The attribute of that name (lower case), or null when the tag has none.
    const PageAttribute* attribute(QLatin1StringView name) const;
};

// The page's HTML start tags as the parser reads them, in page order: none inside a comment, a script, a textarea or
// a quoted value, and a ">" inside a quoted value does not end one.
QList<PageTag> StartTags(const QString& page);

// The page's comments as the parser reads them (a "<!--" inside a textarea, a script or a quoted value is none, and
// one ends where the parser ends it), each from its "<" to past its end, in page order.
QList<TextSpan> CommentSpans(const QString& page);

// The part of a stored page between its text markers as the parser reads them: from past the first comment
// "<!--BookContent Start-->" to the first "<!--BookContent End-->" comment after it. Marker text in a title, a
// textarea or an attribute is none. Empty when the page has no such pair.
std::optional<TextSpan> MarkedBody(const QString& page);

// The href of the page's first base element that has one, references decoded; empty when there is none.
QString FirstBaseHref(const QString& page);

// The page from where its body begins (past its "<body>" tag, or where the parser began the body): the head, with
// its title, metadata and scripts, is no part of what the page shows. A page without a body (a frameset) comes back
// whole.
QString PageBody(const QString& page);

// The href of the first element in a piece of markup cut from a page that has one (a piece whose first ">" comes
// before its first "<" begins inside a tag, whose rest is read as that tag's), references decoded, as written
// otherwise; empty when none has one.
QString FirstHref(const QString& piece);

// An attribute value as the parser reads it: references decoded as in attributes (a name without ";" before a
// letter, digit or "=" is text), line ends as "\n".
QString DecodeAttributeValue(QStringView value);

struct MarkupTextOptions
{
    bool lineBreaks = false;    // a "<br>" and a paragraph's start as "\r\n"
    bool leaveOutLinks = false; // the text of links left out
};

// The text of each stretch of the page (ascending, not overlapping), read in the page's context: its text as the
// parser reads it (references decoded, line ends and blanks as written), tags, comments and what a page does not
// show (script, style, title, iframe, noscript, template) left out. A stretch that begins or ends inside a tag or a
// comment gives only the text within it.
QStringList MarkupTexts(const QString& page, const QList<TextSpan>& spans, const MarkupTextOptions& options = {});

// Where the text the page shows stands, in page order: the text as MarkupTexts reads it, as spans of the page
// (references not decoded), each with where the element begins whose text no tag can stand in (a textarea's, an
// xmp's), -1 for any other.
struct ShownPiece
{
    TextSpan span;
    qsizetype owner = -1;
};
QList<ShownPiece> ShownTextPieces(const QString& page);

// The same for a piece cut from a page without its context: a piece whose first ">" comes before its first "<"
// begins inside a tag, whose rest is no text.
QString MarkupText(const QString& piece, const MarkupTextOptions& options = {});

} // namespace core
