// The pieces of a page the passes over contents pages, information pages and search answers take from it, read as
// the HTML parser reads the page: comments end where it ends them, script and style text and a title are no text, a
// ">" inside a quoted value does not end a tag. Long pages are read by the tokenizer's scan (MarkupScan); where that
// cannot tell, by the parser's tree. Positions are UTF-16 positions in the text given.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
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

namespace core {

struct HtmlTree;

struct MarkupAttribute
{
    QString name;     // lower case
    TextSpan value;   // the value as written, without its quotes; empty for an attribute without one
    QChar quote;      // '"' or '\'' around the value, null for an unquoted one
    QString decoded;  // the value as the parser reads it
};

struct MarkupTag
{
    TextSpan span;   // from its "<" to past its ">"
    QString name;    // lower case
    QList<MarkupAttribute> attributes; // only those asked for, the first of each name
};

// The HTML start tags the parser reads in the text that are one of `tags` or carry one of `attributes` (names in
// lower case), in text order. What only looks like a tag (in a comment, a script, a textarea, a quoted value, plain
// text) is none, and a ">" in a quoted value does not end one.
QList<MarkupTag> StartTags(const QString& text, const QList<QLatin1StringView>& tags,
                           const QList<QLatin1StringView>& attributes);
// The same from the parser's tree of the text, where a reader before already holds it (a null tree: the text is
// read); only the elements the tree holds count (a cell outside any table is none).
QList<MarkupTag> StartTags(const QString& text, const std::shared_ptr<const HtmlTree>& tree,
                           const QList<QLatin1StringView>& tags, const QList<QLatin1StringView>& attributes);

} // namespace core

namespace core {

struct EngineHit
{
    QString href;  // the address of the hit's first link, references decoded
    QString title; // the text of its heading (from its font of size 3 to the end of its link)
};

// The hits of a search engine's answer page, as the parser reads it: each runs from a table cell of class "f" to the
// end of its table; a cell, a link or an end in a comment, a script or a quoted value is none.
QList<EngineHit> SearchEngineHits(const QString& page);

} // namespace core

#include <functional>

namespace core {

// The content of each element of the text that `wanted` picks by its start tag (given with the `attributes` asked
// for), from past its start tag to the "<" of its end tag, as the parser reads them: an element in a comment, a
// script or a quoted value is none, and an element of the same name inside a picked one does not end it. Elements
// without an end tag are left out; one inside a picked one is not asked about. Text order.
QList<TextSpan> ElementContents(const QString& text, const QList<QLatin1StringView>& attributes,
                                const std::function<bool(const MarkupTag&)>& wanted);
// The same elements whole, from the "<" of the start tag to past the end tag's ">".
QList<TextSpan> Elements(const QString& text, const QList<QLatin1StringView>& attributes,
                         const std::function<bool(const MarkupTag&)>& wanted);

} // namespace core
