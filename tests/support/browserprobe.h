// What a browser makes of a page: loads it in a real web page and runs a script on the loaded document, so a test
// sees the text as decoded by the charset the page declares and finds markup or scripts that should not be there.
// Header-only: only tests that link Qt WebEngine include it.
//
// A script's answer may come long after a wait gave up, or never: one sent while the page navigates is lost with the
// document it went to, and the engine calls its continuation only when the page is destroyed. So every continuation
// here writes into state it shares (never into a local of the asking frame), and a wait that gives up leaves nothing
// pointing at its frame.
#pragma once

#include "support/waitfor.h"

#include <QDeadlineTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

namespace testsupport {

// The script's result on the page, run in the program's own world (it reads the page also where the page's own
// scripts are switched off); nothing when it did not answer in time.
inline std::optional<QVariant> askPage(QWebEnginePage& page, const QString& script, int timeoutMs = 60000)
{
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
    });
    if (!waitFor([&answer] { return answer->done; }, timeoutMs))
        return std::nullopt;
    return answer->value;
}

// The script's result (as text) on the page; "<timeout>" when it never answered.
inline QString runScript(QWebEnginePage& page, const QString& script, int timeoutMs = 60000)
{
    const std::optional<QVariant> v = askPage(page, script, timeoutMs);
    return v ? v->toString() : QStringLiteral("<timeout>");
}

// Loads the address in a fresh page and runs the script once it has loaded; "<timeout>" when it never loaded.
inline QString evaluateInPage(const QUrl& url, const QString& script)
{
    QWebEnginePage page;
    const auto loaded = std::make_shared<bool>(false);
    QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [loaded](bool) { *loaded = true; });
    page.load(url);
    if (!waitFor([&loaded] { return *loaded; }, 60000))
        return QStringLiteral("<timeout>");
    // Handlers such as onerror run after the load: give them a turn before looking.
    QDeadlineTimer settle(200);
    waitFor([&settle] { return settle.hasExpired(); }, 1000);
    return runScript(page, script);
}

} // namespace testsupport
