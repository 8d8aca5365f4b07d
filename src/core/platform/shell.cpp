/*
 * Checks a target, turns it into a URL and passes that to the given opener, or to a detached
 * xdg-open when there is none. A web address needs a valid form and a host; a local target must be
 * an absolute path that exists and can be read. Refusals and a failed opening both end in fail().
 */
#include "core/platform/shell.h"

#include "core/messagesink.h"

#include <QFileInfo>
#include <QProcess>

namespace core {

namespace {

bool startXdgOpen(const QUrl& url)
{
    // True means only that the process started; its exit status is not seen here.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool fail(MessageSink* sink, const QString& text)
{
    if (sink)
        sink->message(text, MessageIcon::Exclamation);
    return false;
}

} // namespace

bool ShellOpen(const QString& target, MessageSink* sink, const UrlOpener& opener)
{
    static const QString kInvalid = QStringLiteral("无效的文件连接");
    QUrl url;
    const bool web = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web) {
        url = QUrl(target, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            return fail(sink, kInvalid);
    } else {
        QString path = target;
        if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            path = QUrl(target).toLocalFile();
        else if (target.contains(QLatin1String("://")) || target.isEmpty())
            return fail(sink, kInvalid);
        const QFileInfo info(path);
        if (!info.isAbsolute())
            return fail(sink, kInvalid);
        if (!info.exists()) {
            // With /a/b.txt missing, the file message appears if /a is a folder, otherwise the
            // path message; a missing /a/b/ gives the path message either way.
            const bool folderWanted = path.endsWith(QLatin1Char('/'));
            return fail(sink, folderWanted || !QFileInfo(info.absolutePath()).isDir() ? QStringLiteral("路径没有找到")
                                                                                      : QStringLiteral("文件没有找到"));
        }
        if (!info.isReadable())
            return fail(sink, QStringLiteral("该文件被拒绝访问"));
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    const bool opened = opener ? opener(url) : startXdgOpen(url);
    return opened ? true : fail(sink, kInvalid);
}

} // namespace core
