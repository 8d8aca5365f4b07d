#include "tools/desktopentries.h"

#include "core/storage/fileroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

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

const QString kHandoffId = QStringLiteral("pelvora-addnew.desktop");
const QStringList kWebTypes = {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")};
// What earlier versions named their visible launcher, and the key today's carries: an entry holding either is the
// program's, not the user's.
const QString kEarlierName = QStringLiteral("Name=使用Ombrel小说下载\n");
const QString kOurKey = QStringLiteral("\nX-Pelvora-Handoff=true\n");
// The groups of a mimeapps.list (and of a folder's mimeinfo.cache) whose web-address values may name the launcher.
const QStringList kGroups = {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")};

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
        inner.replace(QLatin1Char('%'), QStringLiteral("%%"));
        // Quoted only where the format asks it (a reserved character): xdg-open's own reader of entries, which a
        // desktop without GLib uses, takes a quoted program for no program at all. A field code is the launcher's
        // own placeholder and stays outside quotes.
        static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
        const bool plain = !argument.isEmpty() &&
                           std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
        if (argument == QLatin1String("%u") || plain)
            quoted << (argument == QLatin1String("%u") ? argument : inner);
        else
            quoted << QLatin1Char('"') + inner + QLatin1Char('"');
    }
    // The value itself escapes backslashes once more.
    return quoted.join(QLatin1Char(' ')).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

DesktopEntries::Started DesktopEntries::startedBy(const QString& entry)
{
    QString value;
    for (const QString& line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec=")))
            value = line.mid(5).trimmed();
    // The words of the value, as the desktop entry format reads them: the value's own escapes first, then quotes and
    // the escapes inside them, and %% for a percent sign.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            unescaped += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            unescaped += QLatin1Char(' ');
        else if (next == QLatin1Char('t'))
            unescaped += QLatin1Char('\t');
        else if (next == QLatin1Char('\\'))
            unescaped += next;
        else
            unescaped += QString(c) + next;
    }
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        if (quoted && c == QLatin1Char('\\') && i + 1 < unescaped.size() &&
            QStringLiteral("\"`$\\").contains(unescaped.at(i + 1))) {
            word += unescaped.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c == QLatin1Char('%') && i + 1 < unescaped.size() && unescaped.at(i + 1) == QLatin1Char('%')) {
            word += c;
            ++i;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (inWord || !word.isEmpty())
                words << word;
            word.clear();
            inWord = false;
            continue;
        } else {
            word += c;
        }
        inWord = true;
    }
    if (inWord || !word.isEmpty())
        words << word;
    const QString home = QStringLiteral("PELVORA_HOME=");
    if (words.size() >= 3 && words.at(0) == QLatin1String("env") && words.at(1).startsWith(home))
        return {words.at(2), words.at(1).mid(home.size())};
    return {words.value(0), QString()};
}

QStringList DesktopEntries::command(const QString& program, const QString& folder) const
{
    // An entry started outside a shell must open the data folder it was written for; the default one needs no name.
    if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(dataHome_ + QStringLiteral("/pelvora")))
        return {QStringLiteral("env"), QStringLiteral("PELVORA_HOME=") + folder, program};
    return {program};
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

QString DesktopEntries::handoffText(const QString& program, const QString& folder) const
{
    // Hidden from the applications menu, and claiming the program's own scheme alone: web addresses stay the
    // browsers', whatever browsers come and go. TryExec: once the program is removed, desktops pass the entry over.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Pelvora\n"
                          "Comment=Add the novel at this address to Pelvora\n"
                          "Comment[zh_CN]=在 Pelvora 中新增此网址的小说\nIcon=org.pelvora.Pelvora\nExec=") +
           execLine(command(program, folder) + QStringList{QStringLiteral("addnew"), QStringLiteral("%u")}) +
           QStringLiteral("\nTryExec=") + program + QStringLiteral("\nMimeType=") + handoffType() +
           QStringLiteral(";\nNoDisplay=true\nTerminal=false") + kOurKey;
}

