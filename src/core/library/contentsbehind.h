// Which novels' contents pages (List.htm) are behind their chapter rows, kept with the novel in the database: a command
// that adds chapter rows marks the novel in the same transaction, and a contents page written from the rows clears the
// mark it read before them. A mark that outlives the process names a novel whose contents page a kill, a signal or a
// failed write left behind (or never wrote): the next start writes it, and until then the pane says that the page was
// not written (and why, when its write failed), never that it was deleted. A library from before this record has no
// table; reading it makes none.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

class ContentsBehindNotes;
class Database;

class ContentsBehind
{
public:
    // The novel's contents page is behind its rows from now on; inside the caller's transaction when it has one, so
    // the mark and the rows are kept together. False when it could not be kept (the rows' commit must then not
    // come either).
    static bool mark(Database& db, const QString& novelId);
    // The mark as it stands before a contents page is made from the rows: 0 when there is none.
    static qint64 generation(Database& db, const QString& novelId);
    // A contents page made from the rows read after generation() was written: the mark goes unless a later one
    // replaced it meanwhile.
    static void caughtUp(Database& db, const QString& novelId, qint64 generation);
    // The contents page could not be written: why, kept with the mark for the pane.
    static void writeFailed(Database& db, const QString& novelId, const QString& why);
    // Whether the novel's contents page is behind its rows, and why its last write failed ("" when none did).
    static bool isBehind(Database& db, const QString& novelId, QString* why = nullptr);
    // The same with what this run of the program knows beside the library (a write whose outcome a full disk kept
    // the library from storing): a page written since the mark is not behind; why this run's last write failed
    // comes first; `interrupted` says that no write is known to have failed and the mark is one an earlier run left
    // that was cut short (killed) before it wrote the page.
    struct State
    {
        bool behind = false;
        QString why;
        bool interrupted = false;
    };
    static State stateOf(Database& db, const ContentsBehindNotes& notes, const QString& novelId);
    // The marks there are now, as the window opens: those an earlier run left.
    static void takeStartMarks(Database& db, ContentsBehindNotes& notes);
    // The novels marked, sorted.
    static QStringList novels(Database& db);
    // The novel is gone.
    static void forget(Database& db, const QString& novelId);
    static bool hasTable(Database& db);
};

} // namespace core
