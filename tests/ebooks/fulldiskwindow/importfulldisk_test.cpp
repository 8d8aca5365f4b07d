// The imports (and the writing workspace, and the chapter list's ordering) through the main window when the disk
// holding the chapter store, or the whole data folder with the database, is full: the message box names the full disk once, and the status bar beside it
// says the same, never that no file was chosen, its format was wrong or the database's connection broke. The store
// lies on a file system of its own (support/fulldisk.h), mounted in a private mount namespace before any thread
// starts; where none can be mounted the test skips and says why.
#include "core/storage/chapterfiles.h"
#include "core/commands/chapternames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/writernames.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/storage/filesafety.h"
#include "core/text/charset.h"
#include "core/storage/recordset.h"
#include "libraryfixture.h"
#include "support/fulldisk.h"

#include "app/assembly.h"
#include "ebooks/chmfixture.h"
#include "ebooks/join/ebooksjoin.h"
#include "mainwindow/missingpage.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "support/browserprobe.h"
#include "support/modaldialog.h"
#include "writer/ui/frmwriter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>

#include <functional>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace cmd = core::cmd;

using mainwindow::frmBook;

namespace {

// The chapter store on the file system that fills, the database where it was; or (whole) the whole data folder, the
// library's database with it.
class OnFullDisk : public testsupport::LibraryFixture
{
protected:
    explicit OnFullDisk(bool whole) : whole_(whole) {}
    QString subFolder() const override { return whole_ ? QStringLiteral("data") : QString(); }
    void SetUp() override
    {
        if (!disk.available())
            GTEST_SKIP() << "needs a file system of its own to fill (" << disk.why().toStdString() << ")";
        if (whole_) {
            ASSERT_TRUE(QFile::link(disk.path(), dir.file("data")));
        }
        LibraryFixture::SetUp();
        if (!whole_) {
            const QString store = dir.file("chm");
            ASSERT_TRUE(QDir(store).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(disk.path() + "/chm/000001"));
            ASSERT_TRUE(QFile::link(disk.path() + "/chm", store));
        }
        addNovel("000001", "星辰变", QVariant());
    }
    // The window loaded and shown; its e-book commands, whose file choosers the test answers.
    static ebooks::EbooksJoin* open(frmBook& form)
    {
        form.Form_Load();
        form.show();
        if (!QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 30000))
            return nullptr;
        return form.findChild<ebooks::EbooksJoin*>();
    }

    testsupport::FullDisk disk;

private:
    bool whole_;
};

class ImportOnFullDisk : public OnFullDisk
{
protected:
    ImportOnFullDisk() : OnFullDisk(false) {}
};

class LibraryOnFullDisk : public OnFullDisk
{
protected:
    LibraryOnFullDisk() : OnFullDisk(true) {}
    qint64 count(const QString& sql)
    {
        core::Recordset rs;
        return rs.open(ctx->DBConnection, sql) ? rs.field(0).toLongLong() : -1;
    }
};

} // namespace

