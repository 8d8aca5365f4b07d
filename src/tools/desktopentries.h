// Stands in for the Run key's autostart value and the browser's context-menu entry: XDG desktop entries, one in the
// user's autostart folder and one hidden launcher in the user's applications folder that hands an address to the
// program, offered for web addresses through the user's mimeapps.list (never as their default handler).
#pragma once

#include <QString>
#include <QStringList>

namespace tools {

class DesktopEntries
{
public:
    // configHome/dataHome: $XDG_CONFIG_HOME and $XDG_DATA_HOME (or ~/.config and ~/.local/share) when empty.
    explicit DesktopEntries(const QString& configHome = QString(), const QString& dataHome = QString());

    QString autostartPath() const; // <config>/autostart/pelvora.desktop
    QString handoffPath() const;   // <data>/applications/pelvora-addnew.desktop
    QString mimeAppsPath() const;  // <config>/mimeapps.list

    // Writes or removes the autostart entry (every time, whatever it held). False (reason in *error) when it could
    // not be written or removed.
    bool setAutostart(bool on, QString* error = nullptr);
    // On: writes the launcher when it is missing, or is one the program wrote (one the user made or changed is left
    // as it is), and lists it under [Added Associations] of mimeapps.list for http and https, so the desktop offers
    // it in its "open with" choices, after every browser the desktop knows for that type. The launcher claims no type
    // itself and is never listed first: a desktop without an explicit default takes the first installed entry of the
    // added associations, then those claiming the type, and web links would land in the program. Without a browser
    // it is not listed at all. Off: removes the launcher and its associations.
    bool setHandoffEntry(bool on, QString* error = nullptr);
    // At start: replaces a launcher an earlier version wrote (visible, claiming web addresses) by today's, and
    // lists the program's launcher again after the browsers installed now (or drops it when none is left);
    // nothing when the program wrote no launcher.
    bool refreshHandoffEntry(QString* error = nullptr);

    // The text with the desktop id added to (or removed from) the value of the type in the group of a
    // mimeapps.list; when added, after the ids of `before` (added where missing); every other line as it was.
    static QString withAssociation(const QString& text, const QString& group, const QString& type, const QString& id,
                                   bool add, const QStringList& before = {});

    // The program started by both entries, and the data folder it is to use ("" for the default one).
    QString programPath;
    QString dataFolder;
    // Where the desktop looks besides the user's folders: $XDG_CONFIG_DIRS, $XDG_DATA_DIRS (their defaults when
    // unset) and $XDG_CURRENT_DESKTOP's names.
    QStringList configDirs;
    QStringList dataDirs;
    QStringList desktops;

    // The Exec value for the arguments: each quoted, with the characters the desktop entry format reserves escaped.
    static QString execLine(const QStringList& arguments);

private:
    QStringList command() const;
    QString handoffText() const;
    bool writtenByUs(const QByteArray& entry) const;
    bool setAssociations(bool on, QString* error);
    QString configHome_;
    QString dataHome_;
};

} // namespace tools
