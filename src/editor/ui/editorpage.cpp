/*
 * Sets up a web page for viewing or, with design set, for editing with the injected script, and
 * limits where it may navigate.
 */
#include "editor/ui/editorpage.h"

#include "editor/ui/designscript.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace editor {

EditorPage::EditorPage(bool design, QObject* parent) : QWebEnginePage(parent)
{
    QWebEngineSettings* s = settings();
    // Pages that name no charset are the program's own GBK pages.
    s->setDefaultTextEncoding(QStringLiteral("GBK"));
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    if (!design)
        return;
    // This stops the page's own scripts in the main world; the injected one still runs, being in
    // the application world, where calls to pel must go too.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    QWebEngineScript script;
    script.setName(QStringLiteral("pelvora-editor"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(DesignScript::source());
    scripts().insert(script);
}

bool EditorPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    // Query and fragment are dropped before comparing, so jumps to an anchor in the allowed page
    // pass; allowed itself must hold neither.
    return url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == allowed ||
           url == QUrl(QStringLiteral("about:blank"));
}

} // namespace editor
