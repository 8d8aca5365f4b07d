/*
 * Gathers what goes wrong while one novel is updated and turns it into status text, a block of the
 * progress page and entries of the run's report. Everything is kept in UpdateState: beginNovel
 * empties the novel's lists, chapterFailed, note and picturesLost fill them, and the remaining
 * functions read them. The novel's id and name come from CurNovel, so it has to be set to the
 * right novel before a failure or note is recorded.
 */
#include "update/failurereport.h"

#include "core/programcontext.h"
#include "update/chapterfailures.h"
#include "update/progresspage.h"
#include "update/services.h"
#include "update/updatestate.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace update {

// RunFailures is left alone, as it holds the entries of earlier novels too. What fileNovel has not
// copied there before this call is lost.
void FailureReport::beginNovel(UpdateState& st)
{
    st.FailedContentNums = 0;
    st.ContentFailText.clear();
    st.ChapterFailures.clear();
    st.NovelNotes.clear();
    st.LostPictures.clear();
}

void FailureReport::chapterFailed(core::ProgramContext& ctx, UpdateState& st, MainWindowView& view, qint64 cell,
                                  const QString& url, const QString& title, const QString& why, bool countsInARow)
{
    ++st.FailedContentNums;
    // Keeps the first reason that is not empty; summary() prints it when the chapters failed for
    // no more than one distinct reason.
    if (st.ContentFailText.isEmpty())
        st.ContentFailText = why;
    st.ChapterFailures.append({title, why});
    ProgressPage::mark(st, view, cell, ProgressPage::failedCell(why));
    ChapterFailures::record(ctx.DBConnection, st.CurNovel.NovelID, url, title, why, countsInARow);
}

void FailureReport::note(UpdateState& st, MainWindowView& view, NovelFailure::Kind kind, const QString& page,
                         const QString& text)
{
    // Only the text is compared: the same words for another page or of another kind are dropped
    // too, and the status bar is not written again.
    for (const PageNote& n : std::as_const(st.NovelNotes))
        if (n.text == text)
            return; // once per novel
    st.NovelNotes.append({page, text, kind});
    view.setStatusText(1, QStringLiteral("《") + st.CurNovel.NovelName + QStringLiteral("》") + text);
}

namespace {

// "<count><what>：<reason>": each reason once, with how many failed for it, the most frequent first (ties in the order
// they came), the first three and then "等"; a reason alone stands without its count.
QString countedReasons(qint64 count, const QString& what, const QStringList& reasons, const QString& first)
{
    // A list, not a hash: it keeps the reasons in the order they came, which the stable sort below
    // needs for its ties.
    QList<std::pair<QString, int>> counted;
    for (const QString& reason : reasons) {
        auto it = std::find_if(counted.begin(), counted.end(), [&reason](const auto& r) { return r.first == reason; });
        if (it == counted.end())
            counted.append({reason, 1});
        else
            ++it->second;
    }
    // Also taken when there are no reasons at all, which is why `first` is passed in and not read
    // from the list.
    if (counted.size() <= 1)
        return QString::number(count) + what + QStringLiteral("：") + first;
    // Reasons A, B, B, C, D count as A 1, B 2, C 1, D 1 and sort to B, A, C, D: B, A and C are
    // named with their counts, D falls under the closing "等", and the leading count is still the
    // full 5.
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr qsizetype kNamed = 3;
    QStringList named;
    for (qsizetype i = 0; i < counted.size() && i < kNamed; ++i)
        named << counted[i].first + QStringLiteral("（") + QString::number(counted[i].second) + QStringLiteral("个）");
    return QString::number(count) + what + QStringLiteral("：") + named.join(QStringLiteral("；")) +
           (counted.size() > kNamed ? QStringLiteral("等") : QString());
}

} // namespace

QString FailureReport::summary(const UpdateState& st)
{
    if (st.FailedContentNums <= 0)
        return QString();
    QStringList reasons;
    for (const PageNote& f : st.ChapterFailures)
        reasons << f.text;
    return countedReasons(st.FailedContentNums, QStringLiteral("个章节下载失败"), reasons, st.ContentFailText);
}

// Leaves FailedContentNums as it is, so a chapter stored without some of its pictures does not
// count as a failed one.
void FailureReport::picturesLost(UpdateState& st, const QList<LostPicture>& lost)
{
    st.LostPictures += lost;
}