bool DesktopEntries::writtenByUs(const QByteArray& entry) const
{
    const QString text = QString::fromUtf8(entry);
    return text.contains(kOurKey) || text.contains(kEarlierName);
}

bool DesktopEntries::writeHandoff(const QString& program, const QString& folder, QString* error)
{
    // An entry already there stays as the user made it, unless the program wrote it.
    QFile existing(handoffPath());
    const bool opened = existing.open(QIODevice::ReadOnly);
    const QByteArray text = opened ? existing.readAll() : QByteArray();
    existing.close();
    const bool keep = opened && !writtenByUs(text);
    const QString wanted = handoffText(program, folder);
    if (!keep && text != wanted.toUtf8() && !writeEntry(handoffPath(), wanted, error))
        return false;
    return setAssociations(Scheme::Claim, error);
}

bool DesktopEntries::setHandoffEntry(bool on, QString* error)
{
    if (!on) {
        const bool removed = removeEntry(handoffPath(), error);
        return setAssociations(Scheme::Drop, error) && removed;
    }
    return writeHandoff(programPath, dataFolder, error);
}

bool DesktopEntries::refreshHandoffEntry(QString* error)
{
    QFile existing(handoffPath());
    const bool opened = existing.open(QIODevice::ReadOnly);
    const QByteArray text = opened ? existing.readAll() : QByteArray();
    existing.close();
    // What earlier versions listed for web addresses goes either way.
    if (!opened || !writtenByUs(text))
        return setAssociations(Scheme::Keep, error);
    // The program's launcher is brought to today's form (an earlier one claimed web addresses), for the program and
    // the data folder it names: a start of another program, or on another data folder (a trial, a second library),
    // takes no link of the user's. A program that is gone (moved or removed) would take none: this one does.
    const Started named = startedBy(QString::fromUtf8(text));
    const QFileInfo program(named.program);
    const bool there = program.isAbsolute() && program.isFile() && program.isExecutable();
    return writeHandoff(there ? named.program : programPath, named.dataFolder, error);
}

bool DesktopEntries::setAssociations(Scheme scheme, QString* error)
{
    // Web addresses never name the launcher, in the user's list or in their applications folder's cache (an earlier
    // launcher claimed them, and a cache made while it did still lists it); the program's own scheme names it while
    // the option is on (Claim), so every desktop's lookup (GLib's, xdg-mime's, KDE's) finds it without a cache.
    const auto rewrite = [error](const QString& path, bool create, const std::function<QString(QString)>& change) {
        QFile file(path);
        const bool exists = file.exists();
        if (!exists && !create)
            return true;
        if (exists && !file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        const QString text = exists ? QString::fromUtf8(file.readAll()) : QString();
        file.close();
        const QString changed = change(text);
        return changed == text || writeEntry(path, changed, error);
    };
    const auto withoutWeb = [](QString text, const QStringList& groups) {
        for (const QString& group : groups)
            for (const QString& type : kWebTypes)
                text = withAssociation(text, group, type, kHandoffId, false);
        return text;
    };
    const bool cache =
        rewrite(dataHome_ + QStringLiteral("/applications/mimeinfo.cache"), false, [&](const QString& text) {
            return withoutWeb(text, {QStringLiteral("MIME Cache")});
        });
    return rewrite(mimeAppsPath(), scheme == Scheme::Claim, [&](const QString& text) {
               QString changed = withoutWeb(text, kGroups);
               if (scheme != Scheme::Keep) {
                   for (const QString& group : kGroups)
                       changed = withAssociation(changed, group, handoffType(), kHandoffId,
                                                 scheme == Scheme::Claim && group == kGroups.first());
               }
               return changed;
           }) && cache;
}

QString DesktopEntries::withAssociation(const QString& text, const QString& group, const QString& type,
                                        const QString& id, bool add)
{
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const auto listed = [&](QStringList ids) {
        ids.removeAll(id);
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
