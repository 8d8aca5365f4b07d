#include "libraryfixture.h"

#include "app/assembly.h"
#include "app/runjoin.h"
#include "chapters/ui/frmcontentsel.h"
#include "chapters/ui/frmmovecontent.h"
#include "core/commands/chapternames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/storage/dbaccess.h"
#include "mainwindow/ui/frmbook.h"
#include "support/fixtureserver.h"
#include "movedialog.h"
#include "support/modaldialog.h"
#include "support/runend.h"
#include "update/updaterunner.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>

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
    QAbstractItemView* view = form.ListView1;
    auto shownTitle = [&](QPoint at) { return view->indexAt(at).siblingAtColumn(1).data().toString(); };
    ASSERT_TRUE(waitFor([&] { return shownTitle(QPoint(5, 5)) == QStringLiteral("第1章"); }, 30000));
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

// A move of chapters to another novel is a run: it moves beside the window, shows its progress, holds the busy flag
// (an update is refused meanwhile) and stops at Stop with every chapter whole where it is; a second run moves the
// rest.
TEST_F(ChaptersWindow, AMoveBetweenNovelsIsARunWithProgressAndStop)
{
    constexpr int kChapters = 1200;
    addNovel("000001", "源", QVariant());
    addNovel("000002", "目标", QVariant());
    ctx->DBConnection.beginTransaction();
    QList<qint64> ids;
    for (int k = 1; k <= kChapters; ++k) {
        ids << addChapter("000001", QStringLiteral("第%1章").arg(k), "1", k);
        dir.write("chm/000001/" + QString::number(ids.last()) + ".htm", "page " + QByteArray::number(ids.last()));
    }
    ctx->DBConnection.exec("update book_novelcontent set displayorder=WordNums");
    ctx->DBConnection.commit();
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目000001")));
    ASSERT_TRUE(waitFor([&] { return form.book().list().count() == kChapters; }, 30000));

    const auto moveAllTo = [&](const QString& name) {
        form.command(cmd::mnuSelectAll)->trigger();
        const auto answer = testsupport::answerMoveTo(&form, name);
        form.command(cmd::mnuContentMove)->trigger();
    };
    // Stop once the first batch is in; meanwhile the run shows Stop, the update commands are greyed and an update
    // of chosen novels is refused.
    bool stopShown = false;
    bool updatesGreyed = false;
    QStringList progress;
    auto watching = std::make_unique<QObject>(); // the connection's life: it ends with this test, whatever fails
    QObject::connect(
        &form.book(), &mainwindow::BookWindow::statusTextChanged, watching.get(), [&](int panel, const QString& text) {
            if (panel != 1 || !text.startsWith("正在移动章节："))
                return;
            progress << text;
            if (text != "正在移动章节：500/1200")
                return;
            stopShown = form.command(cmd::Toolbar1::Stop)->isVisible();
            updatesGreyed = !form.command(cmd::mnuReNew)->isEnabled() && !form.command(cmd::mnuAllReNew)->isEnabled();
            app::Assembly::of(form).runs().runner().UpdateNovelList({"000002"}, 0);
            form.command(cmd::mnuStop)->trigger();
        });
    moveAllTo("目标");
    ASSERT_TRUE(testsupport::waitForRuns());
    watching.reset();
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(updatesGreyed);
    EXPECT_EQ(progress.first(), "正在移动章节：0/1200");
    EXPECT_TRUE(sink.messages.contains("当前正在下载中，请在停止下载后再进行该项操作"))
        << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(form.book().statusText(1), "章节移动已停止：500/1200");
    EXPECT_FALSE(form.book().bIsDownloading);
    EXPECT_FALSE(form.command(cmd::Toolbar1::Stop)->isVisible());
    EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID='000002'"), 500);
    EXPECT_EQ(form.book().list().count(), kChapters - 500);
    for (int k : {0, 499, 500, kChapters - 1}) {
        const QString folder = k < 500 ? "000002" : "000001";
        EXPECT_EQ(dir.read("chm/" + folder + "/" + QString::number(ids[k]) + ".htm"),
                  "page " + QByteArray::number(ids[k]))
            << k;
    }

    moveAllTo("目标");
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_EQ(form.book().statusText(1), "章节移动完成");
    EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID='000002'"), kChapters);
    EXPECT_EQ(count(QStringLiteral("select Displayorder from book_novelcontent where id=%1").arg(ids.last())),
              kChapters);
    EXPECT_EQ(form.book().list().count(), 0);
    EXPECT_TRUE(QDir(dir.file("chm/000001"))
                    .entryList({"*.htm"}, QDir::Files)
                    .filter(QRegularExpression("^\\d+\\.htm$"))
                    .isEmpty());
    EXPECT_TRUE(form.book().tree().node(form.book().tree().indexOfKey("栏目000002")).text.startsWith("目标"));
}

