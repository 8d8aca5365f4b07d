// The title of a page the program stored: where its templates write it, and where pages of earlier versions kept it.
#pragma once

#include <QString>

namespace core {

// The page with every title element showing `encodedTitle` (already HTML-encoded; taken literally, so "$1" stays
// text): the <title> element, the heading of the shipped styles (class "pv-title" or "pv-frame-head") and the
// <font class="article_title"> of earlier pages, as the parser reads them (none in a comment or a script, a heading
// holding another of its name ends at its own end tag). Elements are filled also when they were empty.
QString RetitlePage(const QString& page, const QString& encodedTitle);

// The text of the page's <title> element as the parser reads it (what looks like a tag in it is text), entities
// decoded and trimmed; "" when there is none.
QString PageTitleText(const QString& page);

// The novel's name on a contents page (List.htm): its <title>, or on a page of the older form the text between
// <CENTER> and </CENTER>; tags removed, entities decoded. "" when neither holds any text.
QString ListPageName(const QString& page);

// A title read back from a page the program wrote: the blanks it wrote as "&nbsp;" come back as blanks, not as
// no-break spaces.
QString TitleFromPage(QString text);

} // namespace core
