// The program's own help file, built from the guide's pages in the source tree: the contents list (contents.txt,
// "title|page" with two spaces of indentation per level) becomes the help compiler's contents and index, the pages
// and their style sheet are listed as the book's files, and the compiler makes Pelvora.chm from them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ebooks {

class HelpProject
{
public:
    struct Entry
    {
        int level = 0;
        QString title;
        QString page; // relative to the guide's folder, "/" separated
    };

    // Reads the contents list. False (reason in *error) for a line without "|", an indentation that skips a level,
    // or a page that is not a file inside the folder.
    static bool ReadContents(const QString& folder, QList<Entry>& entries, QString* error);

    // The contents (.hhc) and index (.hhk) texts of the entries, and the project (.hhp) for the files.
    static QString ContentsText(const QList<Entry>& entries);
    static QString IndexText(const QList<Entry>& entries);
    static QString ProjectText(const QString& chmName, const QString& startPage, const QStringList& files);

    // Copies the guide into an emptied staging folder with the project files written in GBK, compiles it there and
    // copies the result to output. False (reason in *error) when a step fails; output is then left as it was.
    static bool Build(const QString& sourceFolder, const QString& stagingFolder, const QString& output,
                      QString* error);

    static QString contentsFileName() { return QStringLiteral("contents.txt"); }
};

} // namespace ebooks
