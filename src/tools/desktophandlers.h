// Stands in for the desktop's own lookup of the program that opens a type (GLib's, which xdg-open follows in a GNOME
// session): the installed desktop entries that can open it, in the order the desktop tries them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tools {

class DesktopHandlers
{
public:
    // The user's folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME) and the system's ($XDG_CONFIG_DIRS, $XDG_DATA_DIRS),
    // each in the order the desktop reads them; desktops: $XDG_CURRENT_DESKTOP's names, whose own lists come first.
    DesktopHandlers(const QString& configHome, const QString& dataHome, const QStringList& configDirs,
                    const QStringList& dataDirs, const QStringList& desktops);

    // The installed entries for the type, except `except`, in the order the desktop takes them: the defaults, then
    // folder by folder the added associations and the entries claiming the type (its mimeinfo.cache, then the
    // entries themselves). Entries the user removed for the type are left out.
    QStringList handlers(const QString& type, const QString& except = QString()) const;
    // Whether the desktop can start the entry: found in an applications folder, an application with a command, not
    // hidden, and its TryExec program present.
    bool installed(const QString& id) const;

private:
    struct Entry
    {
        QString id;
        QString path;
        QStringList types;
    };
    // The mimeapps.list files of a folder, the desktops' own first.
    QStringList listFiles(const QString& folder) const;
    void index() const;

    QStringList listFolders_; // where mimeapps.list files are read, in order
    QStringList appFolders_;  // the applications folders, in order
    QStringList desktops_;
    mutable bool indexed_ = false;
    mutable QList<QList<Entry>> entries_; // per applications folder, by id
};

} // namespace tools
