// What a compiled help file gives the import, read straight from the archive: the contents, the chapters with their
// titles, orders and volumes, each chapter file's bytes ready to store, and the other files of the page folder. A
// function of its inputs that touches neither the database nor the disk beyond the help file, so it runs on a
// worker thread while the window keeps turning; the window thread then only stores rows and hands out file names.
#pragma once

#include "ebooks/chmreader.h"

#include <QByteArray>
#include <QHash>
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

    // An address a page links to (as written there) that leads to a chapter's page (its index in `chapters`), with
    // what follows the path (a fragment): once the chapter's id is known it leads to its file.
    struct Link
    {
        QString address;
        int chapter = -1;
        QString rest;
    };

    // A file of the page folder, by its path inside that folder (a file the pages show from outside it: by its path
    // in the help file).
    struct File
    {
        QString name;
        QByteArray bytes;
        QList<Link> chapterLinks; // a kept page's links to chapters (written once their ids are known)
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
        QList<Link> chapterLinks; // its links to chapters (itself too), written once their ids are known
    };

    QString error; // why the help file cannot be imported; nothing else is set then
    bool programMade = false;
    qsizetype total = 0;     // links of the contents page, or entries of the contents file
    QString listText;        // the e-book's own contents page ("" for other help files)
    QList<File> files;       // the files the stored pages show (pictures, styles), stored unchanged beside them
    QList<Chapter> chapters; // in the order they are stored
    QStringList missing;     // titles of chapters the contents name whose pages the help file lacks
    QStringList refused;     // entries left out for their names (ChmReader::SafeEntryPath), as the file names them
    QList<ChmReader::Unwritten> unwritten; // entries left out where another took their place (a file and a folder)
    // A collection e-book this program made: one source per novel of its contents tree, in its order, each named
    // there (`name`); the fields above are then not used.
    std::vector<ChmImportSource> books;
    QString name;
    // The help file's data in one piece: the bytes of the files and pages above refer into it, so they live no longer.
    QByteArray data;

    static ChmImportSource Read(const Input& input);
    // An imported UTF-16 page as it is stored in GBK: normalised for GBK, its declaration no longer saying UTF-16.
    static QString AnsiPage(const QString& page, const QString& charsetSetting);
    // A stored page's links to chapters made to lead to their files ("<id>.htm"): `ids` are the ids of the chapters
    // stored, by index; a link to a chapter not stored stays as it is (its page keeps its name).
    static QByteArray WithChapterLinks(const QByteArray& page, const QList<Link>& links, const QList<qint64>& ids);
    // The page with each address its tags show or link to (and url() and @import in its style text) whose whole
    // value, as written, is a key of `to` given that key's value; what only looks like one stays.
    static QString RewriteAddresses(const QString& page, const QHash<QString, QString>& to);
};

} // namespace ebooks
