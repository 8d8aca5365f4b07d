// The clean chapter text of a page, read as the HTML parser reads it: comments, raw-text elements (script, style,
// xmp, …) and RCDATA elements (textarea, title) end where the parser ends them, so no comment a browser closes early
// takes the text after it, and text a browser shows (a textarea's, an xmp's) stays text, never becomes a tag.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace core {

struct HtmlTree;

struct ChapterMarkupOptions
{
    // Asked once per picture tag; an answer of true ends the cleaning with *stopped set and the empty text.
    std::function<bool()> stopRequested;
    // A page this program wrote: its navigation and heading (the template's "pv-nav" and "pv-title" elements, and
    // links to Prior.htm, List.htm and Next.htm) are no text. (On every page a bookmark's anchor, a named "a" before
    // the bookmark picture, stays where it stood.)
    bool ownPage = false;
};

// The page's shown text with only picture tags (as written, each on one line), line breaks ("<br>"), paragraph
// starts ("<p>"), preformatted starts ("<PRE>") and bookmark anchors left of its markup. What a browser does not show goes: the head,
// comments, scripts, styles, noscript, option lists, embedded frames and objects, templates and titles, and the
// control characters and noncharacters that show nothing. Text is written as a serialiser writes it ("&", "<", ">"
// and the no-break space as references), so every character the parser reads in it is read again, and nothing else.
// `read`, where given, takes the parser's tree of the text returned when the check for active content read it whole
// (see RemoveActiveContent), for ShownLength.
QString CleanChapterMarkup(const QString& html, const ChapterMarkupOptions& options = {}, bool* stopped = nullptr,
                           std::shared_ptr<const HtmlTree>* read = nullptr);

// The text a reader sees in a page as the cleaning above reads it: every character of its shown text nodes,
// in document order, without the blanks and line ends between them (blanks collapse as a page is shown) and without
// control characters and noncharacters.
QString ShownCharacters(const QString& html);

// 字数 and `WordNums` of a page or a chapter's text, the one count every writer stores: the characters a reader
// sees (CharacterCount of ShownCharacters, so a reference, a character beyond the BMP or a letter with its marks is
// one), and one for each picture. Markup, blanks and line ends count nothing. A page holding the body markers is
// counted between them.
qint64 ShownLength(const QString& html);
// The same count of a text the parser has read already (its whole tree: a chapter's text, not a page with markers).
qint64 ShownLength(const HtmlTree& tree);

// The program's marks in a page as the parser reads them: comments written exactly "<!--Pelvora样式-->",
// "<!--BookContent Start-->" and "<!--BookContent End-->". Marker text a browser reads otherwise is none: inside a
// title, a textarea, a script or an attribute, or in a comment that a browser ends elsewhere.
struct PageMarks
{
    int style = 0;
    int start = 0;
    int end = 0;
};
PageMarks ReadPageMarks(const QString& html);

} // namespace core
