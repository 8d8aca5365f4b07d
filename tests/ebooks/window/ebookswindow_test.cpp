/*
 * Runs the e-book commands through the real main window, from a novel in the library to the
 * finished chm file, and reads that file back to check its pages, links, index and contents. The
 * fixture creates novels as database rows with matching page files, opens the window and selects
 * tree nodes; commands are then triggered as a user would. Many of them block in a dialog, so a
 * polling timer that answers the dialog has to be armed before the trigger. Builds and list
 * loading can go on after a call returns, hence the waits on bIsMakeBook, bIsLoading and the row
 * count.
 */
#include "core/commands/chapternames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/readingnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "libraryfixture.h"
#include "support/modaldialog.h"
#include "support/waitfor.h"

#include "app/assembly.h"
#include "chapters/ui/frmaddcontent.h"
#include "core/storage/dbaccess.h"
#include "core/storage/fileroutines.h"
#include "core/html/pagetitle.h"
#include "core/text/charset.h"
#include "core/text/stringroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/join/ebooksjoin.h"
#include "ebooks/novelchm.h"
#include "ebooks/ui/frmchm.h"
#include "ebooks/ui/frmchmcollection.h"
#include "ebooks/ui/frmchmset.h"
#include "ebooks/ui/frmhelp.h"
#include "editor/ui/designscript_wait.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frminsertimage.h"
#include "editor/ui/frmtableinsert.h"
#include "mainwindow/ui/frmbook.h"

#include "../chmfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include <signal.h>

namespace cmd = core::cmd;

using ebookstest::gbk;
using mainwindow::frmBook;
using testsupport::LibraryFixture;
using testsupport::waitFor;

namespace {
// Runs `act` on the first modal window of type T that opens (the command that opens it blocks meanwhile).
template <typename T> testsupport::ModalAnswer whenModal(std::function<void(T*)> act)
{
    // The blocked command runs the dialog's own event loop, and that loop keeps this timer firing.
    // Arm it before triggering the command, because the trigger does not return until the dialog
    // has closed.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            // Polling stops before act runs, because act may open another dialog or wait in an
            // event loop. A timer still running there could find the same window and run act a
            // second time.
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
    return testsupport::ModalAnswer(poll);
}

// Runs `act` once a window of type T shows, found among the top-level windows (a dialog that the command under test
// opens and waits on).
template <typename T> testsupport::ModalAnswer whenShown(std::function<void(T*)> act)
{
    // Unlike whenModal, this does not need the window to be the active modal one; being visible at
    // top level is enough.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(t);
                // Leaves after the first match, so act runs once and the loop does not go on over
                // widgets that act may have closed.
                return;
            }
    });
    poll->start();
    return testsupport::ModalAnswer(poll);
}

} // namespace

