#include "libraryfixture.h"

#include "app/assembly.h"
#include "chapters/ui/frmcontentsel.h"
#include "core/commands/chapternames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/dbaccess.h"
#include "mainwindow/ui/frmbook.h"
#include "support/fixtureserver.h"
#include "support/runend.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {
// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
} // namespace

class ChaptersWindow : public LibraryFixture
{
protected:
    int count(const QString& sql)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, sql);
        return rs.field(0).toInt();
    }
};

TEST_F(ChaptersWindow, ChapterCommandsStandInTheChapterMenuWithTheirKeys)
{
    addNovel("000001", "星辰变", QVariant());
    const qint64 a = addChapter("000001", "第一章", "1");
    const qint64 b = addChapter("000001", "第二章", "0");
    ctx->DBConnection.exec("update book_novelcontent set displayorder=id");
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目000001")));
    ASSERT_TRUE(waitFor([&] { return form.book().list().count() == 2; }, 30000));

    QAction* up = form.command(cmd::mnuUp);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->shortcut(), QKeySequence("Ctrl+U"));
    EXPECT_TRUE(form.menu(cmd::mnuContentGo));
    EXPECT_TRUE(form.command(cmd::mnuBatchAddBook));
    for (const core::CommandName name :
         {cmd::mnuContentTogether, cmd::mnuContentApart, cmd::mnuVolumeSet, cmd::mnuSelectAll, cmd::mnuSelectLast,
          cmd::mnuOrderByUrl, cmd::extNewContent, cmd::extContentProp, cmd::tbrWeb::Goto})
        EXPECT_TRUE(form.command(name) && form.command(name)->isEnabled()) << name.view();

    form.book().clearListSelection();
    form.book().selectRow(2, true);
    form.book().setCurrentRow(2);
    up->trigger();
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select id from book_novelcontent where NovelID='000001' order by displayorder");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.field(0).toLongLong(), b);
    EXPECT_EQ(form.book().chapterIdAt(2), a);

    // While a download runs the dialogs that add or edit a chapter are greyed, the other commands are not.
    form.book().bIsDownloading = true;
    form.book().EnableButton();
    EXPECT_FALSE(form.command(cmd::extNewContent)->isEnabled());
    EXPECT_TRUE(form.command(cmd::mnuUp)->isEnabled());
    form.book().bIsDownloading = false;
    form.book().EnableButton();
}

TEST_F(ChaptersWindow, AnUpdateWithManualChoiceDownloadsOnlyTheCheckedChapters)
{
    testsupport::FixtureServer server;
    QString contents = QStringLiteral("<html><body><!--LIST START--><ul>");
    for (int i = 1; i <= 3; ++i) {
        contents += QStringLiteral("<li><a href=\"/n1/c%1.htm\">第%1章 出山</a></li>").arg(i);
        server.addBytes(QStringLiteral("/n1/c%1.htm").arg(i),
                        QStringLiteral("<html><body><div id=content>第%1章的正文：秦羽站在山顶。</div></body></html>")
                            .arg(i)
                            .toUtf8(),
                        "text/html; charset=utf-8");
    }
    contents += QStringLiteral("</ul><!--LIST END--></body></html>");
    server.addBytes(QStringLiteral("/n1/"), contents.toUtf8(), "text/html; charset=utf-8");
    ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                 "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                 "ContentStart, ContentEnd, bIsEnd, Displayorder) values ('000001', '星辰变', ?, "
                                 "'<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', '0', 1)",
                                 {server.url("/n1/")}));
    ctx->settings.NovelConnTimeOut = "5";
    ctx->settings.DelayTime = "0";
    ctx->settings.bIsNovelPicDown = "0";
    ctx->settings.bIsManualSelect = "1";

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    bool shown = false;
    // The run waits for the choice without a loop of its own: the dialog is served by the loop this test turns.
    const int outerLevel = QThread::currentThread()->loopLevel();
    int levelWhileShown = -1;
    auto* timer = new QTimer(&form);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<chapters::frmContentSel*>(QApplication::activeModalWidget());
        if (!d)
            return;
        timer->stop();
        shown = true;
        levelWhileShown = QThread::currentThread()->loopLevel();
        EXPECT_EQ(d->windowTitle(), "《星辰变》-选择下载的章节");
        EXPECT_EQ(d->ListView1->topLevelItemCount(), 3);
        d->ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        d->cmdOK->click();
    });
    timer->start();
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_TRUE(shown);
    EXPECT_EQ(levelWhileShown, outerLevel);
    EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID='000001' and WordNums>0"), 2);
    EXPECT_EQ(count("select count(*) from book_novelcontent where Title like '第1章%'"), 0);
}