QString FailureReport::picturesSummary(const UpdateState& st)
{
    if (st.LostPictures.isEmpty())
        return QString();
    QStringList reasons;
    for (const LostPicture& p : st.LostPictures)
        reasons << p.why;
    // first() needs a list that is not empty, which the return above ensures.
    return countedReasons(st.LostPictures.size(), QStringLiteral("张图片没有下载"), reasons, reasons.first());
}

// Failures follow `done` after a comma each, the notes after a semicolon; an empty part brings no
// separator, so a novel without trouble ends with `done` unchanged.
QString FailureReport::ending(const UpdateState& st, const QString& done)
{
    QString text = done;
    for (const QString& part : {summary(st), picturesSummary(st)})
        if (!part.isEmpty())
            text += QStringLiteral("，") + part;
    const QString notes = notesText(st);
    if (!notes.isEmpty())
        text += QStringLiteral("；") + notes;
    return text;
}

QString FailureReport::lostPictureText(const LostPicture& p)
{
    return p.address + QStringLiteral("（") + p.why + QStringLiteral("）");
}

void FailureReport::fileNovel(UpdateState& st, const QString& name, const QString& page, const QString& failure)
{
    using Kind = NovelFailure::Kind;
    const QString& id = st.CurNovel.NovelID;
    if (!failure.isEmpty())
        st.RunFailures.append({id, name, page, failure, Kind::Failed});
    for (const PageNote& f : std::as_const(st.ChapterFailures))
        st.RunFailures.append({id, name, f.page, f.text, Kind::Failed});
    // Notes keep their own kind, while a failed novel and its failed chapters are both filed as
    // Failed.
    for (const PageNote& n : std::as_const(st.NovelNotes)) {
        // A contents page without chapters already says to check its markers.
        if (!failure.isEmpty() && page == n.page && n.kind == Kind::Markers)
            continue;
        st.RunFailures.append({id, name, n.page, n.text, n.kind});
    }
    for (const LostPicture& p : std::as_const(st.LostPictures))
        st.RunFailures.append({id, name, p.chapter, lostPictureText(p), Kind::Pictures});
}

QString FailureReport::notesText(const UpdateState& st)
{
    QStringList texts;
    for (const PageNote& n : st.NovelNotes)
        texts << n.text;
    return texts.join(QStringLiteral("；"));
}

void FailureReport::addToPage(UpdateState& st, MainWindowView& view)
{
    if (st.ChapterFailures.isEmpty() && st.NovelNotes.isEmpty() && st.LostPictures.isEmpty())
        return;
    // All tables go into one block inserted once; inserting each at the top by itself would turn
    // their order round.
    QString block;
    if (!st.NovelNotes.isEmpty()) {
        block += QStringLiteral("<h3>") + notesHeading() + QStringLiteral("</h3><table id=runnotes>\r\n");
        for (const PageNote& n : std::as_const(st.NovelNotes))
            block += QStringLiteral("<tr><td>") + n.page.toHtmlEscaped() + QStringLiteral("</td><td><font color=red>") +
                     n.text.toHtmlEscaped() + QStringLiteral("</font></td></tr>\r\n");
        block += QStringLiteral("</table>\r\n");
    }
    if (!st.ChapterFailures.isEmpty()) {
        block += QStringLiteral("<h3>") + chaptersHeading() + QStringLiteral("（") +
                 QString::number(st.ChapterFailures.size()) + QStringLiteral("）</h3><table id=failedchapters>\r\n");
        // Titles and reasons are plain text, so they are escaped: a "<" in a title would otherwise
        // be read as the start of a tag and upset the table.
        for (const PageNote& f : std::as_const(st.ChapterFailures))
            block += QStringLiteral("<tr><td>") + f.page.toHtmlEscaped() + QStringLiteral("</td><td>") +
                     f.text.toHtmlEscaped() + QStringLiteral("</td></tr>\r\n");
        block += QStringLiteral("</table>\r\n");
    }
    if (!st.LostPictures.isEmpty()) {
        block += QStringLiteral("<h3>") + picturesHeading() + QStringLiteral("（") +
                 QString::number(st.LostPictures.size()) + QStringLiteral("）</h3><table id=lostpictures>\r\n");
        for (const LostPicture& p : std::as_const(st.LostPictures))
            block += QStringLiteral("<tr><td>") + p.chapter.toHtmlEscaped() + QStringLiteral("</td><td>") +
                     p.address.toHtmlEscaped() + QStringLiteral("</td><td>") + p.why.toHtmlEscaped() +
                     QStringLiteral("</td></tr>\r\n");
        block += QStringLiteral("</table>\r\n");
    }
    ProgressPage::insertAtTop(st, block);
    ProgressPage::show(st, view);
}

} // namespace update
