/*
 * Reads and writes small text files whole. Reading passes through readBytes, which applies the
 * size limit, and then through CharsetDecision; writing passes through textBytes, which picks the
 * encoding, and then an atomic write. Names that differ in letter case are gathered by spellings,
 * on which both the canonical write and the delete rely.
 */
#include "core/data/datafiles.h"

#include "core/text/charsetdecision.h"
#include "core/storage/fileroutines.h"
#include "core/text/charset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core::datafiles {

namespace {

// Every entry of the folder spelled like `name` apart from letter case.
QStringList spellings(const QString& folder, const QString& name)
{
    QStringList result;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            result << entry;
    }
    return result;
}

} // namespace

QString findFile(const QString& folder, const QString& name)
{
    return ResolveFileNameCase(folder + QLatin1Char('/') + name);
}

namespace {

QByteArray readBytes(const QString& path, bool* tooLarge)
{
    // A file of exactly 16 MiB is still read. The flag reflects size alone, so a small file that
    // fails to open gives empty bytes with *tooLarge false.
    const bool large = QFileInfo(path).size() > MaxDataFileSize;
    if (tooLarge)
        *tooLarge = large;
    QFile file(path);
    if (large || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

QString readText(const QString& path, bool* tooLarge)
{
    return CharsetDecision::readDocument(readBytes(path, tooLarge)).text;
}

QString readList(const QString& path, bool* tooLarge)
{
    return CharsetDecision::readPlainText(readBytes(path, tooLarge)).text;
}

QByteArray textBytes(const QString& text)
{
    if (charset::fitsGbk(text))
        return charset::toGbk(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeText(const QString& path, const QString& text, QString* error)
{
    return WriteFileAtomically(textBytes(text), path, error);
}

bool writeCanonical(const QString& folder, const QString& canonicalName, const QString& text)
{
    if (!writeText(folder + QLatin1Char('/') + canonicalName, text))
        return false;
    // Old spellings go after the new file is in place, so a failed write leaves them alone;
    // failing to remove one does not change the result.
    for (const QString& other : spellings(folder, canonicalName)) {
        if (other != canonicalName)
            QFile::remove(folder + QLatin1Char('/') + other);
    }
    return true;
}

bool removeAllSpellings(const QString& folder, const QString& name)
{
    bool ok = true;
    // The delete stands to the left of && so that it still runs after an earlier failure.
    for (const QString& entry : spellings(folder, name))
        ok = DeleteFileIfExists(folder + QLatin1Char('/') + entry) && ok;
    return ok;
}

} // namespace core::datafiles