class EbooksWindow : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        QDir().mkpath(dir.file("out"));
        ctx->settings.NovelChmPath = dir.file("out");
        // With "0" a build goes straight ahead; tests that want the cover editor to open first set
        // this to "1".
        ctx->settings.bIsChmDefine = "0";
        // With "0" the chapters already read go into the book too; "1" leaves them out.
        ctx->settings.bIsNotReadChm = "0";
        ctx->settings.bIsVolumeSet = "1";
        // Takes the place of the desktop's viewer and records the path it was given. Returning
        // true says the book was opened; on false the program shows its own help window instead.
        ctx->urlOpener = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
    }
    // A novel with its pages; volume names at the given chapter numbers.
    QList<qint64> novelWithPages(const QString& id, const QString& name, int chapters,
                                 const QMap<int, QString>& volumes, const QVariant& category = QVariant())
    {
        addNovel(id, name, category, "0", 1, "作者");
        QDir().mkpath(dir.file("chm/" + id));
        QList<qint64> ids;
        for (int i = 1; i <= chapters; ++i) {
            // Only the chapter that opens a volume carries its name. With {{1, "上卷"}, {126,
            // "下卷"}}, chapters 2 to 125 get the empty string that value() returns for a missing
            // key.
            const qint64 cid =
                addChapter(id, QString("第%1章").arg(i), "0", 100, "2024-05-01", "09:00:00", volumes.value(i));
            // Prior.htm and Next.htm are the neighbour links that the build rewrites in the book's
            // copies. The two BookContent marks enclose the text that pageChapters cuts out again.
            core::WriteTextFile("<html><body><a href=\"Prior.htm\">上一章</a><a href=\"Next.htm\">下一章</a>"
                                "<!--BookContent Start-->内容" +
                                    QString::number(i) + "<!--BookContent End--></body></html>",
                                dir.file("chm/" + id + "/" + QString::number(cid) + ".htm"));
            ids << cid;
        }
        return ids;
    }
    // Returns void because the ASSERT macros need that. A failed one leaves this helper, not the
    // test that called it.
    void openWindow()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        // Loading can outlast Form_Load, and the tree and list are not used until it has finished.
        ASSERT_TRUE(waitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // The window open on the novel's chapters, its contents page written as the program writes it.
    void openOnNovel(const QString& id, int chapters)
    {
        openWindow();
        selectNode("栏目" + id);
        // The list may fill some time after the node is selected, so the row count is awaited
        // before the contents page is written.
        ASSERT_TRUE(waitFor([&] { return form->book().list().count() == chapters; }, 30000));
        form->command(cmd::tbrWebMenu::ListPage)->trigger();
    }
    // The key "栏目" plus a novel's ID selects that novel and lists its chapters; "栏目" alone lists
    // the novels. Pending events are then run so that the window can react.
    void selectNode(const QString& key)
    {
        form->tvwBar->setCurrentIndex(form->book().tree().indexOf(form->book().tree().indexOfKey(key)));
        QCoreApplication::processEvents();
    }
    // Takes a snapshot of the page store, from full path to bytes, so that a test can prove a
    // build left the stored pages alone. Files ending in temp.htm are left out of the comparison.
    QMap<QString, QByteArray> store() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir.file("chm"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith("temp.htm"))
                files.insert(path, dir.read(QDir(dir.path()).relativeFilePath(path)));
        }
        return files;
    }
    // Returns the first column of the first row, which suits the count(*) queries it is given.
    int rows(const QString& sql)
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection, sql);
        return rs.field(0).toInt();
    }
    // The novel's chapters in display order (title, volume, body), each page's title checked against its row.
    struct Chapter
    {
        QString title, volume, body;
    };
    QList<Chapter> pageChapters(const QString& novelId)
    {
        QList<Chapter> out;
        core::Recordset rs;
        rs.open(ctx->DBConnection,
                "select id, Title, ifnull(Volume,'') from book_novelcontent where NovelID=? order by Displayorder",
                {novelId});
        for (; !rs.atEnd(); rs.MoveNext()) {
            const QString page = core::ReadTextFile(
                dir.file("chm/" + novelId + "/" + QString::number(rs.field(0).toLongLong()) + ".htm"));
            // An EXPECT rather than an ASSERT, so one wrong title does not hide the chapters after
            // it.
            EXPECT_EQ(core::PageTitleText(page), rs.field(1).toString());
            out.append({rs.field(1).toString(), rs.field(2).toString(),
                        core::GetBetween(page, "<!--BookContent Start-->", "<!--BookContent End-->")});
        }
        return out;
    }
    // Positions count from 1, as they do in the list. The old selection is cleared first so that
    // the next command works on this chapter alone, and the row becomes both selected and current.
    void selectChapter(int position)
    {
        form->book().clearListSelection();
        form->book().selectRow(position, true);
        form->book().setCurrentRow(position);
    }
    // Belongs to the fixture, so the window is still alive when the locals of a test body are
    // gone. Callbacks left on it must not depend on those locals.
    std::unique_ptr<frmBook> form;
    // Local paths handed to urlOpener, in order; one entry for each book opened.
    QStringList opened;
};

