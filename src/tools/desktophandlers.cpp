/*
 * Works out which desktop entries can open a type by reading the mimeapps.list files, the
 * mimeinfo.cache files and the entries themselves. The constructor fixes the search order of the
 * folders; the first query scans the applications folders into an index that later queries on the
 * same object share. A handlers query gathers candidate ids in order of preference, then passes
 * each through the installed check. Lists, caches and an entry's own keys are read from disk again
 * at each query, while the set of entries and their claimed types stays as first scanned.
 */
#include "tools/desktophandlers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

namespace tools {

namespace {

// The key=value lines of one group of a desktop entry or a mimeapps.list.
QHash<QString, QString> groupOf(const QString& path, const QString& group)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A position of 0 would mean an empty key, so such a line is skipped like a comment.
        if (inGroup && equals > 0 && !line.startsWith(QLatin1Char('#'))) {
            const QString key = line.left(equals).trimmed();
            // The first of two equal keys wins, even when its value is empty.
            if (!values.contains(key))
                values.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return values;
}

// The types an entry claims (its MimeType key), read without parsing the whole entry: a start reads every entry.
QStringList claimedTypes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    // The newline in the pattern ties the key to the start of a line; an entry that opens with it
    // has no newline before it and is tested apart.
    qsizetype at = text.startsWith("MimeType=") ? 0 : text.indexOf("\nMimeType=");
    if (at < 0)
        return {};
    at = text.indexOf('=', at) + 1;
    const qsizetype end = text.indexOf('\n', at);
    QStringList types;
    // On a last line without a newline, end is -1 and mid takes the rest of the text.
    for (const QByteArray& type : text.mid(at, end < 0 ? -1 : end - at).split(';')) {
        if (!type.trimmed().isEmpty())
            types << QString::fromUtf8(type.trimmed());
    }
    return types;
}

QStringList idsOf(const QString& value)
{
    QStringList ids;
    for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    }
    return ids;
}

// An id keeps the place where it was first added, so the order of the calls is the order of
// preference.
void addOnce(QStringList& to, const QStringList& ids)
{
    for (const QString& id : ids) {
        if (!to.contains(id))
            to << id;
    }
}

} // namespace

DesktopHandlers::DesktopHandlers(const QString& configHome, const QString& dataHome, const QStringList& configDirs,
                                 const QStringList& dataDirs, const QStringList& desktops)
{
    // The desktop reads the user's lists first, then the system's; those beside the entries last.
    listFolders_ << configHome << configDirs;
    appFolders_ << dataHome + QStringLiteral("/applications");
    for (const QString& dir : dataDirs)
        appFolders_ << dir + QStringLiteral("/applications");
    // The applications folders go in with the same spelling, because handlers finds them again by
    // comparing strings.
    listFolders_ << appFolders_;
    for (const QString& desktop : desktops)
        desktops_ << desktop.toLower();
}

QStringList DesktopHandlers::listFiles(const QString& folder) const
{
    QStringList files;
    // For the desktop name "GNOME" this gives gnome-mimeapps.list, ahead of the plain
    // mimeapps.list.
    for (const QString& desktop : desktops_)
        files << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
    files << folder + QStringLiteral("/mimeapps.list");
    return files;
}

void DesktopHandlers::index() const
{
    if (indexed_)
        return;
    indexed_ = true;
    for (const QString& folder : appFolders_) {
        QList<Entry> entries;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // An entry in a subfolder is known by its relative path with "-" for "/".
            QString id = QDir(folder).relativeFilePath(path);
            // For example, kde/viewer.desktop becomes kde-viewer.desktop.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            entries.append({id, path, claimedTypes(path)});
        }
        // Directory iteration promises no order; sorting keeps the result the same from run to
        // run.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        // A folder without entries still adds its empty list, so that entries_ and appFolders_
        // share their positions.
        entries_.append(entries);
    }
}

bool DesktopHandlers::installed(const QString& id) const
{
    index();
    for (const QList<Entry>& folder : entries_) {
        for (const Entry& entry : folder) {
            if (entry.id != id)
                continue;
            // The first folder holding the id decides, as for the desktop: a user's entry hides the system's.
            const QHash<QString, QString> values = groupOf(entry.path, QStringLiteral("Desktop Entry"));
            if (values.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                values.value(QStringLiteral("Exec")).isEmpty() ||
                values.value(QStringLiteral("Hidden")) == QLatin1String("true"))
                return false;
            const QString tryExec = values.value(QStringLiteral("TryExec"));
            if (tryExec.isEmpty())
                return true;
            if (QDir::isAbsolutePath(tryExec))
                return QFileInfo(tryExec).isExecutable();
            return !QStandardPaths::findExecutable(tryExec).isEmpty();
        }
    }
    return false;
}

QStringList DesktopHandlers::handlers(const QString& type, const QString& except) const
{
    index();
    // Defaults and removals are collected from every list first, since a removal in a late folder
    // also drops an id found in an early one.
    QStringList defaults;
    QStringList removed;
    for (const QString& folder : listFolders_) {
        for (const QString& list : listFiles(folder)) {
            addOnce(defaults, idsOf(groupOf(list, QStringLiteral("Default Applications")).value(type)));
            addOnce(removed, idsOf(groupOf(list, QStringLiteral("Removed Associations")).value(type)));
        }
    }
    QStringList order = defaults;
    for (const QString& folder : listFolders_) {
        for (const QString& list : listFiles(folder))
            addOnce(order, idsOf(groupOf(list, QStringLiteral("Added Associations")).value(type)));
        const qsizetype apps = appFolders_.indexOf(folder);
        // A configuration folder has no entries or cache of its own to add.
        if (apps < 0)
            continue;
        // The desktop takes a folder's claims from its cache; an entry newer than the cache still claims.
        addOnce(order,
                idsOf(groupOf(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache")).value(type)));
        for (const Entry& entry : entries_.at(apps)) {
            if (entry.types.contains(type))
                addOnce(order, {entry.id});
        }
    }
    QStringList result;
    for (const QString& id : order) {
        // A default outlasts a removal: an id under both headings stays, while one merely added or
        // claimed is dropped. The installed check discards ids that a list or cache still names
        // after their entry has gone.
        if (id != except && (defaults.contains(id) || !removed.contains(id)) && installed(id))
            result << id;
    }
    return result;
}

} // namespace tools
