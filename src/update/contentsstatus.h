// What a novel's contents page is at this moment, decided in one place for everything that shows it: the page on
// disk, a page never fetched, one waiting for a run to reach its novel, one the run fetches now, one that did not
// come (and why, kept in the database), one never written for the chapters stored (a run cut short, a failed write:
// the record of contents pages behind their rows), or one that was there and is gone.
#pragma once

#include <QString>

namespace core {
class ProgramContext;
}

namespace update {

struct UpdateState;

struct ContentsStatus
{
    enum class Kind { Page, NeverFetched, Waiting, Fetching, Failed, NotWritten, Gone };
    Kind kind = Kind::Gone;
    QString why;    // Failed: why the last fetch failed; NotWritten: why the last write failed ("" when none did)
    bool interrupted = false; // NotWritten: no write failed, and an earlier run left the page behind (a kill)
    int ahead = 0;  // Waiting: novels the run takes before it
    bool progress = false; // Fetching: the run's progress page is already this novel's

    // `pageOnDisk`: the novel's List.htm (in any spelling) holds a page; an empty one is the mark of a novel added
    // and not yet fetched.
    static ContentsStatus of(core::ProgramContext& ctx, const UpdateState& state, const QString& novelId,
                             bool pageOnDisk);
    // Whether the contents page on disk is behind the novel's chapters (a write that failed, a run cut short), with
    // why in `why` and `interrupted`; never while a run works on the novel, which writes the page as it goes.
    static bool pageBehind(core::ProgramContext& ctx, const UpdateState& state, const QString& novelId,
                           ContentsStatus& status);
    // A run over these novels (in its order) begins, reaches the novel at `at`, or ends.
    static void beginRun(UpdateState& state, const QStringList& novelIds);
    static void reach(UpdateState& state, qsizetype at);
    static void endRun(UpdateState& state);
};

} // namespace update
