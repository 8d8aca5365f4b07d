/*
 * Watches Show events and hands each file dialog to place(), which may move it to startFolder()
 * before it appears. An accepted choice outside the data folder is remembered in lastFolder_,
 * which startFolder() prefers as long as that folder still exists.
 */
#include "app/filedialogstart.h"

#include "core/widgets/windowhelpers.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

namespace {
const char* const kPlaced = "pelvoraStartPlaced";
}

FileDialogStart::FileDialogStart(const QString& dataFolder, QObject* parent)
    : QObject(parent), dataFolder_(QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath()))
{}

QString FileDialogStart::startFolder() const
{
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir())
        return lastFolder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && !insideDataFolder(documents))
        return documents;
    return QDir::homePath();
}

bool FileDialogStart::insideDataFolder(const QString& folder) const
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps siblings apart: with the data folder /home/u/data, /home/u/data/chm is
    // inside but /home/u/database is not.
    return clean == dataFolder_ || clean.startsWith(dataFolder_ + QLatin1Char('/'));
}

void FileDialogStart::place(QFileDialog* dialog)
{
    // A dialog shown again is neither moved nor connected a second time.
    if (dialog->property(kPlaced).toBool())
        return;
    dialog->setProperty(kPlaced, true);
    // Connected ahead of the early returns below, so choices made in dialogs that stay where they
    // are count for lastFolder_ too.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString chosen = dialog->selectedFiles().value(0);
        if (chosen.isEmpty())
            return;
        const QString folder = dialog->fileMode() == QFileDialog::Directory ? chosen : QFileInfo(chosen).absolutePath();
        if (!insideDataFolder(folder))
            lastFolder_ = folder;
    });
    // The choosers placed theirs already.
    if (dialog->property(core::widgets::kDialogPurpose).isValid())
        return;
    const QString folder = QDir::cleanPath(dialog->directory().absolutePath());
    // A dialog standing in the working folder is taken as given none, unless the user's last
    // choice was made there.
    const bool noFolderGiven = folder == QDir::cleanPath(QDir::currentPath()) && folder != lastFolder_;
    if (!insideDataFolder(folder) && !noFolderGiven)
        return;
    for (const QString& filter : dialog->nameFilters()) {
        if (filter.contains(QLatin1String("*.mis")))
            return;
    }
    // Read before setDirectory() and selected again after it, so the proposed name outlasts the
    // change of folder.
    const QString proposed =
        dialog->acceptMode() == QFileDialog::AcceptSave ? QFileInfo(dialog->selectedFiles().value(0)).fileName()
                                                        : QString();
    dialog->setDirectory(startFolder());
    if (!proposed.isEmpty())
        dialog->selectFile(proposed);
}

bool FileDialogStart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            place(dialog);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
