// The fixed clean-ups of HTML and chapter text: word-processor markup, picture addresses, page noise, the plain
// text of a page, latest-chapter labels, curly quotes, attribute values and the typesetting of chapter text.
// Each rule runs in a fixed order (the order matters); none keeps state.
#pragma once

#include <QString>

#include <memory>

namespace core {

struct HtmlTree;

// Removes a word processor's markup (style attributes, spans, its paragraph tags and conditional comments) and gives
// every table one fixed bordered start tag. The mode (0 or 1) changes nothing. The result is also left in `html`.
QString CleanWordHtml(QString& html, int mode = 0);

// The addresses of the pictures in a chapter's markup, as written (blanks trimmed), each followed by "||": the src
// (and a lazy loader's data-src) of each img tag, and apart the background of any tag; only tags the parser reads
// (none in a comment, a script, a textarea or a quoted value), whatever their quoting and letter case.
struct PictureSources
{
    QString pictures;
    QString backgrounds;
};
PictureSources PagePictureSources(const QString& html);
// The same from the parser's tree of the markup, where the reader before holds it (null: the markup is read).
PictureSources PagePictureSources(const QString& html, const std::shared_ptr<const HtmlTree>& tree);
// The markup with each img tag the parser reads inside "<center>" and "</center>".
QString CenterPictures(const QString& html);

// The plain text of a page without its option lists, links, "newfont2" spans and scripts, as the HTML parser reads
// them (a comment or a script that holds what looks like their tags hides no text); double line breaks become single
// ones. *ok is always true (nothing of it can run away).
QString StripPageNoise(const QString& html, bool* ok = nullptr);
// The body's text as a browser renders it (HtmlDocument): block ends and <br> as CR LF, entities decoded, tags
// gone. Never runs a script or loads anything.
QString HtmlToText(const QString& html);

// The bare title of a latest chapter out of a label such as ‹最新章节：<a href=x>第十章 《夜》</a›.
QString CleanLatestChapter(const QString& text, bool* ok = nullptr);
// Pairs of straight double quotes on one line become “ and ”; an unpaired last quote stays straight.
QString CurlyQuotes(const QString& text, bool* ok = nullptr);
// A bare attribute value: the part in the first pair of double quotes (else apostrophes), without quotes, ">" and
// CR LF pairs, without "=" unless keepEquals (addresses keep their query strings), ASCII spaces trimmed.
QString CleanAttributeValue(const QString& text, bool keepEquals);

// Typesets a chapter text (HTML or plain): lines broken inside a sentence are joined, and each line that ends a
// sentence ends an indented paragraph ("　　" indent, paragraphs separated by "<br><br>").
QString ReformatChapterText(const QString& text);
// For a page the program wrote itself (it carries "<!--Pelvora样式-->", HasOwnStyleMarker), the typeset text between
// "<!--BookContent Start-->" and "<!--BookContent End-->"; "-1" for any other page or when the body is empty.
QString GetOwnStyledContent(const QString& page);

} // namespace core
