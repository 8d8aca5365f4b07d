#include "mainwindow/ui/panepage.h"

#include "core/system/paths.h"
#include "core/webscript/pageloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QWebChannel>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace mainwindow {

namespace {

const QString kPageScriptName = QStringLiteral("pelvora-page");
const QString kNoteScriptName = QStringLiteral("pelvora-note");

// Loads of local files go only to the allowed folders; everything else passes.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit LocalFileGuard(PanePage* page) : QWebEngineUrlRequestInterceptor(page), page_(page) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.isLocalFile() && info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            !page_->mayLoadLocalFile(url.toLocalFile()))
            info.block(true);
    }

private:
    PanePage* page_;
};

} // namespace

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

PanePage::PanePage(QObject* parent) : QWebEnginePage(parent), channel_(new QWebChannel(this)), keys_(new PaneKeys(this)),
      loads_(new core::PageLoads(this))
{
    // Stored pages came from web sites: none of their scripts runs, and they reach no remote address. The program's
    // own scripts run in the application world, which this setting leaves on.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Showing a page leaves the keys where they are: with the list or the tree the reader works in.
    settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    setUrlRequestInterceptor(new LocalFileGuard(this));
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

void PanePage::setDataFolder(const QString& folder)
{
    dataFolder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    allowedFolders_ = {dataFolder_};
    const QString share = core::paths::shareFolder();
    if (!share.isEmpty())
        allowedFolders_ << QDir::cleanPath(QFileInfo(share).absoluteFilePath());
}

bool PanePage::mayLoadLocalFile(const QString& path) const
{
    // The real place counts: a link inside the data folder does not open the rest of the disk.
    const QFileInfo info(path);
    const QString target = QDir::cleanPath(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    for (const QString& folder : allowedFolders_) {
        const QString root = QFileInfo(folder).canonicalFilePath().isEmpty() ? folder
                                                                              : QFileInfo(folder).canonicalFilePath();
        if (target.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

void PanePage::refreshPageScript(const QUrl& url)
{
    // The page script of stored pages (chm/head.js, which the reading style rewrites), read for each page so a new
    // version applies at once; it runs only on pages of the data folder.
    QString source;
    if (!dataFolder_.isEmpty() && url.isLocalFile() && mayLoadLocalFile(url.toLocalFile())) {
        QFile file(dataFolder_ + QStringLiteral("/chm/head.js"));
        if (file.open(QIODevice::ReadOnly))
            source = QString::fromUtf8(file.read(1024 * 1024));
    }
    // The same script stays as it is: each change of the page's scripts goes to the engine's page process, on the
    // way of the navigation being checked.
    if (source == pageScript_ && scripts().find(kPageScriptName).size() == (source.isEmpty() ? 0 : 1))
        return;
    const QList<QWebEngineScript> old = scripts().find(kPageScriptName);
    for (const QWebEngineScript& s : old)
        scripts().remove(s);
    pageScript_ = source;
    if (source.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(kPageScriptName);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

void PanePage::refreshNote(const QUrl& url)
{
    const QString note = noteFor ? noteFor(url) : QString();
    if (note == note_ && scripts().find(kNoteScriptName).size() == (note.isEmpty() ? 0 : 1))
        return;
    for (const QWebEngineScript& s : scripts().find(kNoteScriptName))
        scripts().remove(s);
    note_ = note;
    if (note.isEmpty())
        return;
    // The words go in as a string of the script (JSON quoting), and into the document as text, never as markup.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{note}).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(kNoteScriptName);
    script.setSourceCode(QStringLiteral(R"JS(
(function (words) {
    if (!document.body || document.getElementById('%1')) return;
    var note = document.createElement('div');
    note.id = '%1';
    note.setAttribute('role', 'note');
    note.setAttribute('style', 'margin:0 0 8px 0;padding:6px 10px;border:1px solid #d8b34a;background:#fff6d5;' +
                      'color:#5a4500;font:14px/1.5 sans-serif;');
    note.textContent = words;
    document.body.insertBefore(note, document.body.firstChild);
})(%2[0]);
)JS")
                               .arg(noteElementId(), quoted));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool PanePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const QScopedValueRollback checking(checking_, true);
    if (isMainFrame && beforeNavigate && beforeNavigate(url, type))
        return false;
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (accepted && isMainFrame) {
        refreshPageScript(url);
        refreshNote(url);
        loads_->checked(url, pageAsked(type));
    }
    return accepted;
}

} // namespace mainwindow
