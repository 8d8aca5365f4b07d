// Recording stand-ins for the main window, its chapter list (filled from the database), the power-off and the
// chapter-list editor, shared by the run tests and the benchmarks.
#pragma once

#include "chapters/chapterdeleter.h"
#include "core/storage/recordset.h"
#include "core/programcontext.h"
#include "update/chapterlistpane.h"
#include "update/poweroff.h"
#include "update/services.h"

#include <QMap>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace runstest {

// Keeps in memory what the update code does to its window, chapter list, power switch and editor,
// so that tests can read it from public members. The list takes its rows from the database for the
// novel named by the view's selectedKey, so that key must be set before a reload. The editor hands
// its work to a chapter deleter or to a function supplied by the test. List and editor own neither
// the context, the view nor the deleter, which must outlive their use.
class RecordingView : public update::MainWindowView
{
public:
    void setStatusText(int panel, const QString& text) override
    {
        // Only panel 1 has a history; for the other panels just the latest text is kept. The
        // callback comes last, so it already sees the new text in both records.
        if (panel == 1)
            statuses << text;
        panels[panel] = text;
        if (onStatus)
            onStatus(panel, text);
    }
    QString statusText(int panel) const override { return panels.value(panel); }
    QString selectedNodeKey() const override { return selectedKey; }
    void markBusyNovel(const QString&) override {}
    void SetChangeTreeViewText(const QString& novelId) override { refreshedNodes << novelId; }
    void ResetTreeIcons() override {}
    void RefreshSelectedNode() override {}
    void setChapterVolume(const QString& address, const QString& volume) override { volumes.insert(address, volume); }
    void showRunning(bool r) override { running = r; }
    void EnableButton() override { ++enableCalls; }
    void ShowHtml(const QString& html) override
    {
        shown = html;
        ++shows;
    }
    bool isShowingPage(const QString& title) const override
    {
        // An empty title asks whether nothing has been shown yet; otherwise the complete title
        // element must occur in the last page.
        return title.isEmpty() ? shown.isEmpty() : shown.contains(QStringLiteral("<title>") + title + "</title>");
    }
    void setElementInnerHtml(const QString& id, const QString& html) override { cells[id] = html; }
    // Does nothing: a test's onYield is reached through the context's yieldHook, not through the
    // view.
    void yieldEvents() override {}

    std::function<void(int, const QString&)> onStatus;
    QStringList statuses;
    QMap<int, QString> panels;
    QString selectedKey;
    QStringList refreshedNodes;
    QMap<QString, QString> cells;
    QMap<QString, QString> volumes; // the volume names the list was given, by chapter address
    QString shown;
    int shows = 0;
    bool running = false;
    int enableCalls = 0;
};

// The chapter list of the selected novel, filled from the database like the window's.
class DbList : public update::ChapterListPane
{
public:
    // The selection is part of the row, so rebuilding the rows loses it unless it is restored by
    // id.
    struct Row
    {
        update::ChapterRow data;
        bool selected = false;
    };
    DbList(core::ProgramContext& ctx, RecordingView& view)
        : ctx_([&ctx]() -> core::ProgramContext& { return ctx; }), view_(view)
    {}
    // The context a fixture makes in its SetUp, after the list.
    DbList(const std::unique_ptr<core::ProgramContext>& ctx, RecordingView& view)
        : ctx_([&ctx]() -> core::ProgramContext& { return *ctx; }), view_(view)
    {}
    int rowCount() const override { return int(rows.size()); }
    // The row methods index straight into rows, so r must lie between 0 and rowCount() - 1.
    qint64 rowChapterId(int r) const override { return rows[r].data.id; }
    QString rowTitle(int r) const override { return rows[r].data.title; }
    QString rowAddress(int r) const override { return rows[r].data.address; }
    bool isRowSelected(int r) const override { return rows[r].selected; }
    void setRowSelected(int r, bool s) override { rows[r].selected = s; }
    void scrollToRow(int) override {}
    void insertChapterRow(int r, const update::ChapterRow& d) override { rows.insert(r, Row{d, false}); }
    void removeRow(int r) override { rows.removeAt(r); }
    void setRowLength(int r, qint64 length) override { rows[r].data.length = length; }
    void setRowStored(int r, qint64 length, const QString& time) override
    {
        rows[r].data.length = length;
        rows[r].data.time = time;
    }
    // Remembers the selection by chapter id, because row numbers can shift when the rows are read
    // again. A chapter that is gone simply drops out of the selection. Only this method raises
    // refills; a direct reloadChapters() does not.
    void refillChapters() override
    {
        QList<qint64> selected;
        for (const Row& row : std::as_const(rows))
            if (row.selected)
                selected << row.data.id;
        reloadChapters();
        select(selected);
        ++refills;
    }
    void reloadChapters() override
    {
        // Cleared before the query, so a failed query leaves an empty list and not the rows of the
        // previous novel.
        rows.clear();
        core::Recordset rs;
        // The key carries two characters before the novel's id, which mid(2) removes: "栏目000100"
        // becomes "000100".
        if (!rs.open(ctx_().DBConnection,
                     "select id, Title, ComeFrom, Volume, WordNums from book_novelcontent where NovelID=? order by "
                     "displayorder",
                     {view_.selectedKey.mid(2)}))
            return;
        for (; !rs.atEnd(); rs.MoveNext()) {
            update::ChapterRow d;
            d.id = rs.field(0).toLongLong();
            d.title = rs.field(1).toString();
            d.address = rs.field(2).toString();
            d.volume = rs.field(3).toString();
            // A chapter whose WordNums is null gets length 0.
            d.length = rs.field(4).toLongLong();
            rows.append(Row{d, false});
        }
    }
    void showRow(int r) override { shownRow = r; }
    // Deselects every other row. An r outside the list clears the whole selection but is still
    // recorded in selectedOnly.
    void selectOnly(int r) override
    {
        for (int i = 0; i < rows.size(); ++i)
            rows[i].selected = i == r;
        selectedOnly = r;
    }
    void leaveRemovedChapters(const QString&, const QList<qint64>& ids) override { leftChapters = ids; }
    void showBlank() override { blank = true; }
    // Replaces the selection instead of adding to it; an empty list of ids deselects everything.
    void select(const QList<qint64>& ids)
    {
        for (Row& row : rows)
            row.selected = ids.contains(row.data.id);
    }

    QList<Row> rows;
    int shownRow = -1;
    int selectedOnly = -1;
    QList<qint64> leftChapters;
    bool blank = false;
    int refills = 0;

private:
    // A function and not a reference, because a fixture constructs the list while its context
    // pointer is still empty. The pointer is followed at each call, so only reloading needs the
    // context to exist.
    std::function<core::ProgramContext&()> ctx_;
    RecordingView& view_;
};

class FakePowerOff : public update::PowerOff
{
public:
    // Only counts, so a test can check that a run would have switched the machine off.
    void powerOff() override { ++calls; }
    int calls = 0;
};

class Editor : public update::ChapterListEditor
{
public:
    // Without a deleter the call has no effect.
    void DeleteSelectedChapters() override
    {
        if (deleter)
            deleter->extTitleDel_Click();
    }
    // Without a choose function the answer is false and sels stays as it was.
    bool ChooseChapters(QVector<update::ContentSelRecord>& sels, const QString& novelId) override
    {
        return choose ? choose(sels, novelId) : false;
    }
    // Not owned; the fixture sets it once its deleter exists.
    chapters::ChapterDeleter* deleter = nullptr;
    std::function<bool(QVector<update::ContentSelRecord>&, const QString&)> choose;
};

} // namespace runstest
