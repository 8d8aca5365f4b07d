/*
 * Builds the program's help file from a folder of guide pages and a plain text contents list.
 * Build checks the list, copies the pages into an emptied staging folder, writes the contents,
 * index and project texts beside them, runs the compiler there and puts the result in place of the
 * output. Each step returns false with a reason at the first failure, so the output is not touched
 * before the compiler has succeeded.
 */
#include "ebooks/helpproject.h"

#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "core/settings.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/chmproject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace ebooks {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The names the shared project text gives the contents and index files.
const QString kContentsFile = QStringLiteral("temp.hhc");
const QString kIndexFile = QStringLiteral("temp.hhk");
const QString kProjectFile = QStringLiteral("Pelvora.hhp");

bool fail(QString* error, const QString& why)
{
    // Callers that want no reason pass null. The result is false in each case, so a failing step
    // can return this call directly.
    if (error)
        *error = why;
    return false;
}

QStringList guideFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString name = root.relativeFilePath(it.next());
        // Compared with the path relative to the root, so a file of the same name in a subfolder
        // is still a guide file.
        if (name != HelpProject::contentsFileName())
            files << name;
    }
    // The iterator promises no order; sorting gives the same project text for the same files.
    files.sort();
    return files;
}

bool writeGbk(const QString& text, const QString& path, QString* error)
{
    QString why;
    if (!core::WriteFileAtomically(core::charset::toGbk(text), path, &why))
        return fail(error, path + QStringLiteral(": ") + why);
    return true;
}

} // namespace

bool HelpProject::ReadContents(const QString& folder, QList<Entry>& entries, QString* error)
{
    // After a failure the list may still hold the entries read before the bad line, so it counts
    // only when the result is true.
    entries.clear();
    QFile file(folder + QLatin1Char('/') + contentsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.fileName() + QStringLiteral(": ") + file.errorString());
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Resolved through symbolic links, like the page paths it is compared with below.
    const QString root = QDir(folder).canonicalPath();
    int number = 0;
    for (QString line : lines) {
        // Blank lines and comments are counted too, so the number in a message is the line's place
        // in the file.
        ++number;
        line.remove(QLatin1Char('\r'));
        // A "#" marks a comment in the first column only; after spaces it begins a title.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = contentsFileName() + QLatin1Char(':') + QString::number(number) + QStringLiteral(": ");
        int indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        // The first bar divides the line, so a title cannot contain one. In "  Search|search.htm"
        // the indent is 2 and the bar at 8, which gives level 1 and the six characters "Search".
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0 || indent % 2 != 0)
            return fail(error, where + QStringLiteral("expected two spaces per level and \"title|page\""));
        Entry e;
        e.level = indent / 2;
        e.title = line.mid(indent, bar - indent).trimmed();
        e.page = line.mid(bar + 1).trimmed();
        // Starting from -1 forces the first entry to level 0. Later ones may go one level deeper
        // than the entry before, or back up by any number.
        const int previous = entries.isEmpty() ? -1 : entries.last().level;
        if (e.title.isEmpty() || e.level > previous + 1)
            return fail(error, where + QStringLiteral("an empty title or a level skipped"));
        const QFileInfo page(folder + QLatin1Char('/') + e.page);
        // The page must lie inside the folder after links and ".." are resolved. The "/" after the
        // root keeps a neighbour such as "guide2" from passing for "guide".
        if (e.page.isEmpty() || !page.isFile() || !page.canonicalFilePath().startsWith(root + QLatin1Char('/')))
            return fail(error, where + QStringLiteral("no such page: ") + e.page);
        entries << e;
    }
    if (entries.isEmpty())
        return fail(error, contentsFileName() + QStringLiteral(": no entries"));
    return true;
}

