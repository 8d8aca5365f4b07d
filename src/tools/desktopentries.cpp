#include "tools/desktopentries.h"

#include "core/fileroutines.h"
#include "tools/desktophandlers.h"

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

QStringList folderList(const char* variable, const QString& fallback)
{
    QStringList folders;
    const QString value = qEnvironmentVariable(variable);
    for (const QString& folder : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders;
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

const QString kHandoffId = QStringLiteral("pelvora-addnew.desktop");
const QStringList kWebTypes = {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")};
// What earlier versions named their visible launcher, and the key today's carries: an entry holding either is the
// program's, not the user's.
const QString kEarlierName = QStringLiteral("Name=使用Ombrel小说下载\n");
const QString kOurKey = QStringLiteral("\nX-Pelvora-Handoff=true\n");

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
    configDirs = folderList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dataDirs = folderList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString DesktopEntries::autostartPath() const
{
    return configHome_ + QStringLiteral("/autostart/pelvora.desktop");
}

QString DesktopEntries::handoffPath() const
{
    return dataHome_ + QStringLiteral("/applications/") + kHandoffId;
}

QString DesktopEntries::mimeAppsPath() const
{
    return configHome_ + QStringLiteral("/mimeapps.list");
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
    // TryExec: once the program is removed the session starts nothing.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pelvora\nExec=") +
                         execLine(command()) + QStringLiteral("\nTryExec=") + programPath +
                         QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    return writeEntry(autostartPath(), text, error);
}

QString DesktopEntries::handoffText() const
{
    // Hidden from the applications menu, and no MimeType: the association in mimeapps.list lists it among the
    // choices for web addresses. TryExec: once the program is removed, desktops pass the entry over.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Pelvora\n"
                          "Comment=Add the novel at this address to Pelvora\n"
                          "Comment[zh_CN]=在 Pelvora 中新增此网址的小说\nIcon=org.pelvora.Pelvora\nExec=") +
           execLine(command() + QStringList{QStringLiteral("addnew"), QStringLiteral("%u")}) +
           QStringLiteral("\nTryExec=") + programPath + QStringLiteral("\nNoDisplay=true\nTerminal=false") + kOurKey;
}

bool DesktopEntries::writtenByUs(const QByteArray& entry) const
{
    const QString text = QString::fromUtf8(entry);
    return text.contains(kOurKey) || text.contains(kEarlierName);
}

bool DesktopEntries::setHandoffEntry(bool on, QString* error)
{
    if (!on) {
        const bool removed = removeEntry(handoffPath(), error);
        return setAssociations(false, error) && removed;
    }
    // An entry already there stays as the user made it, unless the program wrote it.
    QFile existing(handoffPath());
    const bool keep = existing.open(QIODevice::ReadOnly) && !writtenByUs(existing.readAll());
    existing.close();
    if (!keep && !writeEntry(handoffPath(), handoffText(), error))
        return false;
    return setAssociations(true, error);
}

bool DesktopEntries::refreshHandoffEntry(QString* error)
{
    QFile existing(handoffPath());
    if (!existing.open(QIODevice::ReadOnly))
        return true;
    const QString text = QString::fromUtf8(existing.readAll());
    existing.close();
    if (text.contains(kEarlierName))
        return setHandoffEntry(true, error);
    // Browsers come and go between starts: the launcher stays behind the ones there now.
    return !text.contains(kOurKey) || setAssociations(true, error);
}

bool DesktopEntries::setAssociations(bool on, QString* error)
{
    QFile file(mimeAppsPath());
    if (!file.exists() && !on)
        return true;
    QString text;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = mimeAppsPath() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    const DesktopHandlers desktop(configHome_, dataHome_, configDirs, dataDirs, desktops);
    QString changed = text;
    for (const QString& type : kWebTypes) {
        // Listed after every browser the desktop knows for the type, so none of them can be passed over for it;
        // with no browser it would be the first, so it is not listed.
        const QStringList browsers = on ? desktop.handlers(type, kHandoffId) : QStringList();
        changed = withAssociation(changed, QStringLiteral("Added Associations"), type, kHandoffId, !browsers.isEmpty(),
                                  browsers);
        // A default the user once set to the launcher goes with it, so no web link points at a missing entry.
        if (!on)
            changed = withAssociation(changed, QStringLiteral("Default Applications"), type, kHandoffId, false);
    }
    return changed == text || writeEntry(mimeAppsPath(), changed, error);
}

QString DesktopEntries::withAssociation(const QString& text, const QString& group, const QString& type,
                                        const QString& id, bool add, const QStringList& before)
{
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const auto listed = [&](QStringList ids) {
        ids.removeAll(id);
        for (const QString& each : before) {
            if (!ids.contains(each))
                ids << each;
        }
        return ids << id;
    };
    qsizetype groupEnd = -1; // the group's last line, where a new value goes
    bool seen = false;
    bool inGroup = false;
    bool inFirst = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            inFirst = inGroup && groupEnd < 0;
            if (inFirst)
                groupEnd = i;
            continue;
        }
        if (inFirst && !line.isEmpty())
            groupEnd = i;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals < 0 || line.left(equals).trimmed() != type)
            continue;
        QStringList ids = line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& each : ids)
            each = each.trimmed();
        seen = true;
        QStringList now = ids;
        if (add)
            now = listed(ids);
        else
            now.removeAll(id);
        if (now == ids)
            continue;
        if (now.isEmpty()) {
            lines.removeAt(i--); // only when removing: nothing is added after it
        } else {
            lines[i] = type + QLatin1Char('=') + now.join(QLatin1Char(';')) + QLatin1Char(';');
        }
    }
    if (add && !seen) {
        const QString line = type + QLatin1Char('=') + listed({}).join(QLatin1Char(';')) + QLatin1Char(';');
        if (groupEnd >= 0) {
            lines.insert(groupEnd + 1, line);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << header << line;
        }
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace tools
