// A page of the HTML editor (design view or preview): it shows only the editor's own temporary page, so a refresh
// tag, a link or a script of the edited page never takes the view elsewhere. The design page runs none of the page's
// scripts and carries the editor's script in a world of its own.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace editor {

class EditorPage : public QWebEnginePage
{
    Q_OBJECT
public:
    EditorPage(bool design, QObject* parent = nullptr);

    // The one address the page may show (the temporary page file).
    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

} // namespace editor
