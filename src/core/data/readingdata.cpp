/*
 * Fills the page styles, display schemes and music list in RecordArrays from the program folder,
 * and writes the schemes back. A loader that finds nothing sets its Empty flag and leaves the
 * array as it was, so the flag, not the array's size, tells whether the load found something.
 */
#include "core/data/readingdata.h"

#include "core/data/datafiles.h"
#include "core/data/datatablexml.h"
#include "core/data/messagexml.h"

#include <QDir>
#include <QFile>

namespace core {

namespace {
const QString ShowTypeFileName = QStringLiteral("showtype.xml");
}

void LoadUserModels(RecordArrays& arrays, const QString& programFolder)
{
    const QStringList folders =
        QDir(programFolder + QStringLiteral("/usermodel")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (folders.isEmpty()) {
        arrays.BookModelsEmpty = true;
        return;
    }
    arrays.BookModelsEmpty = false;
    arrays.BookModels.clear();
    for (const QString& name : folders) {
        BookModelRecord m;
        m.Name = name;
        arrays.BookModels << m;
    }
}

bool LoadShowTypes(RecordArrays& arrays, const QString& programFolder)
{
    const QString text = datafiles::readText(datafiles::findFile(programFolder, ShowTypeFileName));
    MessageTable table;
    if (text.isEmpty() || !ParseMessageXml(text, QStringLiteral("ShowType"), table)) {
        arrays.ShowTypesEmpty = true;
        return false;
    }
    arrays.ShowTypesEmpty = false;
    arrays.ShowTypes.resize(table.records());
    for (int r = 0; r < table.records(); ++r) {
        // Fields are matched by position, not by name; a column the file lacks reads as empty
        // text.
        for (int pos = 0; pos < ShowTypeRecord::FieldCount; ++pos)
            arrays.ShowTypes[r].field(pos) = table.text(r, pos);
    }
    return true;
}

bool SaveShowTypes(const RecordArrays& arrays, const QString& programFolder)
{
    // Without schemes no empty document is written: the file is removed, and once that succeeds
    // the next load finds none and sets ShowTypesEmpty.
    if (arrays.ShowTypes.isEmpty())
        return datafiles::removeAllSpellings(programFolder, ShowTypeFileName);
    return datafiles::writeCanonical(programFolder, ShowTypeFileName, GetShowTypeDataTableXML(arrays.ShowTypes));
}

void LoadMusicList(RecordArrays& arrays, const QString& programFolder)
{
    const QString text = datafiles::readList(programFolder + QStringLiteral("/musiclist.dat"));
    QStringList paths;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        bool blank = true;
        // Just spaces make a line blank; a tab counts as content, and a line that is kept retains
        // its leading and trailing spaces.
        for (QChar c : line)
            blank = blank && c == QLatin1Char(' ');
        if (!blank)
            paths << line;
    }
    // A file of blank lines holds no track: the player must not look for one.
    if (paths.isEmpty()) {
        arrays.MusicListEmpty = true;
        return;
    }
    arrays.MusicListEmpty = false;
    arrays.MusicList = paths;
}

} // namespace core
