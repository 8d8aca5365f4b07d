// Ctrl + mouse wheel over a picture of a stored page zooms that picture: the program's own script, run in its own
// script world like the reading script, on the pictures that 图片缩放 marked (and on those of pages that carry the
// older inline handler). The pages' own scripts never run in the pane, so the page itself holds no zoom code.
#pragma once

#include <QString>

namespace reading {

class ImageZoom
{
public:
    // The attribute that marks a picture for zooming.
    static QString attribute() { return QStringLiteral("data-pv-zoom"); }
    // The script (for the application world, once the document is ready).
    static const QString& script();
};

} // namespace reading
