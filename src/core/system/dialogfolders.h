// Where the file dialogs start: the folder the user last chose a file in for the same purpose, else a folder the
// caller proposes when it is one of the user's, else the user's documents folder. The data folder (the chapter store
// and the program's working folders, where the user keeps nothing of theirs) is never a start.
#pragma once

#include <QHash>
#include <QString>

namespace core {

class DialogFolders
{
public:
    explicit DialogFolders(const QString& dataFolder = QString());

    // The folder a dialog for the purpose opens in (an existing folder, without a trailing "/").
    QString startFolder(const QString& purpose, const QString& proposed = QString()) const;
    // Notes where the user chose for the purpose: the folder of a chosen file, or a chosen folder. A choice inside
    // the data folder is not kept.
    void chosen(const QString& purpose, const QString& path, bool isFolder = false);
    QString lastFolder(const QString& purpose) const { return last_.value(purpose); }

    bool insideDataFolder(const QString& path) const;
    void setDataFolder(const QString& dataFolder);

private:
    bool usable(const QString& folder) const;

    QString dataFolder_;
    QHash<QString, QString> last_;
};

} // namespace core
