/*
 * Keeps one note per novel under a single mutex: write outcomes and start marks update it, and
 * of() returns a copy with the run-wide facts filled in.
 */
#include "core/storage/contentsbehindnotes.h"

#include <QMutexLocker>

namespace core {

void ContentsBehindNotes::takeStartMarks(const QHash<QString, qint64>& marks)
{
    QMutexLocker lock(&mutex_);
    startTaken_ = true;
    // Notes made before the marks arrived still hold -1; those without a mark must read 0.
    for (Note& note : notes_)
        note.atStart = 0;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        notes_[it.key()].atStart = it.value();
}

void ContentsBehindNotes::written(const QString& novelId, qint64 generation)
{
    QMutexLocker lock(&mutex_);
    Note& note = notes_[novelId];
    // A late report of generation 3 after 5 leaves 5.
    note.written = qMax(note.written, generation);
    note.failure.clear();
    if (startTaken_ && note.atStart < 0)
        note.atStart = 0;
}

void ContentsBehindNotes::failed(const QString& novelId, const QString& why)
{
    QMutexLocker lock(&mutex_);
    Note& note = notes_[novelId];
    note.failure = why;
    if (startTaken_ && note.atStart < 0)
        note.atStart = 0;
}

void ContentsBehindNotes::earlierRunEnded(bool cleanly)
{
    QMutexLocker lock(&mutex_);
    earlierClean_ = cleanly;
}

ContentsBehindNotes::Note ContentsBehindNotes::of(const QString& novelId) const
{
    QMutexLocker lock(&mutex_);
    Note note = notes_.value(novelId);
    // A novel without a note gets a default one, not stored; its -1 becomes 0 once marks are
    // known.
    if (startTaken_ && note.atStart < 0)
        note.atStart = 0;
    note.earlierRunEndedCleanly = earlierClean_;
    return note;
}

} // namespace core