TEST_F(EbooksWindow, MakeEbookFromTheNovelMenuTwiceGivesOneBookcaseRow)
{
    addCategory("01", "玄幻");
    const QList<qint64> ids = novelWithPages("000001", "长篇", 250, {{1, "上卷"}, {126, "下卷"}}, "01");
    openWindow();
    // The contents page as the program writes it.
    selectNode("栏目000001");
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 250; }, 30000));
    form->command(cmd::tbrWebMenu::ListPage)->trigger();
    ASSERT_TRUE(QFile::exists(dir.file("chm/000001/List.htm")));
    // Taken after the contents page is written, since that page is part of the store as well.
    const auto before = store();

    QAction* make = form->command(cmd::mnuBook);
    ASSERT_TRUE(make && make->isEnabled());
    EXPECT_EQ(make->text(), "制作成电子书(chm格式)");
    EXPECT_TRUE(form->command(cmd::Toolbar1::Book)->isEnabled());
    EXPECT_TRUE(form->command(cmd::Toolbar1Menu::ChmStyle)->isEnabled());
    EXPECT_TRUE(form->command(cmd::Toolbar1Menu::TxtStyle)->isEnabled());
    make->trigger();
    // The trigger returns while the book may still be in the making; the flag drops when the build
    // is over.
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook; }, 30000));
    const QString output = dir.file("out/长篇.chm");
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(opened, QStringList({output}));
    ebookstest::ChmFile chm(output);
    ASSERT_TRUE(chm.isOpen());
    const QStringList entries = chm.entries();
    for (qint64 id : ids)
        EXPECT_TRUE(entries.contains("/chm/000001/" + QString::number(id) + ".htm")) << id;
    // The keyword index has one entry for each chapter, with none for the two volumes.
    EXPECT_EQ(gbk(chm.read("/temp.hhk")).count("name=\"Keyword\""), 250);
    const QString hhc = gbk(chm.read("/temp.hhc"));
    // Order in the contents tree is checked by text position: 上卷 comes before chapter 1, and 下卷
    // falls between chapters 125 and 126.
    EXPECT_LT(hhc.indexOf("value=\"上卷\""), hhc.indexOf("value=\"第1章\""));
    EXPECT_LT(hhc.indexOf("value=\"第125章\""), hhc.indexOf("value=\"下卷\""));
    EXPECT_LT(hhc.indexOf("value=\"下卷\""), hhc.indexOf("value=\"第126章\""));
    // The first chapter has no predecessor and the last no successor, so both links lead to the
    // contents page.
    EXPECT_TRUE(
        gbk(chm.read("/chm/000001/" + QString::number(ids.first()) + ".htm")).contains("href=\"List.htm\">上一章"));
    EXPECT_TRUE(
        gbk(chm.read("/chm/000001/" + QString::number(ids.last()) + ".htm")).contains("href=\"List.htm\">下一章"));

    // The toolbar's drop-down builds it again: the file is replaced, the bookcase keeps one row.
    form->command(cmd::Toolbar1Menu::ChmStyle)->trigger();
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook; }, 30000));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(rows("select count(*) from pri_mynovel where WJLJ like '%.chm'"), 1);
    core::Recordset rs;
    rs.open(ctx->DBConnection, "select MC, LB, ZZ, WJLJ from pri_mynovel");
    EXPECT_EQ(rs.field(0).toString() + "|" + rs.field(1).toString() + "|" + rs.field(2).toString(), "长篇|01|作者");
    EXPECT_EQ(rs.field(3).toString(), output);
    // Two builds have left the stored pages byte for byte as they were: links are rewritten in the
    // book's copies only.
    EXPECT_EQ(store(), before);
    EXPECT_FALSE(form->book().bIsMakeBook);
    EXPECT_TRUE(form->command(cmd::mnuBook)->isEnabled());
    // The working folders under temp must be gone once the build ends.
    EXPECT_TRUE(QDir(dir.file("temp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(EbooksWindow, CoverEditorSavesOnRequestAndUnreadOnlyTakesTheUnreadChapters)
{
    ctx->settings.bIsChmDefine = "1";
    ctx->settings.bIsNotReadChm = "1";
    const QList<qint64> ids = novelWithPages("000002", "封面书", 3, {});
    // Chapter 1 now counts as read, so with bIsNotReadChm on the book should hold chapters 2 and
    // 3.
    ctx->DBConnection.exec("update book_novelcontent set bIsRead='1' where id=?", {ids[0]});
    openWindow();
    selectNode("栏目000002");
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 3; }, 30000));
    form->command(cmd::tbrWebMenu::ListPage)->trigger();

    // 退出 cancels: no build, no row.
    auto answer = whenModal<ebooks::frmChm>([](ebooks::frmChm* editor) { editor->btnExit->trigger(); });
    form->command(cmd::mnuBook)->trigger();
    EXPECT_FALSE(QFile::exists(dir.file("out/封面书.chm")));
    EXPECT_EQ(rows("select count(*) from pri_mynovel"), 0);
    EXPECT_TRUE(QFile::exists(dir.file("chm/000002/index.htm"))); // the cover made from the template

    // The cover is edited, 制作 asks to save the edit, and the e-book shows it.
    answer = whenModal<ebooks::frmChm>([](ebooks::frmChm* editor) {
        QTreeWidgetItem* cover = editor->treeView1->topLevelItem(0)->child(0);
        editor->treeView1_NodeClick(cover);
        editor->txtContent->setPlainText("<p>自制封面 [[BookName]]</p>");
        // Armed inside the outer answer and before btnGen, whose trigger blocks on the question
        // whether to save.
        const auto inner = whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        editor->btnGen->trigger();
    });
    form->command(cmd::mnuBook)->trigger();
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook; }, 30000));
    const QString output = dir.file("out/封面书.chm");
    ASSERT_TRUE(QFile::exists(output)) << qPrintable(sink.messages.join("|"));
    // The stored cover keeps its placeholder so that it can be used again; only the copy inside
    // the book has it replaced, here by 封面书.
    EXPECT_EQ(core::ReadTextFile(dir.file("chm/000002/index.htm")), "<p>自制封面 [[BookName]]</p>");
    ebookstest::ChmFile chm(output);
    EXPECT_EQ(gbk(chm.read("/chm/000002/Index.htm")), "<p>自制封面 封面书</p>");
    EXPECT_FALSE(chm.entries().contains("/chm/000002/" + QString::number(ids[0]) + ".htm"));
    // Chapter 2 is the first one in this book, so its previous link goes to the contents page and
    // not to the chapter left out.
    EXPECT_TRUE(gbk(chm.read("/chm/000002/" + QString::number(ids[1]) + ".htm")).contains("href=\"List.htm\">上一章"));
    EXPECT_TRUE(gbk(chm.read("/chm/000002/ListChm.htm")).contains(QString::number(ids[2]) + ".htm"));
    // The novel was added without a category, which the bookcase row keeps as null.
    EXPECT_EQ(rows("select count(*) from pri_mynovel where LB is null"), 1);
}

