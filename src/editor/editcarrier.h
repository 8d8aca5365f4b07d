// Carries an edit made in a view of a page back into the page's own text. A view shows the page in a form of its
// own (the design view serialises the browser's document, the source box keeps only "\n" line ends); saving that
// form would rewrite the whole page. Here only what the user changed is replaced, everything else keeps its
// characters, so a page saved unedited comes back as it was read.
#pragma once

#include <QString>

#include <optional>

namespace editor {

class EditCarrier
{
public:
    // `shown` is the design view's serialisation of `original`, `edited` is `shown` after the user's edit. The
    // original with the edit in place, spliced at the boundaries of the nodes the edit changed, so it parses as the
    // edited view (core::CarryMarkupEdit): the original itself when nothing changed. nullopt when the page and the
    // view cannot be matched node for node (the caller then takes `edited` as it stands).
    static std::optional<QString> carry(const QString& original, const QString& shown, const QString& edited);

    // The same by characters alone, for a text in which the view's form and the original differ in a few places
    // (a text node's entities and line ends): nullopt beyond kMaxDifferences of them. Blind to markup, so carry
    // uses it only inside one text node and checks what it gives.
    static std::optional<QString> carryText(const QString& original, const QString& shown, const QString& edited);

    // The same for a plain text box that shows "\r\n" and "\r" as "\n" (and may show other characters in a form
    // of its own, one for one): new line ends are written as `lineEnd`. nullopt when `shown` is not such a form
    // of `original`.
    static std::optional<QString> carryTextBox(const QString& original, const QString& shown, const QString& edited,
                                               const QString& lineEnd);

    // The carried page with the part before the body's start marker and the part after its end marker as the
    // original has them, each where the two differ only in blanks and line ends: the browser tidies those next to an
    // edit (a line added at the end of the text takes the line end after the end marker with it), which is no edit
    // of the user's. The carried page when either lacks the markers.
    static QString keepOutsideBody(const QString& original, const QString& carried);

    // "\r\n" and "\r" as "\n", as an HTML parser reads line ends.
    static QString unifiedLineEnds(const QString& text);

    // Most places where the original and its view may differ (pairs of characters apart), beyond which carryText
    // gives up.
    static constexpr int kMaxDifferences = 3000;
};

} // namespace editor
