#include "tools/desktopentries.h"

#include "core/fileroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tools {

namespace {

QString homeFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallback;
}

bool writeEntry(const QString& path, const QString& text, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = path;
        return false;
    }
    QString why;
    if (!core::WriteFileAtomically(text.toUtf8(), path, &why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

bool removeEntry(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = path;
    return false;
}

} // namespace

DesktopEntries::DesktopEntries(const QString& configHome, const QString& dataHome)
    : configHome_(configHome.isEmpty() ? homeFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) : configHome),
      dataHome_(dataHome.isEmpty() ? homeFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")) : dataHome)
{
    programPath = QCoreApplication::applicationFilePath();
    dataFolder = qEnvironmentVariable("PELVORA_HOME");
}

QString DesktopEntries::autostartPath() const
{
    return configHome_ + QStringLiteral("/autostart/pelvora.desktop");
}

QString DesktopEntries::handoffPath() const
{
    return dataHome_ + QStringLiteral("/applications/pelvora-addnew.desktop");
}

QString DesktopEntries::execLine(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString inner;
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        // A field code is the launcher's own placeholder and stays outside quotes.
        if (argument == QLatin1String("%u"))
            quoted << argument;
        else
            quoted << QLatin1Char('"') + inner.replace(QLatin1Char('%'), QStringLiteral("%%")) + QLatin1Char('"');
    }
    // The value itself escapes backslashes once more.
    return quoted.join(QLatin1Char(' ')).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

QStringList DesktopEntries::command() const
{
    // An entry started outside a shell must open the same data folder as the program that wrote it.
    if (!dataFolder.isEmpty())
        return {QStringLiteral("env"), QStringLiteral("PELVORA_HOME=") + dataFolder, programPath};
    return {programPath};
}

bool DesktopEntries::setAutostart(bool on, QString* error)
{
    if (!on)
        return removeEntry(autostartPath(), error);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pelvora\nExec=") +
                         execLine(command()) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    return writeEntry(autostartPath(), text, error);
}

bool DesktopEntries::setHandoffEntry(bool on, QString* error)
{
    if (!on)
        return removeEntry(handoffPath(), error);
    // The launcher takes an address dropped on it or opened with it and hands it to the running program; as a
    // handler of web addresses it is offered in the browsers' and the desktop's "open with" lists.
    const QString head = QStringLiteral("[Desktop Entry]\nType=Application\nName=使用Ombrel小说下载\nExec=") +
                         execLine(command() + QStringList{QStringLiteral("addnew"), QStringLiteral("%u")});
    const QString tail = QStringLiteral("\nNoDisplay=false\nTerminal=false\n");
    const QString text = head + QStringLiteral("\nMimeType=x-scheme-handler/http;x-scheme-handler/https;") + tail;
    // An entry already there stays as the user made it, unless it is the one earlier versions wrote without the
    // web-address types: that one is brought up to date.
    QFile existing(handoffPath());
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() != (head + tail).toUtf8())
        return true;
    existing.close();
    return writeEntry(handoffPath(), text, error);
}

} // namespace tools
