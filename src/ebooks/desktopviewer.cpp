/*
 * Hands a file to the desktop in two steps: checkedTarget turns a path into a URL, and open passes
 * a URL on and reports the outcome through a callback. With an opener on the context the callback
 * runs before open returns; otherwise it runs later, from the signals of a child process.
 */
#include "ebooks/desktopviewer.h"

#include "core/platform/shell.h"
#include "core/programcontext.h"

#include <QProcess>

#include <memory>
#include <utility>

namespace ebooks {

QUrl DesktopViewer::checkedTarget(const core::ProgramContext& ctx, const QString& path)
{
    QUrl target;
    // This opener just records the URL and claims success, so nothing is launched here.
    core::ShellOpen(path, ctx.messageSink, [&target](const QUrl& url) {
        target = url;
        return true;
    });
    return target;
}

void DesktopViewer::open(const core::ProgramContext& ctx, const QUrl& url, QObject* owner,
                         std::function<void(bool opened)> done)
{
    if (ctx.urlOpener) {
        done(ctx.urlOpener(url));
        return;
    }
    auto* process = new QProcess(owner);
    // In a desktop without a session of its own, xdg-open runs the viewer and ends only with it; what either
    // prints is of no use to the user.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers share this callback and empty it before calling it, so it runs once at most.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (*answer)
            std::exchange(*answer, nullptr)(status == QProcess::NormalExit && code == 0);
    });
    // After FailedToStart no finished signal comes, so it is answered here; a crash is answered by
    // the handler above.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (*answer)
            std::exchange(*answer, nullptr)(false);
    });
    process->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace ebooks
