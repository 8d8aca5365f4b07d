// The body text of a simple page without building its tree: the pages our own templates and chapter cleaner write
// (a head of metadata, then text, breaks, paragraphs, blocks, inline formatting, pictures and plain tables, every
// element closed where it was opened). A page that needs more of a browser's parsing rules than that is refused,
// and the caller parses it whole.
#pragma once

#include <QString>

namespace core {

// Sets `text` to what HtmlDocument(html).bodyInnerText() gives and returns true, or returns false (text untouched)
// when the page is not simple.
bool SimplePageBodyText(const QString& html, QString& text);

} // namespace core
