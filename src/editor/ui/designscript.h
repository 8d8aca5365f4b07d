// The script the HTML editor puts into its design view, in a world of its own (the page's own scripts stay off):
// it switches the document to design mode and offers the searches, the table operations and the cell test that
// the editor's commands call through runJavaScript.
#pragma once

#include <QString>

namespace editor {

class DesignScript
{
public:
    static const QString& source();
    // A text as a script string literal.
    static QString literal(const QString& text);
};

} // namespace editor
