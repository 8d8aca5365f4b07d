// Puts the picture zoom into a page that shows stored pages (the main window's pane, the full-screen reader).
#pragma once

class QWebEnginePage;

namespace reading {

class PaneZoom
{
public:
    static void install(QWebEnginePage* page);
};

} // namespace reading