// A start after an e-book import a kill cut short: the half-imported novel is gone before the tree shows it, and
// the user is told once the window is up.
TEST_F(ChaptersWindow, AStartAfterAKilledImportUndoesItAndSaysSo)
{
    addNovel("000001", "星辰变", QVariant());
    addNovel("000003", "半本", QVariant());
    for (int k = 1; k <= 3; ++k)
        addChapter("000003", QStringLiteral("第%1章").arg(k), "0");
    dir.write("chm/000003/1.htm", "only one page was written");
    dir.write("jobs/import-x1.job", "import\n000003\n");
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    EXPECT_NE(form.book().tree().indexOfKey("栏目000001"), 0);
    EXPECT_EQ(form.book().tree().indexOfKey("栏目000003"), 0);
    EXPECT_EQ(count("select count(*) from book_novelcontent where NovelID='000003'"), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("chm/000003")));
    EXPECT_TRUE(waitFor([&] { return !sink.messages.isEmpty(); }, 30000));
    EXPECT_EQ(sink.messages.value(0), "上次导入《半本》时程序被中断，未完成的导入已撤销，请重新导入。");
    EXPECT_FALSE(QFileInfo::exists(dir.file("jobs/import-x1.job")));
}

// After each ordering of 章节排序, 章节向上移动 and 章节向下移动 through the list a view has read row by row: the list
// shows exactly the library's rows in its order, each once (an ordering that fills the numbers of the addresses reads
// the list anew, whose rows the view then reads by position), and a delete of a row takes its own chapter and row.
TEST_F(ChaptersWindow, EveryOrderingAndMoveShowsTheLibrarysRowsInItsOrder)
{
    addNovel("000001", "星辰变", QVariant());
    // Title, address and time each give another order than the one stored.
    const int numbers[] = {1, 3, 2, 10, 4, 12, 5, 11, 6, 9, 7, 8};
    for (int k : numbers) {
        const qint64 id = addChapter("000001", QStringLiteral("第%1章").arg(k), "1", 100, "2024-05-01",
                                     QStringLiteral("09:%1:00").arg(60 - k * 3, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set ComeFrom=? where id=?",
                                           {QStringLiteral("http://h/%1.html").arg(k), id}));
    }
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    form.Form_Load();
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(waitFor([&] { return !form.book().bIsLoading; }, 30000));
    QAbstractItemView* view = form.ListView1;
    // What the list shows, read as the view reads it; and the library's rows in its order.
    const auto shown = [&] {
        QStringList titles;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            titles << view->model()->index(r, 1).data().toString();
        return titles;
    };
    const auto kept = [&] {
        QStringList titles;
        core::Recordset rs;
        if (rs.open(ctx->DBConnection,
                    "select Title from book_novelcontent where NovelID='000001' order by displayorder, id"))
            for (const auto& row : rs.rows())
                titles << row[0].toString();
        return titles;
    };
    // A click on the row, as the mouse gives it.
    const auto clickRow = [&](int position) {
        const QModelIndex at = view->model()->index(position - 1, 1);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    };
    const struct
    {
        const char* what;
        std::optional<core::CommandName> ordering;
    } orderings[] = {{"as stored", std::nullopt},
                     {"按章节标题", cmd::mnuOrderByTitle},
                     {"按下载时间", cmd::mnuOrderByTime},
                     {"按下载地址", cmd::mnuOrderByUrl}};
    const struct
    {
        const char* what;
        core::CommandName command;
        int row;
        int times;
        int rowAfter; // where the chapter moved stands afterwards, selected
    } moves[] = {{"up from row 3", cmd::mnuUp, 3, 1, 2},
                 {"down from row 3", cmd::mnuDown, 3, 1, 4},
                 {"up from the first row", cmd::mnuUp, 1, 1, 1},
                 {"down from the last row", cmd::mnuDown, 12, 1, 12},
                 {"up twice from row 5", cmd::mnuUp, 5, 2, 3}};
    for (const auto& o : orderings) {
        for (const auto& m : moves) {
            SCOPED_TRACE(std::string(o.what) + ", " + m.what);
            // The novel chosen afresh: its list read again, row by row as the view shows it.
            form.tvwBar->setCurrentIndex(form.book().tree().indexOf(1));
            form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目000001")));
            ASSERT_TRUE(waitFor([&] { return shown().size() == 12; }, 30000));
            ASSERT_EQ(shown(), kept());
            if (o.ordering) {
                form.command(*o.ordering)->trigger();
                ASSERT_TRUE(waitFor([&] { return shown() == kept(); }, 30000)) << qPrintable(shown().join(' '));
                QCoreApplication::processEvents(); // the view reads what it shows
            }
            const QStringList before = kept();
            clickRow(m.row);
            ASSERT_EQ(form.book().FirstSelectedIndex(), m.row);
            for (int k = 0; k < m.times; ++k) {
                form.command(m.command)->trigger();
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(shown(), kept()) << qPrintable(shown().join(' ') + " | " + kept().join(' '));
            const QStringList now = shown();
            EXPECT_EQ(QSet<QString>(now.begin(), now.end()).size(), 12);
            EXPECT_EQ(form.book().FirstSelectedIndex(), m.rowAfter);
            EXPECT_EQ(now.value(m.rowAfter - 1), before.value(m.row - 1)) << "the moved chapter";
        }
    }
    // A delete after the moves: its own chapter's row goes, and the list is the library's.
    sink.answer = true;
    clickRow(3);
    const QString gone = shown().value(2);
    form.command(cmd::extTitleDel)->trigger();
    EXPECT_EQ(shown(), kept()) << qPrintable(shown().join(' ') + " | " + kept().join(' '));
    EXPECT_FALSE(kept().contains(gone));
    EXPECT_EQ(kept().size(), 11);
}
