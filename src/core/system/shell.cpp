/*
 * Checks a target, turns it into a URL and gets it opened by one of two routes. ShellTarget
 * returns an empty URL for whatever it refuses, so its callers need to test only that. ShellOpen
 * asks an opener that answers at once and reports a failure itself; DesktopOpener starts a child
 * process, answers later through a callback and leaves the message to its caller.
 */
#include "core/system/shell.h"

#include "core/messagesink.h"
#include "core/system/childprocess.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <utility>

namespace core {

namespace {

// Without a sink the refusal is silent, but the result is the same.
QUrl refuse(MessageSink* sink, const QString& text)
{
    if (sink)
        sink->message(text, MessageIcon::Exclamation);
    return QUrl();
}

} // namespace

QUrl ShellTarget(const QString& target, MessageSink* sink)
{
    static const QString kInvalid = QStringLiteral("无效的文件连接");
    const bool web = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web) {
        const QUrl url(target, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            return refuse(sink, kInvalid);
        return url;
    }
    if (target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        const QUrl url(target, QUrl::TolerantMode);
        // A mail address sits in the path, not the host, so mailto:?subject=x is refused for
        // naming no one.
        if (!url.isValid() || url.path().isEmpty())
            return refuse(sink, kInvalid);
        return url;
    }
    QString path = target;
    if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(target).toLocalFile();
    else if (target.contains(QLatin1String("://")) || target.isEmpty())
        return refuse(sink, kInvalid);
    const QFileInfo info(path);
    // Also catches what the "://" test lets through, such as tel:123.
    if (!info.isAbsolute())
        return refuse(sink, kInvalid);
    if (!info.exists()) {
        // If /books/old/a.txt is missing while /books/old exists, the file is reported; if the
        // folder is missing too, or the path ends in a slash, the path is.
        const bool folderWanted = path.endsWith(QLatin1Char('/'));
        return refuse(sink, folderWanted || !QFileInfo(info.absolutePath()).isDir() ? QStringLiteral("路径没有找到")
                                                                                    : QStringLiteral("文件没有找到"));
    }
    if (!info.isReadable())
        return refuse(sink, QStringLiteral("该文件被拒绝访问"));
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

QString ShellOpenFailure(const QUrl& url)
{
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("系统中没有能写邮件的程序，或该程序打开失败。请把邮件发到下面的地址：\n") + url.path();
    if (!url.isLocalFile())
        return QStringLiteral("系统中没有能打开此网址的程序（浏览器），或该程序打开失败。请复制下面的网址，在浏览器中"
                              "打开：\n") +
               url.toString();
    const QFileInfo info(url.toLocalFile());
    if (info.isDir())
        return QStringLiteral("系统中没有能打开此文件夹的程序，或该程序打开失败。\n文件夹：") + info.absoluteFilePath();
    return QStringLiteral("系统中没有能打开此文件的程序，或该程序打开失败。\n文件：") + info.fileName() +
           QStringLiteral("\n所在目录：") + info.absolutePath();
}

bool ShellOpen(const QString& target, MessageSink* sink, const UrlOpener& opener)
{
    const QUrl url = ShellTarget(target, sink);
    if (url.isEmpty())
        return false;
    // Calling an empty std::function would throw, so it is tested first; having no opener counts
    // as a refusal.
    if (opener && opener(url))
        return true;
    if (sink)
        sink->message(ShellOpenFailure(url), MessageIcon::Exclamation);
    return false;
}

DesktopOpener::DesktopOpener() = default;

// Destroying a QProcess kills its running child and can still emit finished. The connections are
// cut first so that no callback runs during teardown; processes_ deletes the children after this
// body.
DesktopOpener::~DesktopOpener()
{
    // A child still running is ended with its process object; its answer is no one's any more.
    for (QProcess* process : processes_.findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        QObject::disconnect(process, nullptr, nullptr, nullptr);
}

void DesktopOpener::open(const QUrl& url, const QProcessEnvironment& environment,
                         std::function<void(bool opened)> done)
{
    auto* process = new QProcess(&processes_);
    // In a desktop without a session of its own, xdg-open runs the program and ends only with it; what either
    // prints is of no use to the user.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both handlers share this callback, and the first to use it empties it, so done is called at
    // most once.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        // Deletion is deferred because the process is still emitting this signal.
        process->deleteLater();
        if (*answer)
            std::exchange(*answer, nullptr)(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        // Other errors are left to finished, which also follows a crash; a process that never
        // started emits no finished.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (*answer)
            std::exchange(*answer, nullptr)(false);
    });
    // Full encoding keeps the argument plain ASCII: a space becomes %20.
    ChildProcess::prepare(*process, QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, environment);
    // Started only after both handlers are connected, as a failed start can be signalled before
    // this call returns.
    process->start();
}

} // namespace core