TEST_F(EbooksWindow, CollectionOfThreeNovelsFromTheBatchMenuAndClosingStopsABuild)
{
    for (int n = 1; n <= 3; ++n)
        novelWithPages(QString("00001%1").arg(n), QString("合集书%1").arg(n), 4, {{1, "卷"}});
    openWindow();
    selectNode("栏目");
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 3; }, 30000));
    // The batch command works on the selected rows, which count from 1.
    for (int p = 1; p <= 3; ++p)
        form->book().selectRow(p, true);
    QAction* collection = form->command(cmd::extBooks);
    ASSERT_TRUE(collection && collection->isEnabled());
    EXPECT_TRUE(form->menu(cmd::extBookBatch)->actions().contains(collection));

    QString closedWith;
    auto answer = whenModal<ebooks::frmChmCollection>([&](ebooks::frmChmCollection* dialog) {
        EXPECT_EQ(dialog->txtName->text(), "小说合集");
        dialog->txtName->setText("三部曲");
        dialog->cmdOK->click();
        // Waiting inside the answer keeps events running while the dialog stays open; the
        // collection must be finished before Cancel is clicked, or the click would land in the
        // middle of the build.
        EXPECT_TRUE(waitFor([&] { return !dialog->bIsMaking; }, 60000)) << "the collection is still being made";
        // Copied while the dialog is certain to exist, because the check comes after the command
        // has returned.
        closedWith = dialog->lastOutput;
        dialog->cmdCancel->click();
    });
    collection->trigger();
    const QString output = dir.file("out/三部曲.chm");
    ASSERT_EQ(closedWith, output) << qPrintable(sink.messages.join("|"));
    ebookstest::ChmFile chm(output);
    EXPECT_TRUE(chm.entries().contains("/chm/CollectionList.htm"));
    // The collection's contents page has one such cell for each novel, so three novels give 3.
    EXPECT_EQ(gbk(chm.read("/chm/CollectionList.htm")).count("<td width=25%"), 3);
    EXPECT_EQ(rows("select count(*) from pri_mynovel where MC='三部曲' and LB is null and ZZ is null"), 1);

    // A compiler that hangs: closing the dialog stops the build, kills it and closes (a build that waited for it
    // would outlast the test's time limit).
    dir.write("bin/chmcmd", "#!/bin/sh\necho $$ > \"" + dir.file("bin/pid.part").toLocal8Bit() + "\"\n/bin/mv \"" +
                                dir.file("bin/pid.part").toLocal8Bit() + "\" \"" + dir.file("bin/pid").toLocal8Bit() +
                                "\"\nexec /bin/sleep 600\n");
    // The script needs the execute bit to be started as a program. It writes its process ID to
    // pid.part and then renames that file, so a file named pid is complete as soon as it exists.
    // exec turns the shell into sleep under the same ID, so the ID on file is that of the process
    // that hangs.
    QFile::setPermissions(dir.file("bin/chmcmd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // With bin as the whole search path, the name chmcmd can lead only to the script. That is also
    // why the script calls mv and sleep by their full paths.
    qputenv("PATH", dir.file("bin").toLocal8Bit());
    answer = whenModal<ebooks::frmChmCollection>([&](ebooks::frmChmCollection* dialog) {
        dialog->txtName->setText("停下");
        // The click and the close sit on separate timers, so the close does not depend on the
        // click having returned. Naming the dialog as context drops a timer whose dialog is
        // already gone.
        QTimer::singleShot(0, dialog, [dialog] { dialog->cmdOK->click(); });
        QTimer::singleShot(100, dialog, [&, dialog] {
            // Closing any earlier could come before the process exists, and then nothing would be
            // shown about killing it.
            EXPECT_TRUE(waitFor([&] { return QFile::exists(dir.file("bin/pid")); }, 60000))
                << "the maker never started";
            dialog->close(); // the close box
        });
    });
    collection->trigger();
    // The environment belongs to the whole test process, so the old search path is put back before
    // any assertion can leave the test.
    qputenv("PATH", path);
    const QByteArray pid = dir.read("bin/pid").trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // Signal 0 delivers nothing and only asks whether the process exists. One that was killed but
    // not yet waited for would still answer 0.
    EXPECT_NE(::kill(pid.toInt(), 0), 0); // killed and reaped
    EXPECT_FALSE(QFile::exists(dir.file("out/停下.chm")));
    EXPECT_TRUE(QDir(dir.file("temp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(form->book().bIsMakeBook);
}

TEST_F(EbooksWindow, VolumeLinkOffersToMakeThePagesAndShowsThem)
{
    // Volumes begin at chapters 1 and 3, so 乙 is the second volume and its page is vol2.htm.
    novelWithPages("000003", "分卷书", 4, {{1, "甲"}, {3, "乙"}});
    openWindow();
    selectNode("栏目000003");
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 4; }, 30000));
    form->command(cmd::tbrWebMenu::ListPage)->trigger();
    EXPECT_TRUE(core::ReadTextFile(dir.file("chm/000003/List.htm")).contains("<a href=vol2.htm>分卷阅读</a>"));

    QList<QUrl> shown;
    QObject frame; // the window outlives this test's body: the connection goes with it
    QObject::connect(&form->book(), &mainwindow::BookWindow::navigate, &frame, [&](const QUrl& url) { shown << url; });
    const QUrl link = QUrl::fromLocalFile(dir.file("chm/000003/vol2.htm"));
    sink.answer = true;
    // True means that the window has taken the click over: it asks, makes the volume pages and
    // then emits navigate with the same link. False lets the click go ahead unaided.
    EXPECT_TRUE(form->book().Web1_BeforeNavigate2(link));
    EXPECT_EQ(sink.questions, QStringList({"分卷阅读页尚未生成，是否现在生成？"}));
    EXPECT_TRUE(sink.messages.contains("分卷阅读页完成"));
    EXPECT_TRUE(core::ReadTextFile(dir.file("chm/000003/vol2.htm")).contains("分卷阅读2-乙"));
    EXPECT_EQ(shown, QList<QUrl>({link}));
    // Made, the link goes ahead by itself.
    EXPECT_FALSE(form->book().Web1_BeforeNavigate2(link));

    // The batch entries over the selected novels.
    selectNode("栏目");
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 1; }, 30000));
    form->book().selectRow(1, true);
    // Both files exist by now, so they are removed first; finding them later proves that the batch
    // commands wrote them.
    QFile::remove(dir.file("chm/000003/List.htm"));
    QFile::remove(dir.file("chm/000003/vol1.htm"));
    sink.messages.clear();
    form->command(cmd::extListFileGen)->trigger();
    form->command(cmd::extVolumeFileGen)->trigger();
    EXPECT_TRUE(QFile::exists(dir.file("chm/000003/List.htm")));
    EXPECT_TRUE(QFile::exists(dir.file("chm/000003/vol1.htm")));
    // Comparing the whole list also shows that each command reports once, in the order triggered.
    EXPECT_EQ(sink.messages, QStringList({"目录页生成完成", "分卷页生成完成"}));
}

