// What this run of the program knows of the contents pages behind their chapter rows beyond what the library keeps
// (core::ContentsBehind): a full disk refuses the update that keeps why a page was not written, and the delete that
// says it was written at last, as it refused the page itself. So every write's outcome is also kept here, and the
// marks there were as the window opened say which marks an earlier run left (a kill, a signal) and which this run
// made. Held by the program context for as long as the program runs; any thread may use it.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

namespace core {

class ContentsBehindNotes
{
public:
    struct Note
    {
        qint64 written = 0;  // the generation of the mark a page written in this run caught up with (0: none)
        QString failure;     // why this run's last write of the page failed ("" when none did, or one took since)
        qint64 atStart = -1; // the generation of the mark there was as the window opened (0: none; -1: not known)
        bool earlierRunEndedCleanly = false; // the run before this one closed the library as the program does
    };

    // How the run before this one ended, as the library's files say when the program starts: closed as the program
    // closes it, or cut short (a kill, a crash, a power loss). Not told: not known.
    void earlierRunEnded(bool cleanly);

    // The marks there are as the window opens (novel → generation).
    void takeStartMarks(const QHash<QString, qint64>& marks);
    // A page made from the rows read after the mark of `generation` was written.
    void written(const QString& novelId, qint64 generation);
    // A write of the page failed.
    void failed(const QString& novelId, const QString& why);
    Note of(const QString& novelId) const;

private:
    mutable QMutex mutex_;
    QHash<QString, Note> notes_;
    bool startTaken_ = false;
    bool earlierClean_ = false;
};

} // namespace core
