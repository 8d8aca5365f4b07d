// Ends a web page's renderer as a crash ends it, and waits until the page knows. Header-only: only tests that link
// Qt WebEngine include it.
#pragma once

#include "support/waitfor.h"

#include <QSignalSpy>
#include <QWebEnginePage>

#include <csignal>

namespace testsupport {

inline bool endRenderer(QWebEnginePage& page)
{
    QSignalSpy ended(&page, &QWebEnginePage::renderProcessTerminated);
    const qint64 pid = page.renderProcessPid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    return waitFor([&] { return !ended.isEmpty(); }, 60000);
}

} // namespace testsupport
