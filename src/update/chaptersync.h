// Synchronising a novel's stored chapters with its contents page as it is now: chapters gone from the page (or
// renamed there) are deleted, the rest take the page's order, and chapters new on the page are added and
// downloaded.
#pragma once

#include "update/runservices.h"

#include <QStringList>

#include <functional>

namespace update {

class UpdateRunner;

class ChapterSync
{
public:
    ChapterSync(RunServices& s, UpdateRunner& runner);

    // Deletes the chapters selected in the list after the user's confirmation, without skip-list entries (they
    // may still be online under a changed title). Default: the editor's deletion.
    std::function<void()> deleteSelected;

    static QString confirmText()
    {
        return QStringLiteral(
            "同步处理如下：1、删除该书在网上已删除的章节 2、按目录页重新排序 3、重新下载更改标题的章节 "
            "4、增加新章节；您是否确定？");
    }
    static QString abortText() { return QStringLiteral("因为同步过程中选择了其他小说，同步操作自动中止。"); }

    void mnuEqual_Click();
    // linked: for each link, the stored address it names when that differs in form (a contents page that moved);
    // such rows take the link's address.
    void SyncChapterOrder(const QStringList& linked = {});

private:
    bool stillSelected() const;

    RunServices& s_;
    UpdateRunner& runner_;
};

} // namespace update