TEST_F(EbooksWindow, OptionsReachTheEbookWindowSettings)
{
    openWindow();
    ctx->settings.chmBookmark = "";
    bool shown = false;
    const auto answer = whenModal<QDialog>([&](QDialog* options) {
        QPushButton* advanced = nullptr;
        // The button is looked up by its caption, including the & of its shortcut.
        for (QPushButton* b : options->findChildren<QPushButton*>())
            if (b->text() == "高级(&V)...")
                advanced = b;
        ASSERT_TRUE(advanced && advanced->isEnabled());
        // The settings window opens from inside the options dialog, so its answer is armed here,
        // before the click that blocks on it.
        const auto inner = whenModal<ebooks::frmChmSet>([&](ebooks::frmChmSet* set) {
            shown = true;
            EXPECT_FALSE(set->checks["chmBookmark"]->isChecked());
            set->texts["chmHomeUrl"]->setText("  http://x  ");
            set->cmdOK->click();
            // The options are rejected, yet the values stored by OK in the inner window must
            // remain: that window saves on its own.
            options->reject();
        });
        advanced->click();
    });
    form->command(cmd::mnuProp)->trigger();
    // Without this check a window that never opened would show only as wrong settings.
    EXPECT_TRUE(shown);
    EXPECT_EQ(ctx->settings.chmBookmark, "0");
    EXPECT_EQ(ctx->settings.chmHomeUrl, "http://x");
    EXPECT_TRUE(core::ReadTextFile(ctx->IniFilePath).contains("chmHomeUrl=http://x"));
}

