// What a browser makes of a page: loads it in a real web page and runs a script on the loaded document, so a test
// sees the text as decoded by the charset the page declares and finds markup or scripts that should not be there.
// Header-only: only tests that link Qt WebEngine include it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>

namespace testsupport {

inline bool waitFor(const std::function<bool()>& ready, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The script's result (as text) on the page; "<timeout>" when it never answered.
inline QString runScript(QWebEnginePage& page, const QString& script)
{
    QString out = QStringLiteral("<timeout>");
    bool done = false;
    // The program's own world: it reads the page also where the page's own scripts are switched off.
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    waitFor([&] { return done; });
    return out;
}

// Loads the address in a fresh page and runs the script once it has loaded; "<timeout>" when it never loaded.
inline QString evaluateInPage(const QUrl& url, const QString& script)
{
    QWebEnginePage page;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    page.load(url);
    if (!waitFor([&] { return loaded; }))
        return QStringLiteral("<timeout>");
    // Handlers such as onerror run after the load: give them a turn before looking.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 200; });
    return runScript(page, script);
}

} // namespace testsupport
