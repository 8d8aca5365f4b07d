// Stands in for the Run key's autostart value and the browser's context-menu entry: XDG desktop entries, one in the
// user's autostart folder and one hidden launcher in the user's applications folder that hands an address to the
// program. The launcher answers the program's own scheme, "pelvora-addnew:<http(s) address>" (what a browser
// bookmark or link hands over), and never web addresses themselves: whatever browsers are installed, swapped or
// removed later, and whether the program still runs or is installed at all, no desktop offers it for http or https.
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
    // The type of the program's own scheme, which the launcher claims.
    static QString handoffType() { return QStringLiteral("x-scheme-handler/pelvora-addnew"); }
    // On: writes the launcher for programPath and dataFolder (the start whose 参数设置 is confirmed) when it is
    // missing, or is one the program wrote (one the user made or changed is left as it is), and makes it the default
    // for the program's scheme in mimeapps.list. Off: removes the launcher and that default. Either way, the launcher
    // is taken out of every web-address value that earlier versions wrote (the user's mimeapps.list, and their
    // applications folder's mimeinfo.cache); the user's own values stay.
    bool setHandoffEntry(bool on, QString* error = nullptr);
    // At start: brings a launcher the program wrote to today's form (an earlier one claimed web addresses) and takes
    // the launcher out of web-address values, as setHandoffEntry does; writes no launcher the program did not write.
    // The launcher keeps the program and the data folder it names, whatever program on whatever folder starts: only
    // a program that is gone gives way, to this start's.
    bool refreshHandoffEntry(QString* error = nullptr);

    // The program and the data folder ("" for the default one) a launcher's Exec value starts.
    struct Started
    {
        QString program;
        QString dataFolder;
    };
    static Started startedBy(const QString& entry);

    // The text with the desktop id added to the end of (or removed from) the value of the type in the group of a
    // mimeapps.list; every other line as it was.
    static QString withAssociation(const QString& text, const QString& group, const QString& type, const QString& id,
                                   bool add);

    // The program started by both entries, and the data folder it is to use ("" for the default one, and so is
    // the default one named: $XDG_DATA_HOME/pelvora).
    QString programPath;
    QString dataFolder;

    // The Exec value for the arguments: each quoted, with the characters the desktop entry format reserves escaped.
    static QString execLine(const QStringList& arguments);

private:
    QStringList command(const QString& program, const QString& folder) const;
    QStringList command() const { return command(programPath, dataFolder); }
    QString handoffText(const QString& program, const QString& folder) const;
    bool writeHandoff(const QString& program, const QString& folder, QString* error);
    bool writtenByUs(const QByteArray& entry) const;
    // The launcher out of every web-address value, and the program's scheme given to it, taken from it, or left.
    enum class Scheme { Claim, Drop, Keep };
    bool setAssociations(Scheme scheme, QString* error);
    QString configHome_;
    QString dataHome_;
};

} // namespace tools
