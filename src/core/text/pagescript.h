// Simplified/traditional conversion of stored pages: only what a reader reads changes. The program's own markup
// (its style marker, the body markers, the navigation of its templates), comments, scripts, styles, tags and their
// attribute values stay as they are, so every command still finds its way around a converted page.
#pragma once

#include <QString>

namespace core {

// The comment every page written from the program's templates carries.
QString OwnStyleMarker();
// True when the page carries the style marker, also as earlier versions left it after converting the whole page to
// traditional characters ("<!--Pelvora樣式-->").
bool HasOwnStyleMarker(const QString& page);

// The text between the tags of an HTML text (a body, a fragment or a whole page) converted; comments, scripts,
// styles and tags stay as they are.
QString ConvertHtmlTextScript(const QString& html, bool toTraditional);

// A stored page converted as ConvertHtmlTextScript does. Of a page the program wrote (HasOwnStyleMarker) every text
// changes but the words of its navigation (the links to Prior.htm, Next.htm and List.htm), and a marker an earlier
// conversion changed is set right.
QString ConvertPageScript(const QString& page, bool toTraditional);

} // namespace core
