// What a compiled help file gives the import, read straight from the archive: the contents, the chapters with their
// titles, orders and volumes, each chapter file's bytes ready to store, and the other files of the page folder. A
// function of its inputs that touches neither the database nor the disk beyond the help file, so it runs on a
// worker thread while the window keeps turning; the window thread then only stores rows and hands out file names.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace ebooks {

struct ChmImportSource
{
    struct Input
    {
        QString chmPath;
        QString chapterTemplate; // the active chapter template
        QString charsetSetting;  // the `charset` setting
    };

    // A file of the page folder, by its path inside that folder.
    struct File
    {
        QString name;
        QByteArray bytes;
    };

    struct Chapter
    {
        QString title;
        QString volume; // program-made e-books only
        QString address;
        int order = 0;
        File page;         // the page as the help file holds it
        QByteArray stored; // the chapter file: the body in the chapter template, or the page itself
        qint64 length = 0; // the characters of its text (NovelImporter::PageTextLength), its WordNums
    };

    QString error; // why the help file cannot be imported; nothing else is set then
    bool programMade = false;
    qsizetype total = 0;     // links of the contents page, or entries of the contents file
    QString listText;        // the e-book's own contents page ("" for other help files)
    QList<File> files;       // the files the stored pages show (pictures, styles), stored unchanged beside them
    QList<Chapter> chapters; // in the order they are stored
    QStringList missing;     // titles of chapters the contents name whose pages the help file lacks
    QStringList refused;     // entries left out for their names (ChmReader::SafeEntryPath), as the file names them
    // A collection e-book this program made: one source per novel of its contents tree, in its order, each named
    // there (`name`); the fields above are then not used.
    std::vector<ChmImportSource> books;
    QString name;
    // The help file's data in one piece: the bytes of the files and pages above refer into it, so they live no longer.
    QByteArray data;

    static ChmImportSource Read(const Input& input);
    // An imported UTF-16 page as it is stored in GBK: normalised for GBK, its declaration no longer saying UTF-16.
    static QString AnsiPage(const QString& page, const QString& charsetSetting);
};

} // namespace ebooks
