// The body text of a simple page without building its tree: the pages our own templates and chapter cleaner write
// (a head of metadata, then text, breaks, paragraphs, blocks, inline formatting, pictures and plain tables, every
// element closed where it was opened), or the part of such a page that holds its text, whose body is implied. A page that needs more of a browser's parsing rules than that is refused,
// and the caller parses it whole.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <functional>

namespace core {

// An element as the simple reader meets it, for a caller that leaves some elements out of the text.
struct SimpleElement
{
    QLatin1StringView tag;  // in lower case
    bool hasAttributes = false;
    QStringView className; // the first class attribute's value as written
};

// Sets `text` to what HtmlDocument(html).bodyInnerText() gives and returns true, or returns false (text untouched)
// when the page is not simple. With `leftOut`, the elements it names are left out with everything in them, as
// HtmlElement::innerText(leftOut) leaves them out (a page where that would take the parser's rules is refused).
bool SimplePageBodyText(const QString& html, QString& text,
                        const std::function<bool(const SimpleElement&)>& leftOut = {});

// Sets `title` to the text of the page's first <title> element as the parser reads it (its textContent) and returns
// true, when that element stands in a head read as above; false (title untouched) otherwise, also for a page whose
// head holds no title.
bool SimplePageTitle(const QString& html, QString& title);

} // namespace core
