// Where the file dialogs open that the program's choosers did not place (core::widgets::ChooseOpenFile and the like
// start each kind of choice in its own last folder): a dialog that would open in the data folder (the chapter store
// chm/ and the other working folders, where the user keeps nothing of theirs) or, given no folder, in the working
// folder, opens in the folder the user last chose a file in, or else in their documents folder; a file name it
// proposes stays. Database backups are the exception: the program looks for them in the data folder. Installed once
// on the application.
#pragma once

#include <QObject>
#include <QString>

class QFileDialog;

namespace app {

class FileDialogStart : public QObject
{
public:
    FileDialogStart(const QString& dataFolder, QObject* parent = nullptr);

    // The folder a dialog that would open in the data folder opens in instead.
    QString startFolder() const;
    QString lastFolder() const { return lastFolder_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QFileDialog* dialog);
    bool insideDataFolder(const QString& folder) const;

    QString dataFolder_;
    QString lastFolder_;
};

} // namespace app