TEST_F(EbooksWindow, ANovelMadeIntoAnEbookAndImportedComesBackAsItWas)
{
    // Pages as the program's own writer and first style write them, and the page files every install gets.
    ASSERT_TRUE(download::PageTemplates::InstallPageFiles(*ctx));
    // Set before the pages are written, so that the writer has a template to fill.
    ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    // The space in the name, like the one in the volume 下 卷 below, checks that blanks survive the
    // file name, the contents tree and the import.
    addNovel("000001", "往返 之书", QVariant(), "0", 1, "作者");
    QDir().mkpath(dir.file("chm/000001"));
    download::ChapterPageWriter pages(*ctx);
    for (int i = 1; i <= 4; ++i) {
        // A single arg() call fills both %1 marks, so i = 2 gives "第2章 标题2".
        const QString title = QString("第%1章 标题%1").arg(i);
        // Here every chapter carries its volume: 上卷 for 1 and 2, 下 卷 for 3 and 4.
        const qint64 id = addChapter("000001", title, "0", 100, "2024-05-01", "09:00:00", i <= 2 ? "上卷" : "下 卷");
        QString novelId = "000001", charset;
        ASSERT_TRUE(
            pages.WriteNovelFile(id, QString("第%1章的第一句，第二句。<br>第二行").arg(i), title, novelId, charset));
    }
    ASSERT_TRUE(ctx->DBConnection.exec("update book_novelcontent set ComeFrom='http://h/' || id || '.htm'"));
    // A real image file, so that its bytes can be compared once it has been through the book and
    // the import.
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(dir.file("pics")) && picture.save(dir.file("pics/pic.png")));

    openWindow();
    form->book().selectAndShowNode(form->book().tree().indexOfKey("栏目000001"));
    ASSERT_TRUE(waitFor([&] { return form->book().list().count() == 4; }, 30000));

    // 编辑章节属性: the second chapter gets a new title, on its row and on its page.
    selectChapter(2);
    auto answer = whenShown<chapters::frmAddContent>([](chapters::frmAddContent* d) {
        d->txtTitle->setText("第2章 改 名");
        d->cmdOK->click();
        if (d->isVisible())
            d->reject(); // refused: the test goes on and says what is wrong
    });
    form->command(cmd::extContentProp)->trigger();
    // This list counts from 0, so value(1) is the chapter at position 2. value() gives an empty
    // chapter if the list is too short, which fails the check instead of crashing.
    ASSERT_EQ(pageChapters("000001").value(1).title, "第2章 改 名") << qPrintable(sink.messages.join("|"));

    // 编辑章节内容: a picture inside a sentence and a table at the very end of the third chapter, then Save.
    selectChapter(3);
    // Set just before Save; without it the wait below could succeed before the editor has even
    // been handled.
    bool edited = false;
    answer = whenShown<editor::frmHtmlEdit>([&](editor::frmHtmlEdit* editor) {
        editor::frmHtmlEdit& e = *editor;
        ASSERT_TRUE(waitFor([&] { return e.isIdle(); }, 20000));
        ASSERT_TRUE(designScript(e, "pel.caretTop(); pel.find('第二句', 4)").toBool());
        // find() leaves the words selected. Collapsing to their start puts the picture in front of
        // 第二句 instead of in its place.
        designScript(e, "getSelection().collapseToStart(); true");
        // Replaces the running of the editor's dialogs: each is filled in and confirmed on the
        // spot, and the result set by its OK button is returned as if it had been shown.
        e.execDialog = [&](QDialog& d) {
            if (auto* image = qobject_cast<editor::frmInsertImage*>(&d)) {
                image->chooseFile = [&] { return dir.file("pics/pic.png"); };
                image->cmdBrowse->click();
                image->cmdOK->click();
            } else if (auto* table = qobject_cast<editor::frmTableInsert*>(&d)) {
                table->txtRows->setText("2");
                table->cmdOK->click();
            }
            return d.result();
        };
        e.command("mnuImage")->trigger();
        // The insertion has to settle before the caret is moved, or the table could end up in the
        // wrong place.
        ASSERT_TRUE(waitFor([&] { return e.isIdle(); }, 20000));
        // The caret where a click after the last line puts it: at the end of the text element.
        designScript(
            e,
            "var c = document.getElementById('content'), r = document.createRange();"
            "r.setStart(c, c.childNodes.length); getSelection().removeAllRanges(); getSelection().addRange(r); true");
        e.command("mnuInsertTable")->trigger();
        ASSERT_TRUE(waitFor([&] { return e.isIdle(); }, 20000));
        edited = true;
        e.command("Toolbar1.Save")->trigger();
    });
    form->command(cmd::extContentEdit)->trigger();
    ASSERT_TRUE(waitFor([&] { return edited && !QApplication::activeModalWidget(); }, 30000));

    // Read after both edits, so the imported novel is measured against the edited chapters.
    const QList<Chapter> before = pageChapters("000001");
    ASSERT_EQ(before.size(), 4);
    const QString page3 =
        core::ReadTextFile(dir.file("chm/000001/" + QString::number(form->book().chapterIdAt(3)) + ".htm"));
    // Saving must put the edited text back into its element, not wrap it in a second one with the
    // same id.
    EXPECT_EQ(page3.count("id=\"content\""), 1) << qPrintable(page3);
    const QString body3 = before[2].body;
    EXPECT_TRUE(body3.contains(QRegularExpression("第一句，<img src=\"[^\"]+pic.png\">第二句。"))) << qPrintable(body3);
    // The table was inserted at the end of the text, so it has to follow the last line.
    EXPECT_TRUE(body3.contains("<table") && body3.indexOf("<table") > body3.indexOf("第二行")) << qPrintable(page3);
    EXPECT_EQ(before[0].volume, "上卷");
    EXPECT_EQ(before[2].volume, "下 卷");

    // 制作成电子书: every link inside the book leads to a page it holds.
    form->command(cmd::tbrWebMenu::ListPage)->trigger();
    form->command(cmd::mnuBook)->trigger();
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook; }, 30000));
    const QString book = dir.file("out/往返 之书.chm");
    ASSERT_TRUE(QFile::exists(book)) << qPrintable(sink.messages.join("|"));
    ebookstest::ChmFile chm(book);
    ASSERT_TRUE(chm.isOpen());
    EXPECT_EQ(chm.deadLinks(), QStringList());
    EXPECT_TRUE(chm.entries().contains("/chm/000001/vol2.htm"));

    // 导入chm文件: titles, volumes, texts, the picture and the table as they were.
    auto* join = form->findChild<ebooks::EbooksJoin*>();
    // The importer is found as a child of the window, so its file chooser can be replaced before
    // the command runs.
    ASSERT_NE(join, nullptr);
    // The path is captured by value because the importer keeps this function after the test body
    // has ended.
    join->chooseFile = [book](const QString&, const QString&) { return book; };
    form->command(cmd::mnuGetchm)->trigger();
    // The import creates a second novel under the next ID and selects it, leaving the first one in
    // place for comparison.
    ASSERT_EQ(form->book().tree().selectedKey(), "栏目000002");
    const QList<Chapter> after = pageChapters("000002");
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].title, before[i].title) << i;
        EXPECT_EQ(after[i].volume, before[i].volume) << i;
        // The third chapter is compared separately below, because its picture link changes on
        // import.
        if (i != 2) {
            EXPECT_EQ(after[i].body, before[i].body) << i;
        }
    }
    // The picture now lives beside the pages that show it; everything else of the edited text is unchanged.
    const QRegularExpression src("<img src=\"([^\"]+)\">");
    // The captured address is relative to the page, so it is looked up in the new novel's own
    // folder.
    const QString name = src.match(after[2].body).captured(1);
    ASSERT_FALSE(name.isEmpty()) << qPrintable(after[2].body);
    EXPECT_EQ(dir.read("chm/000002/" + name), dir.read("pics/pic.png"));
    // Reducing the picture tag to a bare <img> on both sides leaves out the address, the one part
    // allowed to differ.
    EXPECT_EQ(QString(after[2].body).replace(src, "<img>"), QString(body3).replace(src, "<img>"));
    EXPECT_EQ(form->book().list().row(2).cells[0], "第2章 改 名");
}

