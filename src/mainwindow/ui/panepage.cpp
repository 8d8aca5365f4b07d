#include "mainwindow/ui/panepage.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace mainwindow {

void PaneKeys::keyDown(int keyCode, int shift, bool pageHandlesKeys)
{
    emit pressed(PanePage::qtKeyOf(keyCode), shift, pageHandlesKeys);
}

int PanePage::qtKeyOf(int code)
{
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return code; // Qt's codes for letters and digits are their ASCII upper-case codes
    switch (code) {
    case 13:
        return Qt::Key_Return;
    case 37:
        return Qt::Key_Left;
    case 38:
        return Qt::Key_Up;
    case 39:
        return Qt::Key_Right;
    case 40:
        return Qt::Key_Down;
    case 27:
        return Qt::Key_Escape;
    case 32:
        return Qt::Key_Space;
    default:
        break;
    }
    if (code >= 112 && code <= 123)
        return Qt::Key_F1 + (code - 112);
    return code;
}

PanePage::PanePage(QObject* parent) : QWebEnginePage(parent), channel_(new QWebChannel(this)), keys_(new PaneKeys(this))
{
    // Stored pages are shown without access from local content to remote addresses.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    channel_->registerObject(QStringLiteral("pane"), keys_);
    setWebChannel(channel_, QWebEngineScript::ApplicationWorld);

    QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (api.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(api.readAll());
    source += QStringLiteral(R"JS(
(function () {
    if (window.__pelvoraKeys) return;
    window.__pelvoraKeys = true;
    var pane = null;
    new QWebChannel(qt.webChannelTransport, function (channel) {
        pane = channel.objects.pane;
        pane.listening();
    });
    document.addEventListener('keydown', function (e) {
        if (!pane) return;
        var markup = document.documentElement ? document.documentElement.outerHTML : '';
        pane.keyDown(e.keyCode, e.shiftKey ? 1 : 0, markup.indexOf('onkeydown') >= 0);
    }, false);
})();
)JS");
    QWebEngineScript script;
    script.setName(QStringLiteral("pelvora-keys"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool PanePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && beforeNavigate && type != NavigationTypeReload && beforeNavigate(url))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace mainwindow
