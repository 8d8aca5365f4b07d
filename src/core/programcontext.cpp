/*
 * Derives the program's paths from the data folder and carries out the context's services:
 * messages, the e-book folder and opening targets on the desktop. An accepted target goes to the
 * installed urlOpener or to a DesktopOpener made on first use, and both ways share one answer
 * callback.
 */
#include "core/programcontext.h"

#include "core/messagesink.h"
#include "core/system/paths.h"
#include "core/system/shell.h"

#include <QDir>
#include <QUrl>

namespace core {

ProgramContext::ProgramContext(const QString& programFolder)
{
    ProgramFolder = programFolder;
    // The size test keeps a lone "/"; "/data//" becomes "/data", and theDir then "/data/".
    while (ProgramFolder.size() > 1 && ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder.chop(1);
    theDir = ProgramFolder;
    theDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!theDir.endsWith(QLatin1Char('/')))
        theDir += QLatin1Char('/');
    IniFilePath = theDir + QStringLiteral("book.ini");
    DBPath = theDir + QStringLiteral("pim.mdb");
    settings.NovelChmPath = theDir + QStringLiteral("chm");
    dialogFolders.setDataFolder(ProgramFolder);
}

ProgramContext::~ProgramContext() = default;

void ProgramContext::setMessageSink(MessageSink* sink)
{
    messageSink = sink;
    DBConnection.setMessageSink(sink);
}

QString ProgramContext::ebookFolder()
{
    QString folder = settings.NovelChmPath.trimmed();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString standard = paths::defaultEbookFolder();
    if (folder.isEmpty())
        folder = standard;
    // Cleaning removes a trailing slash, so the default folder typed with one can still match the
    // comparison below.
    folder = QDir::cleanPath(folder);
    if (folder == standard)
        QDir().mkpath(folder);
    return folder;
}

bool ProgramContext::shellOpen(const QString& target, std::function<void()> failed, std::function<void()> answered)
{
    const QUrl url = ShellTarget(target, messageSink);
    if (url.isEmpty()) {
        if (answered)
            answered();
        return false;
    }
    // Owns its callbacks, because the desktop's answer may come after this call has returned.
    auto answer = [this, url, failed = std::move(failed), answered = std::move(answered)](bool opened) {
        if (answered)
            answered();
        if (opened)
            return;
        if (failed)
            failed();
        else
            message(ShellOpenFailure(url));
    };
    if (urlOpener) {
        const bool opened = urlOpener(url);
        answer(opened);
        return opened;
    }
    if (!desktop_)
        desktop_ = std::make_unique<DesktopOpener>();
    desktop_->open(url, childEnvironment, std::move(answer));
    // Says only that the request was passed on; a failure found later arrives through failed or a
    // message.
    return true;
}

void ProgramContext::message(const QString& text, MessageIcon icon)
{
    if (messageSink)
        messageSink->message(text, icon);
}

} // namespace core
