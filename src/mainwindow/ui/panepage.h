// The browser pane's page: hands link navigations to the window before they happen and reports the keys pressed
// in the shown document through a script injected into every page and a web channel. No script of a shown page runs
// (stored chapters came from web sites): the program's own page script runs in the program's script world, and
// local files are read only inside the data folder and the shipped files.
#pragma once

#include <QWebEnginePage>

#include <QStringList>

#include <functional>

class QWebChannel;

namespace core {
class PageLoads;
}

namespace mainwindow {

class PaneKeys : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // From the page script: the key code of the DOM event, 1 with shift held, and whether the page's markup
    // handles keys itself ("onkeydown").
    Q_INVOKABLE void keyDown(int keyCode, int shift, bool pageHandlesKeys);
    // From the page script once its channel is up: keys of this page reach the window from now on.
    Q_INVOKABLE void listening() { emit connected(); }

signals:
    void connected();
    void pressed(int qtKey, int shift, bool pageHandlesKeys);
};

class PanePage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit PanePage(QObject* parent = nullptr);

    // Asked of every navigation of the page's main frame; returns true to cancel it.
    std::function<bool(const QUrl&, NavigationType)> beforeNavigate;
    // The words shown above the page a navigation of the main frame goes to ("" or unset: none), asked of every one
    // the page lets go on; the page's own text stays as it is.
    std::function<QString(const QUrl&)> noteFor;
    // The element that holds them in the shown document.
    static QString noteElementId() { return QStringLiteral("pv-pane-note"); }
    // Whether the page asked for the navigation (a link, the history, a form), not the window (a load or a reload).
    // What the window asked was its choice when it asked: the engine checks it later, when the reader may have
    // chosen another novel since, and reading it then as a link to its novel would take the tree back to that one.
    static bool pageAsked(NavigationType type) { return type != NavigationTypeTyped && type != NavigationTypeReload; }
    PaneKeys* keys() const { return keys_; }
    // The pages the window loads into this page, followed until the engine has checked each.
    core::PageLoads* loads() const { return loads_; }

    // A DOM key code as a Qt key code (letters, digits, Enter, arrows, function keys).
    static int qtKeyOf(int domKeyCode);

    // The data folder: its page script (chm/head.js) runs on its pages, and with the shipped files it is the only
    // place local files are loaded from. Without one, no local file outside the page's own is loaded.
    void setDataFolder(const QString& folder);
    // True when a local file may be loaded by a shown page.
    bool mayLoadLocalFile(const QString& path) const;
    // True while the engine asks the page whether a navigation may go on: a load asked then would start inside the
    // engine's own navigation, so it waits until the check has returned.
    bool checkingNavigation() const { return checking_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    void refreshPageScript(const QUrl& url);
    void refreshNote(const QUrl& url);

    QWebChannel* channel_;
    PaneKeys* keys_;
    core::PageLoads* loads_;
    QStringList allowedFolders_;
    QString dataFolder_;
    QString pageScript_; // the page script the page holds now (empty: none)
    QString note_;       // the note the page's script shows now (empty: none)
    bool checking_ = false;
};

} // namespace mainwindow
