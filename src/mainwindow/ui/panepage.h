// The browser pane's page: hands link navigations to the window before they happen and reports the keys pressed
// in the shown document through a script injected into every page and a web channel.
#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebChannel;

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

    // Returns true to cancel the navigation.
    std::function<bool(const QUrl&)> beforeNavigate;
    PaneKeys* keys() const { return keys_; }

    // A DOM key code as a Qt key code (letters, digits, Enter, arrows, function keys).
    static int qtKeyOf(int domKeyCode);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QWebChannel* channel_;
    PaneKeys* keys_;
};

} // namespace mainwindow