TEST_F(ImportOnFullDisk, TheStatusBarSaysWhatTheMessageSays)
{
    // What each import reads, on the ordinary disk: pages of some size, as a help file, a folder and single files.
    const QString text = QStringLiteral("正文一行。").repeated(4000);
    QList<chmtest::Page> pages;
    for (int k = 1; k <= 3; ++k)
        pages.append({QStringLiteral("%1.htm").arg(k),
                      core::charset::toGbk(QStringLiteral("<html><body>") + text + QStringLiteral("</body></html>"))});
    const QString chm =
        chmtest::build(dir.file("src"), "book", pages,
                       chmtest::contentsFile({{"第一章", "1.htm"}, {"第二章", "2.htm"}, {"第三章", "3.htm"}}));
    ASSERT_FALSE(chm.isEmpty());
    for (const char* name : {"1.txt", "2.txt"})
        dir.write(QStringLiteral("txts/") + QLatin1String(name), text.toUtf8());

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    ebooks::EbooksJoin* join = open(form);
    ASSERT_NE(join, nullptr);
    join->chooseFile = [chm](const QString&, const QString&) { return chm; };
    join->chooseSourceFolder = [this](const QString&) { return dir.file("txts"); };
    join->chooseFiles = [this](const QString&, const QString&) {
        return QStringList{dir.file("txts/1.txt"), dir.file("txts/2.txt")};
    };

    const struct
    {
        core::CommandName command;
        const char* node; // selected first
    } cases[] = {{cmd::mnuGetchm, "栏目"}, {cmd::mnuGetFolder, "栏目"}, {cmd::mnuGetLocalFile, "栏目000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toString().toStdString());
        const int node = form.book().tree().indexOfKey(QString::fromUtf8(c.node));
        ASSERT_GT(node, 0);
        form.book().selectAndShowNode(node);
        form.book().setStatusText(1, QString());
        sink.messages.clear();
        // Full to the last byte, whatever the undo of the case before gave back.
        disk.release();
        ASSERT_TRUE(disk.fill());
        QAction* action = form.command(c.command);
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
        ASSERT_FALSE(sink.messages.isEmpty());
        const QString said = sink.messages.first();
        EXPECT_TRUE(core::IsDiskFullText(said)) << qPrintable(said);
        EXPECT_EQ(form.book().statusText(1), QString(said).replace('\n', ' '));
        EXPECT_EQ(form.panels[0]->text(), form.book().statusText(1));
        // Nothing of the failed import stands: no novel but the one that was there, with no chapter.
        EXPECT_EQ(form.book().tree().indexOfKey("栏目000002"), 0);
    }
}

// On a full disk 导入本地文件夹, 导入本地文件 and 小说写作助手 each say so once, as a full disk (not a broken
// connection to the database), and leave nothing made: no novel in the tree or the library, no folder, no chapter.
TEST_F(LibraryOnFullDisk, EachCommandSaysTheDiskIsFullOnceAndMakesNothing)
{
    QTemporaryDir source; // on the ordinary disk
    for (const char* name : {"1.txt", "2.txt"}) {
        QFile f(source.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("正文一行。").repeated(400).toUtf8());
    }
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    ebooks::EbooksJoin* join = open(form);
    ASSERT_NE(join, nullptr);
    const QString folder = source.path();
    join->chooseSourceFolder = [folder](const QString&) { return folder; };
    join->chooseFiles = [folder](const QString&, const QString&) {
        return QStringList{folder + "/1.txt", folder + "/2.txt"};
    };

    const struct
    {
        core::CommandName command;
        const char* node; // selected first
        bool import;      // says it on the status bar too
        qint64 room;      // left on the disk: none, or room for a small file (a journal) but not a novel's rows
    } cases[] = {{cmd::mnuGetFolder, "栏目", true, 0},
                 {cmd::mnuGetFolder, "栏目", true, 24 * 1024},
                 {cmd::mnuGetLocalFile, "栏目000001", true, 0},
                 {cmd::mnuGetLocalFile, "栏目000001", true, 24 * 1024},
                 {cmd::mnuWriter, "栏目000001", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toString().toStdString() + " " + std::to_string(c.room));
        const int node = form.book().tree().indexOfKey(QString::fromUtf8(c.node));
        ASSERT_GT(node, 0);
        form.book().selectAndShowNode(node);
        form.book().setStatusText(1, QString());
        const QStringList foldersBefore = QDir(ctx->theDir + "chm").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        sink.messages.clear();
        disk.release();
        ASSERT_TRUE(disk.fill(c.room));
        QAction* action = form.command(c.command);
        ASSERT_TRUE(action && action->isEnabled());
        bool opened = false;
        {
            QObject watch; // a workspace that opened anyway is closed, and its watch ends here
            const auto dialogAnswer =
                testsupport::onModalDialog<writer::frmWriter>(&watch, [&opened](writer::frmWriter& w) {
                    opened = true;
                    w.close();
                });
            action->trigger();
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(sink.messages.size(), 1) << qPrintable(sink.messages.join('|'));
        const QString said = sink.messages.first();
        EXPECT_TRUE(core::IsDiskFullText(said)) << qPrintable(said);
        EXPECT_FALSE(said.contains(core::kDbConnectionLost)) << qPrintable(said);
        if (c.import) {
            EXPECT_EQ(form.book().statusText(1), QString(said).replace('\n', ' '));
        }
        // Nothing of the failed command stands.
        EXPECT_EQ(form.book().tree().indexOfKey("栏目000002"), 0);
        EXPECT_EQ(count("select count(*) from book_novel"), 1);
        EXPECT_EQ(count("select count(*) from book_novelcontent"), 0);
        EXPECT_EQ(QDir(ctx->theDir + "chm").entryList(QDir::Dirs | QDir::NoDotAndDotDot), foldersBefore);
    }
}

// 小说写作助手 open when the disk fills. 新增章节 whose row the commit could not keep adds no node: after room comes
// back the next 新增章节 gets an id of its own, its name and its text are its own, and no page stands without its row.
// Closing the workspace when its contents page finds no room says why, as every other write does.
TEST_F(LibraryOnFullDisk, TheWorkspaceShowsKeepsAndReusesNothingAFullDiskRolledBack)
{
    const qint64 first = addChapter("000001", "第1章", "0");
    ASSERT_TRUE(QDir().mkpath(ctx->theDir + "chm/000001"));
    ASSERT_TRUE(core::WriteTextFile("<html><body><!--BookContent Start-->一<!--BookContent End--></body></html>",
                                    ctx->theDir + QStringLiteral("chm/000001/%1.htm").arg(first)));
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    ASSERT_NE(open(form), nullptr);
    form.book().selectAndShowNode(form.book().tree().indexOfKey("栏目000001"));
    const auto chapterNodes = [](writer::frmWriter& w) {
        int n = 0;
        for (QTreeWidgetItemIterator it(w.tvwNovel); *it; ++it)
            n += (*it)->data(0, Qt::UserRole).toString().startsWith(QStringLiteral("章节"));
        return n;
    };
    bool ran = false;
    const auto answer = testsupport::onModalDialog<writer::frmWriter>(&form, [&](writer::frmWriter& w) {
        ran = true;
        QAction* newChapter = w.findChild<QAction*>(QStringLiteral("Toolbar1.New"));
        ASSERT_NE(newChapter, nullptr);
        w.tvwNovel->setCurrentItem(w.tvwNovel->topLevelItem(0));
        // The log is emptied into the library, so the commit must grow it on the disk that has no room.
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok);
        sink.messages.clear();
        ASSERT_TRUE(disk.fill());
        newChapter->trigger();
        disk.release();
        EXPECT_FALSE(sink.messages.isEmpty());
        EXPECT_TRUE(sink.messages.join('|').contains(QStringLiteral("磁盘空间不足"))) << qPrintable(sink.messages.join('|'));
        EXPECT_EQ(chapterNodes(w), 1) << "a node for a row the commit did not keep";
        EXPECT_EQ(count("select count(*) from book_novelcontent"), 1);

        // With room again: a chapter of its own, named and written as its own.
        sink.messages.clear();
        w.tvwNovel->setCurrentItem(w.tvwNovel->topLevelItem(0));
        newChapter->trigger();
        ASSERT_EQ(chapterNodes(w), 2);
        EXPECT_EQ(sink.messages, QStringList());
        w.txtContent->setPlainText(QStringLiteral("新的正文"));
        w.findChild<QAction*>(QStringLiteral("Toolbar1.Save"))->trigger();
        EXPECT_EQ(sink.messages, QStringList());
        core::Recordset rs;
        ASSERT_TRUE(rs.open(ctx->DBConnection, "select ID from book_novelcontent where ID<>? order by ID", {first}));
        ASSERT_FALSE(rs.atEnd());
        const qint64 made = rs.field(0).toLongLong();
        rs.close();
        EXPECT_TRUE(core::ReadPageFile(ctx->theDir + QStringLiteral("chm/000001/%1.htm").arg(made))
                        .contains(QStringLiteral("新的正文")));
        // Every chapter page has its row.
        for (const QString& name : QDir(ctx->theDir + "chm/000001").entryList({"*.htm"}, QDir::Files)) {
            const qint64 id = core::ChapterPageId(name);
            if (id > 0) {
                EXPECT_EQ(count(QStringLiteral("select count(*) from book_novelcontent where ID=%1").arg(id)), 1)
                    << qPrintable(name);
            }
        }

        // The contents page, written as the workspace closes, finds no room: said with its cause.
        sink.messages.clear();
        ASSERT_TRUE(disk.fill());
        w.findChild<QAction*>(QStringLiteral("Toolbar1.Exit"))->trigger();
        disk.release();
        const QString said = sink.messages.join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("List.htm"))) << qPrintable(said);
        EXPECT_TRUE(core::IsDiskFullText(said)) << qPrintable(said);
        if (w.isVisible())
            w.close();
    });
    QAction* open = form.command(cmd::mnuWriter);
    ASSERT_TRUE(open && open->isEnabled());
    open->trigger();
    EXPECT_TRUE(ran);
}