// A long novel through the real window: its first rows show without its rows being read, and the end of the list,
// marks, jumps and deletion far down act on the chapters the user sees there.
TEST_F(ChaptersWindow, ALongNovelShowsAtOnceAndCommandsFarDownActOnTheRowsShown)
{
    constexpr int kChapters = 3000;
    addNovel("000001", "星辰变", QVariant());
    ctx->DBConnection.beginTransaction();
    QList<qint64> ids;
    for (int k = 1; k <= kChapters; ++k)
        ids << addChapter("000001", QStringLiteral("第%1章").arg(k), "1", k);
    ctx->DBConnection.exec("update book_novelcontent set displayorder=WordNums");
    ctx->DBConnection.commit();
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目000001")));
    ASSERT_TRUE(waitFor([&] { return form.book().list().count() == kChapters; }, 30000));
    QTreeView* view = form.ListView1;
    auto shownTitle = [&](QPoint at) { return view->indexAt(at).siblingAtColumn(1).data().toString(); };
    ASSERT_TRUE(waitFor([&] { return shownTitle(QPoint(5, 5)) == QStringLiteral("第1章"); }, 10000));
    EXPECT_LT(form.book().list().rowsRead(), 1000); // the rows in view, not the novel
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("3000篇章节,0篇未读"));

    // The lowest row the viewport shows.
    auto lowestTitle = [&] {
        for (int y = view->viewport()->height() - 1; y >= 0; --y)
            if (view->indexAt(QPoint(5, y)).isValid())
                return shownTitle(QPoint(5, y));
        return QString();
    };
    view->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(lowestTitle(), QStringLiteral("第3000章"));

    // Marked unread far down: the row turns bold, the database and the counts follow.
    const QModelIndex far = form.book().list().index(2989, 1);
    view->setCurrentIndex(far);
    form.command(cmd::extLogNotRead)->trigger();
    EXPECT_EQ(readFlag(ids[2989]), QStringLiteral("0"));
    EXPECT_TRUE(far.data(mainwindow::BookListModel::BoldRole).toBool());
    EXPECT_EQ(form.book().statusText(4), QStringLiteral("3000篇章节,1篇未读"));

    // The jump to the first unread chapter lands on it.
    form.book().clearListSelection();
    form.command(cmd::mnuSelectNotRead)->trigger();
    EXPECT_EQ(form.book().FirstSelectedIndex(), 2990);

    // Deleted far down: the row goes, the one after it takes its place, the database loses only that chapter.
    sink.answer = true;
    view->setCurrentIndex(form.book().list().index(2994, 1));
    form.command(cmd::extTitleDel)->trigger();
    EXPECT_EQ(form.book().list().count(), kChapters - 1);
    EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID='000001'"), kChapters - 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from book_novelcontent where id=%1").arg(ids[2994])), 0);
    EXPECT_EQ(form.book().list().data(form.book().list().index(2994, 1)).toString(), QStringLiteral("第2996章"));

    form.command(cmd::mnuSelectLast)->trigger();
    EXPECT_EQ(form.book().FirstSelectedIndex(), kChapters - 1);
    EXPECT_EQ(form.book().chapterIdAt(kChapters - 1), ids.last());
    QCoreApplication::processEvents();
    EXPECT_EQ(lowestTitle(), QStringLiteral("第3000章"));
}
