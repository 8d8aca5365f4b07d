// A compiled help file opened for reading in the program's own help window: its contents tree (from the .hhc), its
// pages decoded by the charset they declare, and the pictures and style sheets they use. Also where the program's
// help file lies and whether the user prefers the desktop's viewer for it.
#pragma once

#include "ebooks/chmreader.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace ebooks {

class HelpBook
{
public:
    struct Topic
    {
        int level = 0; // 0 for the top of the tree
        QString title;
        QString page; // entry name without the leading "/" and without "#fragment"; "" for a heading only
        QString fragment;
        int object = 0; // which object of the contents file it is, from 1, every object counted
    };

    // False (reason in error()) when the file is missing or not a help file.
    bool open(const QString& path);
    QString error() const { return reader_.error(); }
    bool damaged() const { return reader_.damaged(); }

    QList<Topic> contents() const { return contents_; }
    // The first page of the contents, else "index.htm" when the file holds it, else its first page.
    QString startPage() const;
    bool hasPage(const QString& page) const;
    // The page's text decoded by its byte-order mark, its declared charset, UTF-8 when that is valid, else GBK.
    // "" when there is no such entry.
    QString pageText(const QString& page) const;
    // A picture, style sheet or other entry as stored; empty when missing.
    QByteArray resource(const QString& page) const;
    // For a page the file holds whose stored data does not decode: the words naming the help file and the page.
    // "" when the page reads, or the file has no such page.
    QString unreadable(const QString& page) const;
    // The same words for the contents (.hhc) when it does not decode; the book then opens without them.
    QString contentsProblem() const { return contentsProblem_; }

    // Parses a sitemap contents text (.hhc): nested lists of entries with their "Name" and "Local" values. Local
    // values lose a leading "/", an "ms-its:…::" or "mk:@MSITStore:…::" prefix and turn "\" into "/".
    static QList<Topic> ParseContents(const QString& hhc);

    // The help file: the shipped one (shareFolder()/HelpFile), else one placed in the data folder.
    static QString FilePath(const core::ProgramContext& ctx);
    // [Main] HelpInDesktopViewer=1: the user opens help with the desktop's viewer instead of the program's window.
    static bool PrefersDesktopViewer(const core::ProgramContext& ctx);
    static bool SetPrefersDesktopViewer(const core::ProgramContext& ctx, bool on);

private:
    QString entryName(const QString& page) const;

    ChmReader reader_;
    QList<Topic> contents_;
    QString contentsProblem_;
};

} // namespace ebooks
