// An edit made in a browser's copy of a page, carried back into the page's own markup through the parser. A browser
// that shows a page for editing hands back its own serialisation of the document (attributes quoted, tags in lower
// case, entities as characters, implied elements written out); splicing that text into the page by position lands in
// the middle of tags the two write differently. Here the page and the view's text before and after the edit are
// parsed as a browser parses them, the nodes the edit changed are found on the trees, and only their markup in the
// page is replaced, at node boundaries, by the edited view's markup of the same nodes. The result is parsed again and
// kept only when it parses as the page did with the edited nodes in their place: everything else keeps its
// characters, and what was written parses as the editor showed it.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace core {

// Carries an edit inside one text node, keeping the page's own entities and line ends around it: given the node's
// markup in the page, in the view before the edit and after it, the node's markup in the page with the edit in
// place; nullopt when it cannot tell. Whatever it answers is checked like every other splice.
using TextNodeCarry =
    std::function<std::optional<QString>(const QString& original, const QString& shown, const QString& edited)>;

// The page with the edit in place: `shown` is the view's serialisation of `original`, `edited` the same after the
// user's edit. The page itself when the two views are equal; nullopt when the page and the view cannot be matched
// node for node or no splice parses as the edited view (the caller then takes `edited` as it stands). Line ends of
// the inserted markup follow the page's around it.
std::optional<QString> CarryMarkupEdit(const QString& original, const QString& shown, const QString& edited,
                                       const TextNodeCarry& carryText = {});

// The line end the text uses at a place: the first one from there on, else the last one before; "\n" in a text
// without any.
QString LineEndAround(const QString& text, qsizetype at);

} // namespace core