// 章节向上移动 and 按章节标题 when the database's commit finds no room: the list shows the order the library kept, not
// the one the commit rolled back; with room again each takes.
TEST_F(LibraryOnFullDisk, TheChapterListShowsNoOrderAFullDiskRolledBack)
{
    const QList<qint64> made{addChapter("000001", "丙", "0"), addChapter("000001", "甲", "0"),
                             addChapter("000001", "乙", "0")};
    frmBook form(*ctx, *registry, app::Assembly::assemble);
    ASSERT_NE(open(form), nullptr);
    mainwindow::BookWindow& book = form.book();
    book.selectAndShowNode(book.tree().indexOfKey("栏目000001"));
    const auto listed = [&] {
        QList<qint64> ids;
        for (int p = 1; p <= book.list().count(); ++p)
            ids << book.chapterIdAt(p);
        return ids;
    };
    const auto kept = [&] {
        QList<qint64> ids;
        core::Recordset rs;
        if (rs.open(ctx->DBConnection, "select ID from book_novelcontent where NovelID='000001' order by displayorder"))
            for (const auto& row : rs.rows())
                ids << row[0].toLongLong();
        return ids;
    };
    ASSERT_EQ(listed(), made);
    book.clearListSelection();
    book.selectRow(3, true);
    book.setCurrentRow(3);
    for (const core::CommandName command : {cmd::mnuUp, cmd::mnuOrderByTitle}) {
        SCOPED_TRACE(command.toString().toStdString());
        QAction* action = form.command(command);
        ASSERT_TRUE(action && action->isEnabled());
        const QList<qint64> before = kept();
        ASSERT_EQ(listed(), before);
        // The log is emptied into the library, so the commit must grow it on the disk that has no room.
        ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok);
        sink.messages.clear();
        ASSERT_TRUE(disk.fill());
        action->trigger();
        disk.release();
        EXPECT_TRUE(sink.messages.join('|').contains(core::kDbDiskFullReason)) << qPrintable(sink.messages.join('|'));
        EXPECT_EQ(kept(), before);
        EXPECT_EQ(listed(), before);

        action->trigger();
        EXPECT_NE(kept(), before);
        EXPECT_EQ(listed(), kept());
    }
}

