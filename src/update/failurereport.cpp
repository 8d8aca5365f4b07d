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

void FailureReport::beginNovel(UpdateState& st)
{
    st.FailedContentNums = 0;
    st.ContentFailText.clear();
    st.ChapterFailures.clear();
    st.NovelNotes.clear();
}

void FailureReport::chapterFailed(core::ProgramContext& ctx, UpdateState& st, MainWindowView& view, qint64 cell,
                                  const QString& url, const QString& title, const QString& why, bool countsInARow)
{
    ++st.FailedContentNums;
    if (st.ContentFailText.isEmpty())
        st.ContentFailText = why;
    st.ChapterFailures.append({title, why});
    ProgressPage::mark(st, view, cell, ProgressPage::failedCell(why));
    ChapterFailures::record(ctx.DBConnection, st.CurNovel.NovelID, url, title, why, countsInARow);
}

void FailureReport::note(UpdateState& st, MainWindowView& view, const QString& page, const QString& text)
{
    for (const PageNote& n : std::as_const(st.NovelNotes))
        if (n.text == text)
            return; // once per novel
    st.NovelNotes.append({page, text});
    view.setStatusText(1, QStringLiteral("<<") + st.CurNovel.NovelName + QStringLiteral(">>") + text);
}

QString FailureReport::summary(const UpdateState& st)
{
    if (st.FailedContentNums <= 0)
        return QString();
    // Each reason once, with how many chapters failed for it, the most frequent first (ties in the order they came).
    QList<std::pair<QString, int>> reasons;
    for (const PageNote& f : st.ChapterFailures) {
        auto it = std::find_if(reasons.begin(), reasons.end(), [&f](const auto& r) { return r.first == f.text; });
        if (it == reasons.end())
            reasons.append({f.text, 1});
        else
            ++it->second;
    }
    if (reasons.size() <= 1)
        return QString::number(st.FailedContentNums) + QStringLiteral("个章节下载失败：") + st.ContentFailText;
    std::stable_sort(reasons.begin(), reasons.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr qsizetype kNamed = 3;
    QStringList named;
    for (qsizetype i = 0; i < reasons.size() && i < kNamed; ++i)
        named << reasons[i].first + QStringLiteral("（") + QString::number(reasons[i].second) + QStringLiteral("个）");
    return QString::number(st.FailedContentNums) + QStringLiteral("个章节下载失败：") +
           named.join(QStringLiteral("；")) + (reasons.size() > kNamed ? QStringLiteral("等") : QString());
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
    if (st.ChapterFailures.isEmpty() && st.NovelNotes.isEmpty())
        return;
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
        for (const PageNote& f : std::as_const(st.ChapterFailures))
            block += QStringLiteral("<tr><td>") + f.page.toHtmlEscaped() + QStringLiteral("</td><td>") +
                     f.text.toHtmlEscaped() + QStringLiteral("</td></tr>\r\n");
        block += QStringLiteral("</table>\r\n");
    }
    ProgressPage::insertAtTop(st, block);
    ProgressPage::show(st, view);
}

} // namespace update
