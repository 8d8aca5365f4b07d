// Checks a compiled help file's structure before chmlib is given it: chmlib follows chunk links and reads lengths
// and offsets as the file states them, without a guard, so a directory chunk that names itself as the next one, an
// index chunk that points to itself or an offset past the end makes it spin for ever or read out of bounds. The
// check walks the same headers, chunk chains, index tree, entries and compression tables, each bounded, and refuses
// any file chmlib could not read to its end.
#pragma once

#include <QString>

namespace ebooks {

class ChmStructure
{
public:
    // "" when chmlib can be given the file; otherwise what is wrong with it (for a log; the user is told
    // damagedMessage()).
    static QString problem(const QString& path);
    // What the user is told about a help file that fails the check: "chm文件已损坏：<file>".
    static QString damagedMessage(const QString& path);
    // True for a path whose name ends ".chm" (any case): the files that are checked before a viewer gets them.
    static bool isHelpFile(const QString& path);
};

} // namespace ebooks