TEST_F(EbooksWindow, AnEbookOfANovelWithoutACoverPictureShowsNoBrokenPicture)
{
    ctx->settings.bIsChmDefine = "1";
    novelWithPages("000004", "无封面", 2, {});
    openOnNovel("000004", 2);
    // 制作 in the cover editor, the cover as the template gives it.
    const auto answer = whenModal<ebooks::frmChm>([](ebooks::frmChm* editor) { editor->btnGen->trigger(); });
    form->command(cmd::mnuBook)->trigger();
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook; }, 30000));
    const QString output = dir.file("out/无封面.chm");
    ASSERT_TRUE(QFile::exists(output)) << qPrintable(sink.messages.join("|"));
    ebookstest::ChmFile chm(output);
    const QString cover = gbk(chm.read("/chm/000004/Index.htm"));
    EXPECT_TRUE(cover.contains("无封面")) << qPrintable(cover);
    // With no picture for the cover, the tag itself has to go, in any letter case; an empty one
    // would show as broken.
    EXPECT_FALSE(cover.contains("<img", Qt::CaseInsensitive)) << qPrintable(cover);
    EXPECT_FALSE(gbk(chm.read("/chm/000004/List.htm")).contains("<img", Qt::CaseInsensitive));
    EXPECT_EQ(chm.deadLinks(), QStringList());
}

