// Stands in for the Run key's autostart value and the browser's context-menu entry: XDG desktop entries, one in the
// user's autostart folder and one launcher in the user's applications folder that hands an address to the program.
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

    // Writes or removes the autostart entry (every time, whatever it held). False (reason in *error) when it could
    // not be written or removed.
    bool setAutostart(bool on, QString* error = nullptr);
    // On: writes the launcher when it is missing, or is the one earlier versions wrote (one the user made or
    // changed is left as it is). Off: removes it.
    bool setHandoffEntry(bool on, QString* error = nullptr);

    // The program started by both entries, and the data folder it is to use ("" for the default one).
    QString programPath;
    QString dataFolder;

    // The Exec value for the arguments: each quoted, with the characters the desktop entry format reserves escaped.
    static QString execLine(const QStringList& arguments);

private:
    QStringList command() const;
    QString configHome_;
    QString dataHome_;
};

} // namespace tools
