// What a run says about the failures of the novel it updates, on both download paths: each failed chapter with its
// own reason (its progress cell, the novel's list, the record of failures), the notes said once per novel (a marker
// that matched nothing, links no longer queued), and the summary that ends the novel's status.
#pragma once

#include "update/updatestate.h"

#include <QString>

namespace core {
class ProgramContext;
}

namespace update {

class MainWindowView;

class FailureReport
{
public:
    // A new novel's run: no failure or note of the one before carries over.
    static void beginNovel(UpdateState& st);
    // The chapter at progress cell `cell` failed: counted for the novel, its cell says why, and the record of
    // failures keeps the reason (`countsInARow`: the attempt counts towards leaving the link out).
    static void chapterFailed(core::ProgramContext& ctx, UpdateState& st, MainWindowView& view, qint64 cell,
                              const QString& url, const QString& title, const QString& why,
                              bool countsInARow = true);
    // Says `text` about the novel's run once: on the status bar now, and on the progress page at the end, where the
    // run's report files it by its kind.
    static void note(UpdateState& st, MainWindowView& view, NovelFailure::Kind kind, const QString& page,
                     const QString& text);
    // Pictures of a stored chapter that did not come: the novel's run names each with why.
    static void picturesLost(UpdateState& st, const QList<LostPicture>& lost);
    // "N个章节下载失败：<the reason>", with several reasons each with its count, the most frequent first (the first
    // three, then "等"); "" when no chapter failed.
    static QString summary(const UpdateState& st);
    // "N张图片没有下载：<the reason>", counted as summary() counts; "" when every picture came.
    static QString picturesSummary(const UpdateState& st);
    // The end of a novel's status: `done`, then what failed and the notes.
    static QString ending(const UpdateState& st, const QString& done);
    // How the run's report names a picture that did not come: its address and why.
    static QString lostPictureText(const LostPicture& p);
    // Adds the current novel's failures and notes to the run's report, `name` being the novel's name as the run
    // leaves it; `failure` (on `page`) is why the novel as a whole was not updated, "" when it was.
    static void fileNovel(UpdateState& st, const QString& name, const QString& page, const QString& failure);
    // The notes, joined for a status text ("" when none).
    static QString notesText(const UpdateState& st);
    // The novel's failed chapters and notes at the top of the progress page, shown when the pane shows it.
    static void addToPage(UpdateState& st, MainWindowView& view);

    // The notes of markers that matched nothing.
    static QString listEndMissed() { return QStringLiteral("目录结束标志没有找到"); }
    static QString listStartMissed() { return QStringLiteral("目录开始标志没有找到"); }
    static QString contentMarkersMissed() { return QStringLiteral("正文标志没有找到，已保存整个网页"); }

    // Progress-page headings.
    static QString chaptersHeading() { return QStringLiteral("下载失败的章节"); }
    static QString picturesHeading() { return QStringLiteral("没有下载的图片"); }
    static QString notesHeading() { return QStringLiteral("请注意"); }
};

} // namespace update