TEST_F(EbooksWindow, AChapterWithoutAPageIsLeftOutOfTheEbookAndNamed)
{
    const QList<qint64> ids = novelWithPages("000005", "缺章", 3, {});
    QFile::remove(dir.file("chm/000005/" + QString::number(ids[1]) + ".htm")); // a download that failed
    openOnNovel("000005", 3);
    form->command(cmd::mnuBook)->trigger();
    // The notice may come after the flag has dropped, so the wait covers both.
    ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook && !sink.messages.isEmpty(); }, 30000));
    EXPECT_EQ(sink.messages, QStringList({ebooks::NovelChm::LeftOutMessage({"第2章"})}));
    ebookstest::ChmFile chm(dir.file("out/缺章.chm"));
    EXPECT_FALSE(chm.entries().contains("/chm/000005/" + QString::number(ids[1]) + ".htm"));
    EXPECT_EQ(chm.deadLinks(), QStringList());
    // With chapter 2 left out, the next link of chapter 1 leads straight to chapter 3.
    EXPECT_TRUE(gbk(chm.read("/chm/000005/" + QString::number(ids[0]) + ".htm"))
                    .contains("href=\"" + QString::number(ids[2]) + ".htm\">下一章"));
}

// The notice of chapters left out comes before the e-book opens, in the desktop's viewer or, where the desktop has
// none, in the program's own help window: the window that shows the book never stands over the notice.
TEST_F(EbooksWindow, TheNoticeOfChaptersLeftOutComesBeforeTheEbookOpens)
{
    const QList<qint64> ids = novelWithPages("000005", "缺章", 3, {});
    QFile::remove(dir.file("chm/000005/" + QString::number(ids[1]) + ".htm"));
    openOnNovel("000005", 3);
    const QString notice = ebooks::NovelChm::LeftOutMessage({"第2章"});
    for (const bool desktopOpens : {true, false}) {
        SCOPED_TRACE(desktopOpens ? "the desktop's viewer" : "the help window");
        // Both rounds build the same book and give the same notice, so the first round's messages
        // must not count in the second.
        sink.messages.clear();
        // What had been said when the book was handed to the desktop, and when the help window showed.
        auto saidAtOpen = std::make_shared<QStringList>();
        // The opener stays in ctx after the round ends, so it shares ownership of the list instead
        // of referring to a local.
        ctx->urlOpener = [this, saidAtOpen, desktopOpens](const QUrl&) {
            *saidAtOpen << sink.messages.join('|');
            return desktopOpens;
        };
        form->command(cmd::mnuBook)->trigger();
        // Even if nothing had been said, an empty string would be added to the list. The wait
        // therefore ends once the book is opened, and the comparison below reports a missing
        // notice.
        ASSERT_TRUE(waitFor([&] { return !form->book().bIsMakeBook && !saidAtOpen->isEmpty(); }, 60000));
        EXPECT_EQ(*saidAtOpen, QStringList{notice});
        if (!desktopOpens) {
            // The help window shows the book after the notice; what it then says of itself comes after both.
            ASSERT_TRUE(waitFor([&] { return form->findChild<ebooks::frmHelp*>() != nullptr; }, 30000));
            ASSERT_EQ(sink.messages.size(), 2);
            EXPECT_EQ(sink.messages[0], notice);
            EXPECT_TRUE(sink.messages[1].startsWith(QStringLiteral("电子书已制作完成。")))
                << qPrintable(sink.messages[1]);
        }
    }
}
