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

// A stored page converted. Of a page the program wrote (HasOwnStyleMarker) only the body between
// "<!--BookContent Start-->" and "<!--BookContent End-->" and the elements that show the title change, and a marker
// an earlier conversion changed is set right; any other page is converted as ConvertHtmlTextScript does.
QString ConvertPageScript(const QString& page, bool toTraditional);

} // namespace core
