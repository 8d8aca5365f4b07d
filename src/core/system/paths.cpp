/*
 * Derives folder and program paths from environment variables, the running binary's place and
 * fallbacks fixed at build time. Paths are worked out anew on each call, and no folder is created
 * here. modelFolder builds on shareFolder, which leaves the choice to shareFolderBeside when no
 * override is set and an application object exists.
 */
#include "core/system/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core::paths {

QString dataFolder()
{
    const QString home = qEnvironmentVariable("PELVORA_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/pelvora"));
}

QString shareFolder()
{
    const QString env = qEnvironmentVariable("PELVORA_SHARE");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // applicationDirPath needs the application object; before there is one, the build-time folder
    // is the answer.
    if (QCoreApplication::instance())
        return shareFolderBeside(QCoreApplication::applicationDirPath());
    return QStringLiteral(PELVORA_SHARE_DIR);
}

QString shareFolderBeside(const QString& binaryFolder)
{
    const QString installed = binaryFolder + QStringLiteral("/../share/pelvora");
    // For a binary in /usr/bin, /usr/share/pelvora/model must be a folder; then /usr/share/pelvora
    // is returned.
    if (QFileInfo(installed + QStringLiteral("/model")).isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(PELVORA_SHARE_DIR);
}

QString helperProgram(const QString& name)
{
    if (QCoreApplication::instance()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/pelvora/") + name;
        // A file without execute permission is passed over too. The fallback path is returned
        // unchecked.
        if (QFileInfo(installed).isExecutable())
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(PELVORA_LIBEXEC_DIR "/") + name;
}

QString modelFolder()
{
    return shareFolder() + QStringLiteral("/model");
}

QString defaultEbookFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::cleanPath(documents + QStringLiteral("/Pelvora 电子书"));
}

} // namespace core::paths
