// Checks a compiled help file's structure before chmlib is given it: chmlib follows chunk links and reads lengths
// and offsets as the file states them, without a guard, so a directory chunk that names itself as the next one, an
// index chunk that points to itself or an offset past the end makes it spin for ever or read out of bounds. The
// check walks the same headers, chunk chains, index tree, entries and compression tables, each bounded, and refuses
// any file chmlib could not read to its end; its compression values are held to those chmlib's decompressor can
// take (it divides by some of them and trusts the others).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ebooks {

class ChmStructure
{
public:
    // "" when chmlib can be given the file; otherwise what is wrong with it (for a log; the user is told
    // damagedMessage()).
    static QString problem(const QString& path);

    // An entry of the directory, its name as stored.
    struct Entry
    {
        QByteArray name;
        int space = 0; // 0 stored as it is, 1 in the compressed section
        quint64 start = 0;
        quint64 length = 0;
    };
    // problem(), and when there is none, every entry of the listings the directory's chain or its index reaches, in
    // the order of their chunks: also those of a chunk the chain misses.
    static QString read(const QString& path, QList<Entry>* entries);
    // What the user is told about a help file that fails the check: "chm文件已损坏：<file>".
    static QString damagedMessage(const QString& path);
    // What the user is told when an entry of a help file that passed the check cannot be read (its compressed data
    // does not decode): the help file, then the entry.
    static QString unreadableMessage(const QString& path, const QString& entry);
    // True for a path whose name ends ".chm" (any case): the files that are checked before a viewer gets them.
    static bool isHelpFile(const QString& path);
};

} // namespace ebooks
