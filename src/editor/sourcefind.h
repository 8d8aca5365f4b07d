// Find and replace in the HTML editor's source view: plain text searched by position, as the find dialog does it
// on the source tab.
#pragma once

#include <QString>

namespace editor {

class SourceFind
{
public:
    // The next hit after `position` (1-based position of the last hit, 0 = from the top). Returns the hit's 1-based
    // position and stores it in `position`; 0 when there is none, and `position` goes back to 0.
    static int findNext(const QString& text, const QString& find, bool matchCase, int& position);
    // Whether the selected text is the find text (letter case ignored unless matchCase).
    static bool selectionMatches(const QString& selected, const QString& find, bool matchCase);
    // Every occurrence replaced from left to right, never searching a replacement again; *found is false when the
    // find text does not occur (the text then comes back unchanged).
    static QString replaceAll(const QString& text, const QString& find, const QString& replacement, bool matchCase,
                              bool* found);
};

} // namespace editor