QString HelpProject::ContentsText(const QList<Entry>& entries)
{
    QString items;
    // Counts the lists opened here and not yet closed. Levels 0, 1, 2, 0 open one list before the
    // second entry and one before the third, then close both before the fourth.
    int level = 0;
    for (const Entry& e : entries) {
        for (; level < e.level; ++level)
            items += QStringLiteral("<UL>") + kCrLf;
        for (; level > e.level; --level)
            items += QStringLiteral("</UL>") + kCrLf;
        items += chmproject::HhcEntry(e.title, e.page, 0, QString());
    }
    // Closes what the last entry left open, so that the lists balance.
    for (; level > 0; --level)
        items += QStringLiteral("</UL>") + kCrLf;
    return chmproject::BuildHhcText().replace(QStringLiteral("[[hhcContent]]"), items);
}

QString HelpProject::IndexText(const QList<Entry>& entries)
{
    QString items;
    // The index is flat: one entry per topic in contents order, whatever its level.
    for (const Entry& e : entries)
        items += chmproject::HhkEntry(e.title, e.page, QString());
    return chmproject::BuildHhkText().replace(QStringLiteral("[[hhkContent]]"), items);
}

QString HelpProject::ProjectText(const QString& chmName, const QString& startPage, const QStringList& files)
{
    core::Settings s; // the e-book defaults: contents and index tabs, the usual buttons
    s.chmList = QStringLiteral("1");
    s.chmIndex = QStringLiteral("1");
    return chmproject::BuildHhpText(s, files)
        .replace(QStringLiteral("[[chmFileName]]"), chmName)
        .replace(QStringLiteral("[[TopicFileName]]"), startPage)
        .replace(QStringLiteral("[[Title]]"), QStringLiteral("Pelvora 帮助"));
}

bool HelpProject::Build(const QString& sourceFolder, const QString& stagingFolder, const QString& output,
                        QString* error)
{
    QList<Entry> entries;
    // Checked before staging is emptied, so a mistake in the list costs nothing already built.
    if (!ReadContents(sourceFolder, entries, error))
        return false;
    QDir staging(stagingFolder);
    // Whatever the staging folder held is deleted. The copies below need that, because QFile::copy
    // does not overwrite an existing file.
    if ((staging.exists() && !staging.removeRecursively()) || !QDir().mkpath(stagingFolder))
        return fail(error, QStringLiteral("cannot empty ") + stagingFolder);

    const QStringList files = guideFiles(sourceFolder);
    for (const QString& name : files) {
        const QString target = stagingFolder + QLatin1Char('/') + name;
        // QFile::copy makes no folders, so the page's subfolder has to exist first.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
            !QFile::copy(sourceFolder + QLatin1Char('/') + name, target))
            return fail(error, QStringLiteral("cannot copy ") + name);
    }
    const QString chmName = QFileInfo(output).fileName();
    // The three generated texts are written as GBK, while the guide pages were copied byte for
    // byte. ReadContents refuses an empty list, so there is a first entry to open with.
    if (!writeGbk(ContentsText(entries), stagingFolder + QLatin1Char('/') + kContentsFile, error) ||
        !writeGbk(IndexText(entries), stagingFolder + QLatin1Char('/') + kIndexFile, error) ||
        !writeGbk(ProjectText(chmName, entries.first().page, files), stagingFolder + QLatin1Char('/') + kProjectFile,
                  error))
        return false;

    const ChmCompiler::Result result = ChmCompiler::Run(stagingFolder, kProjectFile, chmName);
    if (!result.ok)
        return fail(error, result.message);
    QFile built(stagingFolder + QLatin1Char('/') + chmName);
    if (!built.open(QIODevice::ReadOnly))
        return fail(error, built.fileName() + QStringLiteral(": ") + built.errorString());
    QString why;
    // The finished file is read back from staging and written atomically, so a failed write does
    // not leave half a help file at the output path.
    if (!QDir().mkpath(QFileInfo(output).absolutePath()) || !core::WriteFileAtomically(built.readAll(), output, &why))
        return fail(error, output + QStringLiteral(": ") + why);
    return true;
}

} // namespace ebooks
