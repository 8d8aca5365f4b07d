#include "update/contentsstatus.h"

#include "core/library/contentsbehind.h"
#include "core/library/contentsfailures.h"
#include "core/storage/dbaccess.h"
#include "core/programcontext.h"
#include "update/updatestate.h"

namespace update {

ContentsStatus ContentsStatus::of(core::ProgramContext& ctx, const UpdateState& state, const QString& novelId,
                                  bool pageOnDisk)
{
    ContentsStatus s;
    if (pageOnDisk) {
        s.kind = Kind::Page;
        return s;
    }
    // A run under way says more than what an earlier one left.
    if (state.RunAt >= 0) {
        const qsizetype at = state.RunNovels.indexOf(novelId, state.RunAt);
        if (at == state.RunAt) {
            s.kind = Kind::Fetching;
            s.progress = state.DownListPage > state.RunNovelFirstPage && !state.DownListHtml.isEmpty();
            return s;
        }
        if (at > state.RunAt) {
            s.kind = Kind::Waiting;
            s.ahead = int(at - state.RunAt);
            return s;
        }
    }
    s.why = core::ContentsFailures::reasonOf(ctx.DBConnection, novelId);
    if (!s.why.isEmpty()) {
        s.kind = Kind::Failed;
        return s;
    }
    // Chapters stored and no page written for them since: a run cut short, or a write that failed.
    const core::ContentsBehind::State behind =
        core::ContentsBehind::stateOf(ctx.DBConnection, ctx.contentsBehindNotes, novelId);
    if (behind.behind) {
        s.kind = Kind::NotWritten;
        s.why = behind.why;
        s.interrupted = behind.interrupted;
        return s;
    }
    // No page and nothing stored from one: the page was never fetched (a novel imported from a list, or added and
    // not updated yet). A novel with chapters had a page that is gone.
    core::Recordset rs;
    const bool chapters =
        !core::OpenRecordset(rs, QStringLiteral("select 1 from book_novelcontent where NovelID=? limit 1"),
                             ctx.DBConnection, {novelId}) ||
        !rs.atEnd();
    s.kind = chapters ? Kind::Gone : Kind::NeverFetched;
    return s;
}

bool ContentsStatus::pageBehind(core::ProgramContext& ctx, const UpdateState& state, const QString& novelId,
                                ContentsStatus& status)
{
    if (state.RunAt >= 0 && state.RunNovels.value(state.RunAt) == novelId)
        return false;
    const core::ContentsBehind::State behind =
        core::ContentsBehind::stateOf(ctx.DBConnection, ctx.contentsBehindNotes, novelId);
    status.why = behind.why;
    status.interrupted = behind.interrupted;
    return behind.behind;
}

void ContentsStatus::beginRun(UpdateState& state, const QStringList& novelIds)
{
    state.RunNovels = novelIds;
    state.RunAt = -1;
}

void ContentsStatus::reach(UpdateState& state, qsizetype at)
{
    state.RunAt = at;
    state.RunNovelFirstPage = state.DownListPage;
}

void ContentsStatus::endRun(UpdateState& state)
{
    state.RunNovels.clear();
    state.RunAt = -1;
}

} // namespace update