// The workspace's 退出 finds no room for the contents page, nor for the update that would keep why: the pane says why
// all the same, and never that the program was interrupted. Without a contents page it says that the page was not
// written and why; with an older one it shows that page, saying above it that it lacks the newest chapters and why.
TEST_F(LibraryOnFullDisk, AContentsPageTheFullDiskKeptOutSaysWhyAndThatItIsBehind)
{
    const struct
    {
        const char* what;
        bool olderPage;
    } cases[] = {{"no contents page", false}, {"an older contents page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString novel = c.olderPage ? QStringLiteral("000002") : QStringLiteral("000001");
        if (c.olderPage)
            addNovel(novel, "天下", QVariant());
        ASSERT_TRUE(QDir().mkpath(ctx->theDir + "chm/" + novel));
        const qint64 first = addChapter(novel, "第1章", "0");
        ASSERT_TRUE(core::WriteTextFile("<html><body><!--BookContent Start-->一<!--BookContent End--></body></html>",
                                        ctx->theDir + QStringLiteral("chm/%1/%2.htm").arg(novel).arg(first)));
        const QString listPage = ctx->theDir + "chm/" + novel + "/List.htm";
        if (c.olderPage) {
            ASSERT_TRUE(core::WriteTextFile("<html><body><p>旧目录</p></body></html>", listPage));
        }
        frmBook form(*ctx, *registry, app::Assembly::assemble);
        ASSERT_NE(open(form), nullptr);
        form.book().selectAndShowNode(form.book().tree().indexOfKey("栏目" + novel));
        QString said;
        bool ran = false;
        const auto answer = testsupport::onModalDialog<writer::frmWriter>(&form, [&](writer::frmWriter& w) {
            ran = true;
            w.tvwNovel->setCurrentItem(w.tvwNovel->topLevelItem(0));
            w.findChild<QAction*>(QStringLiteral("Toolbar1.New"))->trigger();
            w.txtContent->setPlainText(QStringLiteral("新的正文"));
            w.findChild<QAction*>(QStringLiteral("Toolbar1.Save"))->trigger();
            // The log is emptied into the library, so the update that would keep why must grow it on the full disk.
            ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok);
            sink.messages.clear();
            ASSERT_TRUE(disk.fill());
            w.findChild<QAction*>(QStringLiteral("Toolbar1.Exit"))->trigger();
            disk.release();
            said = sink.messages.join('|');
            if (w.isVisible())
                w.close();
        });
        form.command(cmd::mnuWriter)->trigger();
        ASSERT_TRUE(ran);
        ASSERT_TRUE(said.contains(QStringLiteral("List.htm"))) << qPrintable(said);
        ASSERT_TRUE(core::IsDiskFullText(said)) << qPrintable(said);
        // The novel's click, as the user makes it after the message.
        form.book().selectAndShowNode(form.book().tree().indexOfKey("栏目" + novel));
        const auto pane = [&](const QString& script) { return testsupport::runScript(*form.Web1->page(), script); };
        if (!c.olderPage) {
            QString text;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    text = pane("document.readyState == 'complete' && document.body ? document.body.innerText : ''");
                    return mainwindow::MissingPage::pageTitle(form.Web1->url()) == QStringLiteral("目录页尚未生成") &&
                           core::IsDiskFullText(text);
                },
                30000))
                << qPrintable(text);
            EXPECT_FALSE(text.contains(QStringLiteral("中断"))) << qPrintable(text);
        } else {
            QString note;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    note = pane(QStringLiteral("var n = document.getElementById('%1'); n ? n.textContent : ''")
                                    .arg(mainwindow::PanePage::noteElementId()));
                    return form.Web1->url().isLocalFile() && note.contains(QStringLiteral("没有列出最近下载的章节"));
                },
                30000))
                << qPrintable(note) << " " << qPrintable(form.Web1->url().toString());
            EXPECT_TRUE(core::IsDiskFullText(note)) << qPrintable(note);
            EXPECT_FALSE(note.contains(QStringLiteral("中断"))) << qPrintable(note);
            EXPECT_TRUE(pane("document.body.innerText").contains(QStringLiteral("旧目录")));
        }
    }
}
