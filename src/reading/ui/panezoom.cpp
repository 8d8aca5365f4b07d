/*
 * Adds the picture-zoom script to a page's script collection, looking it up by name first so that
 * a repeated install adds no second copy.
 */
#include "reading/ui/panezoom.h"

#include "reading/imagezoom.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace reading {

void PaneZoom::install(QWebEnginePage* page)
{
    static const QString name = QStringLiteral("pelvora-zoom");
    if (!page || !page->scripts().find(name).isEmpty())
        return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(ImageZoom::script());
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // This world shares the document with the page's own scripts but not their variables, so
    // neither can overwrite the other's.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}

} // namespace reading
