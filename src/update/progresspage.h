// The progress page of a download run: the template with the novel's name and one row per chapter, whose status
// cell turns done or failed as the chapter finishes. The page is kept as text in the update state and mirrored into
// the browser pane while the pane shows it.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace update {

class MainWindowView;
struct NovelFailure;
struct UpdateState;

class ProgressPage
{
public:
    static QString title() { return QStringLiteral("Pelvora下载列表"); }
    static QString doneText() { return QStringLiteral("下载完成"); }      // one-by-one download
    static QString queueDoneText() { return QStringLiteral("下载成功"); } // parallel queue
    static QString failedText() { return QStringLiteral("<font color=red>下载失败</font>"); }
    // A failed cell with its reason below the failed text.
    static QString failedCell(const QString& why);
    // A done cell, with the number of its chapter's pictures that did not come below it (none: the done text alone).
    static QString doneCell(const QString& done, qsizetype lostPictures);
    static QString noContentRow() { return QStringLiteral("<tr><td colspan=3 align=center>没有新内容</td></tr>"); }

    // The text of model/vbdownload.htm, or a plain page with the same title and placeholders when it is missing.
    static QString loadModel();
    // One table row; the texts from the site are HTML-escaped.
    static QString row(qint64 n, const QString& address, const QString& volume, const QString& title);
    // A row whose state is known when the page is built (`stateHtml` as mark() takes it): no cell to mark later.
    static QString finishedRow(const QString& address, const QString& volume, const QString& title,
                               const QString& stateHtml);
    // The template with "[[BookName]]" and then "[[Content]]" replaced (the no-content row for empty rows).
    static QString build(const QString& model, const QString& novelName, const QString& rows);
    // Rows a block of the page holds. A template whose content sits in a `<div class="pv-block">` gets its rows in
    // blocks of this many, each in a wrapper and table like the first, so that the browser can leave the blocks out
    // of view alone; other templates get the rows as they are.
    static constexpr int kBlockRows = 100;
    static QString inBlocks(const QString& model, const QString& rows);
    // Marks cell n of the progress page: in the pane at once while the pane shows this page (not an earlier run's),
    // in DownListHtml at the next text() (a long run marks thousands of cells, and each insert would move the rest
    // of the page).
    static void mark(UpdateState& state, MainWindowView& view, qint64 n, const QString& stateText);
    // DownListHtml with every cell marked so far: what shows, saves or extends the page reads it through here.
    static const QString& text(UpdateState& state);
    // A new page in DownListHtml: marks of the page it replaces do not carry over.
    static void replace(UpdateState& state, QString html);
    // text(), for a pane about to show it: cells marked from now on go to the pane too.
    static const QString& textToShow(UpdateState& state);
    // Puts at the top of DownListHtml (a page of its own when there is none) the run's report: what a look at the
    // list is for comes first, not below a long novel's rows. Each kind has its heading, and each page of a novel
    // stands under its kind's: the pages a run could not update, each with why; then the novels it updated with
    // notes, with pictures that did not come, and with a contents page that moved.
    static void addFailures(UpdateState& state, const QList<NovelFailure>& failures);
    // That report as a block of the page; empty when there is nothing to report.
    static QString failuresBlock(const QList<NovelFailure>& failures);
    // A novel's own page for a contents page that did not come: the template with the contents page's row, why in
    // its state column, under the report naming the novel and why.
    static QString contentsFailurePage(const QString& model, const QString& novelId, const QString& novelName,
                                       const QString& listUrl, const QString& why);
    static QString contentsPageName() { return QStringLiteral("目录页"); }
    static QString failuresHeading() { return QStringLiteral("更新失败的小说"); }
    static QString notedHeading() { return QStringLiteral("更新完成但需要注意的小说"); }
    static QString picturesHeading() { return QStringLiteral("有图片没有下载的小说"); }
    static QString movedHeading() { return QStringLiteral("目录页已移到新地址的小说"); }
    // Inserts `block` at the top of DownListHtml's body (a page of its own when there is none).
    static void insertAtTop(UpdateState& state, const QString& block);
    // Inserts `block` at the top of the page's body.
    static void insertAtTop(QString& html, const QString& block);

    // Shows DownListHtml when the pane shows the progress page or nothing (the window answers isShowingPage with an
    // empty title for an empty pane); otherwise keeps it for later, and the chapter being read stays on screen.
    static void show(UpdateState& state, MainWindowView& view);
};

// The states of a progress page's cells marked since the page text last took them. Marking costs no work on the
// page; apply() writes them all in one pass over it, so a run of n chapters costs the page a few copies, not n.
class ProgressCellMarks
{
public:
    // Records cell n's state; a cell keeps its first state, here and in the page.
    void mark(qint64 n, const QString& stateText);
    // Writes the recorded states into the waiting cells of `html`; states of cells it lacks are dropped.
    void apply(QString& html);
    void clear() { pending_.clear(); }
    bool isEmpty() const { return pending_.isEmpty(); }

private:
    QHash<qint64, QString> pending_;
};

// Collects rows in blocks of 100 and joins them once, so long lists do not grow one text row by row.
class RowBlocks
{
public:
    void add(qint64 n, const QString& row);
    QString join() const;

private:
    QList<QString> blocks_;
};

} // namespace update
