// The update runs a user starts: the selected novel, all unfinished novels (also from the auto-update timer, with the
// optional one-shot power-off afterwards), the unfinished novels of a category and a list of novels in any mode,
// and Stop. Each run holds the busy flag from its start to its end, so no second run can start meanwhile, and
// always restores the toolbar, the tree images and the flags when it ends.
#pragma once

#include "update/novelupdater.h"
#include "update/runservices.h"
#include "update/updatestate.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace update {

class PowerOff;

class UpdateRunner
{
public:
    UpdateRunner(RunServices& s, PowerOff& powerOff);

    // The menu state of the update-all command (the timer starts a run only while it is enabled); default: enabled.
    std::function<bool()> allReNewEnabled;

    static QString busyText() { return QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"); }
    static QString selectNovelText() { return QStringLiteral("请在左边的导航栏中选择具体的小说名再进行更新"); }
    // A contents page whose markers cut out no chapter link.
    static QString noChaptersFailure() { return QStringLiteral("目录页中没有找到章节，请检查目录的开始和结束标记"); }
    // A feed without an item that could be read: list markers mean nothing to it.
    static QString noFeedItemsFailure() { return QStringLiteral("订阅内容中没有找到章节"); }
    // The end of a many-novel run that was stopped: what it stored, and the chapters and novels it left.
    static QString stoppedText(qint64 stored, qint64 chaptersLeft, qint64 novelsLeft);
    // The status's words for a many-novel run's report: how many novels failed, and each other kind it holds.
    static QString reportSummary(const QList<NovelFailure>& report);

    // The selected novel in any mode (0 full, 1 volume names, 2 author and cover, 3 list only).
    void UpdateSelectedNovel(int mode);
    // What the last UpdateSelectedNovel got from the engine; false when it never reached the engine.
    bool lastReachedEngine() const { return reachedEngine_; }
    UpdateResult lastResult() const { return lastResult_; }

    void mnuReNew_Click() { UpdateSelectedNovel(0); }
    void mnuStop_Click();
    void mnuAllReNew_Click();
    void mnuReNewLB_Click();
    void UpdateNovelList(const QStringList& NovelIDs, int mode);

    // One tick of the window's 60-second auto-update timer: counts minutes and starts the update of all novels when
    // IntervalTime is reached. Ticks that come while that run lasts are not counted.
    void tmrAutoRenew_Timer();

    // True (with the refusal message) when a run is busy.
    bool refuseWhileBusy(const QString& text = busyText());

private:
    void status(const QString& text);
    void startMany();
    void perNovelLoop(const QStringList& ids, int mode, bool listRun);
    void closeMany();
    // After a full update that stored new chapters, the page written at the end of their download is continued
    // only by what came after it (usually nothing), not written again.
    void writeListPage(const QString& novelId, bool afterNewChapters = false);
    void ensureNovelFolder(const QString& novelId);
    // The progress page of the current novel whose contents page did not come, with why (withReport: under the
    // report of it, as a run of this novel alone ends); kept as the novel's own page until its contents page comes.
    void showContentsFailure(const QString& why, bool withReport);

    RunServices& s_;
    PowerOff& powerOff_;
    bool reachedEngine_ = false;
    bool autoRunning_ = false;
    UpdateResult lastResult_ = UpdateResult::Failed;
    QStringList novelsLeft_; // novels a stopped many-novel run did not update
    // What each novel of a many-novel run brought and left: a novel deleted after its turn drops out of the run's
    // counts and report, which name only novels that exist.
    struct NovelTally
    {
        qint64 stored = 0;
        qint64 left = 0;
    };
    QHash<QString, NovelTally> tallies_;
    // Takes the novels deleted during the run out of its counts and its report.
    void forgetDeletedNovels();
};

} // namespace update
