/*
 * Remembers one folder per purpose and picks a dialog's start from a chain of candidates, each
 * checked by usable before it is returned. Paths are compared as cleaned absolute text, so both
 * sides must pass through cleanFolder.
 */
#include "core/system/dialogfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {

QString cleanFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

DialogFolders::DialogFolders(const QString& dataFolder)
{
    setDataFolder(dataFolder);
}

void DialogFolders::setDataFolder(const QString& dataFolder)
{
    dataFolder_ = cleanFolder(dataFolder);
}

bool DialogFolders::insideDataFolder(const QString& path) const
{
    const QString clean = cleanFolder(path);
    // The added slash keeps siblings apart: with /home/u/data as the data folder, /home/u/data/x
    // is inside and /home/u/database is not.
    return !dataFolder_.isEmpty() && !clean.isEmpty() &&
           (clean == dataFolder_ || clean.startsWith(dataFolder_ + QLatin1Char('/')));
}

bool DialogFolders::usable(const QString& folder) const
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !insideDataFolder(folder);
}

QString DialogFolders::startFolder(const QString& purpose, const QString& proposed) const
{
    // Checked anew each time, as the folder may have been deleted since it was chosen.
    if (const QString last = last_.value(purpose); usable(last))
        return last;
    // A proposed file stands for its folder; a proposal that is no more is passed over.
    const QFileInfo given(cleanFolder(proposed));
    const QString folder = given.isFile() ? given.absolutePath() : given.absoluteFilePath();
    if (!proposed.isEmpty() && usable(folder))
        return folder;
    const QString documents = cleanFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (usable(documents))
        return documents;
    return QDir::homePath();
}

void DialogFolders::chosen(const QString& purpose, const QString& path, bool isFolder)
{
    if (path.isEmpty())
        return;
    const QString folder = isFolder ? cleanFolder(path) : QFileInfo(path).absolutePath();
    // A refused choice leaves the earlier folder for this purpose in place.
    if (!insideDataFolder(folder))
        last_.insert(purpose, folder);
}

} // namespace core
