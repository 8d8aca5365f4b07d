// The fixed clean-ups of HTML and chapter text: word-processor markup, picture addresses, page noise, the plain
// text of a page, latest-chapter labels, curly quotes, attribute values and the typesetting of chapter text.
// Each rule runs in a fixed order (the order matters); none keeps state.
#pragma once

#include <QString>

namespace core {

// Removes a word processor's markup (style attributes, spans, its paragraph tags and conditional comments) and gives
// every table one fixed bordered start tag. The mode (0 or 1) changes nothing. The result is also left in `html`.
QString CleanWordHtml(QString& html, int mode = 0);

// The picture address(es) of one tag as written (relative ones stay relative), each followed by "||": the
// double-quoted src values and the single-quoted ones; else an unquoted value ended by a space; else one running to
// the last ">". A tag with an empty double-quoted src gives the empty text.
QString ExtractImageSources(const QString& tag);
// ExtractImageSources of every match of the pattern in the HTML, concatenated. A pattern that does not compile or
// runs away gives the HTML unchanged and false in *ok.
QString ExtractAllImageSources(const QString& html, const QString& pattern, bool* ok = nullptr);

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
