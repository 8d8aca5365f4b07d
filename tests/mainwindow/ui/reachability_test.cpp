// Commands that had no way in: each is reached from its place in the running window and does its work.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/editornames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/widgets/trayicon.h"
#include "ebooks/ui/frmhelp.h"
#include "library/join/treeevents.h"
#include "mainwindow/ui/frmbook.h"
#include "support/fakexdgopen.h"
#include "support/focus.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWebEngineView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

// Keeps one main window over the library that LibraryFixture provides. A test fills the library
// first if it needs rows, then calls open(), then picks a node with select(), and finds commands
// through entry() so that their place in the menus is tested as well.
class Reach : public LibraryFixture
{
protected:
    // Returns void because ASSERT_TRUE leaves the function with a bare return. The opener is
    // replaced before the window loads, so addresses are collected in opened and reported as
    // handled instead of going to the desktop.
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        ctx->urlOpener = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        form->Form_Load();
        form->show();
        // Loading goes on after Form_Load() returns, so events are run until bIsLoading drops, for
        // 30 seconds at the longest.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // Novels 000001 and 000002 belong to category 01, while 000003 gets a null category, which
    // leaves it free to be moved into one. Only 000001 has chapters.
    void addLibrary()
    {
        addCategory("01", "玄幻");
        addNovel("000001", "星辰变", "01", "0", 1, QString(), "https://example.invalid/list.htm");
        addNovel("000002", "盘龙", "01", "0", 2);
        addNovel("000003", "凡人", QVariant(), "0", 3);
        for (int i = 1; i <= 3; ++i) {
            ids << addChapter("000001", QStringLiteral("第%1章").arg(i), "0", 100, "2024-05-01", "09:07:33");
            // The page is named after the id that addChapter() returned, not after i; i only
            // numbers the title, so i = 2 gives 第2章 in both the row and the page.
            dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids.last()),
                      QStringLiteral("<html><head><title>第%1章</title></head><body><p>正文</p></body></html>")
                          .arg(i)
                          .toUtf8());
        }
    }
    // Shows the node with this key and leaves exactly the wanted list row selected. Rows count
    // from 1, so the default 0 means that no row is selected.
    void select(const QString& key, int row = 0)
    {
        mainwindow::BookWindow& book = form->book();
        book.selectAndShowNode(book.tree().indexOfKey(key));
        // Showing a node may leave a selection behind; clearing it first keeps the commands that
        // follow to the one row chosen here.
        book.clearListSelection();
        if (row)
            book.selectRow(row, true);
    }
    // The entry of a menu, found by walking it as a user opens it.
    QAction* entry(core::CommandName menu, core::CommandName command) const
    {
        QMenu* m = form->menu(menu);
        if (!m)
            return nullptr;
        // A submenu may carry the name on its QMenu rather than on the action that opens it, so
        // both are compared. Only the menu's own level is searched, and nullptr tells the caller
        // that the command does not sit there.
        const QString name = command.toString();
        for (QAction* a : m->actions())
            if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name))
                return a;
        return nullptr;
    }
    // Lists the novel keys in tree order. Nodes count from 1, and the size test drops the root,
    // whose key is the bare two characters 栏目, while 栏目000001 has eight and stays.
    QStringList novelOrder() const
    {
        QStringList keys;
        const mainwindow::NavTreeModel& tree = form->book().tree();
        for (int i = 1; i <= tree.count(); ++i)
            if (tree.node(i).key.startsWith("栏目") && tree.node(i).key.size() > 2)
                keys << tree.node(i).key;
        return keys;
    }
    // Built on *ctx and *registry. As a member of the derived class it is destroyed before the
    // members of LibraryFixture.
    std::unique_ptr<frmBook> form;
    QList<qint64> ids;
    // Addresses passed to the recording opener, in order; it stays empty while a test puts another
    // opener in place.
    QList<QUrl> opened;
};

} // namespace

TEST_F(Reach, DownloadLogsUnderTheViewMenu)
{
    addLibrary();
    open();
    QAction* log = entry(cmd::mnuView, cmd::mnuDownLog);
    ASSERT_TRUE(log && log->isEnabled());
    QStringList names;
    for (QAction* a : log->menu()->actions())
        if (!a->isSeparator())
            names << a->objectName();
    // Compares names and order together, with separators left out, so moving an entry within the
    // menu fails here too.
    EXPECT_EQ(names, (QStringList{"mnuDownToday", "mnuDownYesterday", "mnuDownBefDay", "mnuDown100", "mnuDown200",
                                  "mnuDown500", "mnuDown1000", "mnuDownWait", "mnuDownError"}));
    // This index counts separators as well: mnuDown100 is at 3 among the names above, and a
    // separator ahead of it makes that 4.
    log->menu()->actions().at(4)->trigger(); // 最近100章
    // The page loads asynchronously, so its title is awaited rather than read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Web1->title() == QStringLiteral("下载日志最近100章"); }, 30000))
        << qPrintable(form->Web1->title());
}

TEST_F(Reach, ChapterMenuHoldsTheReDownloadsEditingAndTheOutsideBrowser)
{
    addLibrary();
    open();
    select("栏目000001", 2);
    QAction* renew = entry(cmd::extmnuTitle, cmd::mnuReNewMenu);
    ASSERT_TRUE(renew && renew->isEnabled());
    QStringList names;
    for (QAction* a : renew->menu()->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{"extContentReNew", "mnuReNewEmpty", "mnuLackPicReNew", "mnuPic2TxtReNew",
                                  "mnuVolumeReNew", "mnuOtherInfoReNew", "mnuEqual"}));

    // The drop-down item and the menu entry reach the same search for chapters lacking pictures.
    form->command(cmd::tbrWebMenu::ReNewLackPic)->trigger();
    form->command(cmd::mnuLackPicReNew)->trigger();
    EXPECT_EQ(sink.messages, (QStringList{"没有缺图章节", "没有缺图章节"}));
    EXPECT_TRUE(form->command(cmd::tbrWebMenu::Equal)->isEnabled());
    // The question is answered with no, so the test sees what would be done without going through
    // with it.
    sink.answer = false;
    form->command(cmd::tbrWebMenu::Equal)->trigger();
    ASSERT_FALSE(sink.questions.isEmpty());
    EXPECT_TRUE(sink.questions.last().startsWith("同步处理如下")) << qPrintable(sink.questions.last());

    // 编辑章节内容 sits under 编辑 and opens the built-in editor.
    QAction* edit = entry(cmd::extEdit, cmd::extContentEdit);
    ASSERT_TRUE(edit && edit->isEnabled());
    QString editorClass;
    QObject frame; // the timer goes with this test, fired or not
    // Queued before the trigger because the editor is modal: trigger() comes back only once it is
    // closed, so the check has to run from inside the editor's event loop. The class name is taken
    // before close(), after which the widget may be gone.
    QTimer::singleShot(0, &frame, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 30000));
        editorClass = QString::fromLatin1(QApplication::activeModalWidget()->metaObject()->className());
        QApplication::activeModalWidget()->close();
    });
    edit->trigger();
    EXPECT_EQ(editorClass, QStringLiteral("editor::frmHtmlEdit"));

    QAction* outside = entry(cmd::extmnuTitle, cmd::extIEOpen);
    ASSERT_TRUE(outside && outside->isEnabled());
    outside->trigger();
    EXPECT_FALSE(opened.isEmpty());
}

// Without a program for it on the desktop (xdg-open ends with 3), what 在外部浏览器中打开, 制作成Word文档 › 是 and
// 意见建议 hand over is named, the address on a line of its own to be copied; the window stays usable while
// xdg-open runs.
TEST_F(Reach, WhatTheDesktopCouldNotOpenIsNamed)
{
    addLibrary();
    open();
    ctx->urlOpener = nullptr; // the program's own way: xdg-open
    testsupport::FakeXdgOpen xdg(3);
    select("栏目000001", 2);
    QAction* outside = entry(cmd::extmnuTitle, cmd::extIEOpen);
    ASSERT_TRUE(outside && outside->isEnabled());
    outside->trigger();
    EXPECT_TRUE(sink.messages.isEmpty()); // the answer comes when xdg-open has ended
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
    const QString address = QStringLiteral("http://fixture.example/第2章");
    EXPECT_EQ(sink.messages, QStringList{"系统中没有能打开此网址的程序（浏览器），或该程序打开失败。请复制下面的网址，"
                                         "在浏览器中打开：\n" +
                                         address});
    // The message shows the address in readable form, while xdg-open receives it percent-encoded,
    // so 第 arrives as %E7%AC%AC.
    EXPECT_EQ(xdg.asked(), QStringList{"1|" + QUrl(address).toString(QUrl::FullyEncoded)});

    // The next comparison covers the whole list, so the message about the chapter has to go first.
    sink.messages.clear();
    sink.answer = true; // 是: open the document
    QAction* document = entry(cmd::mnuBookMore, cmd::mnuBookDoc);
    ASSERT_TRUE(document && document->isEnabled());
    document->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
    ASSERT_EQ(sink.questions.size(), 1);
    // Cuts the path out of the question: the first section() keeps what follows 小说已制作到, the second
    // what precedes ，是否打开此文件. From 小说已制作到/tmp/a.doc，是否打开此文件 it leaves /tmp/a.doc.
    const QString file = sink.questions[0].section("小说已制作到", 1).section("，是否打开此文件", 0, 0);
    ASSERT_TRUE(QFile::exists(file)) << qPrintable(sink.questions[0]);
    const QFileInfo info(file);
    EXPECT_EQ(sink.messages, QStringList{"系统中没有能打开此文件的程序，或该程序打开失败。\n文件：" + info.fileName() +
                                         "\n所在目录：" + info.absolutePath()});

    // 意见建议: the mail to the maker, through the same opener.
    sink.messages.clear();
    QAction* mail = entry(cmd::mnuH, cmd::mnuMail);
    ASSERT_TRUE(mail && mail->isEnabled());
    mail->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
    EXPECT_EQ(sink.messages,
              QStringList{"系统中没有能写邮件的程序，或该程序打开失败。请把邮件发到下面的地址：\npelvora@example.org"});
    // Index 2 is the third hand-over, after the chapter and the document. value() yields an empty
    // string if there were fewer, so the comparison fails instead of reading past the end.
    EXPECT_EQ(xdg.asked().value(2), "1|mailto:pelvora@example.org");
}

TEST_F(Reach, LastSearchAndKeys)
{
    addLibrary();
    open();
    select("栏目000001", 1);
    QAction* last = entry(cmd::mnuNovel, cmd::mnuLastSearch);
    ASSERT_TRUE(last && last->isEnabled());
    // No search has been made in this test, so the command answers with a message instead of
    // showing results.
    last->trigger();
    EXPECT_EQ(sink.messages, QStringList{"上次搜索结果为空或尚未进行搜索"});

    // Key presses reach the window's shortcuts only while it is active, and the list needs the
    // focus for the keys that act on it.
    ASSERT_TRUE(testsupport::activate(form.get()));
    ASSERT_TRUE(testsupport::focusOn(form->ListView1));
    QTest::keyClick(form->ListView1, Qt::Key_F11);
    EXPECT_TRUE(form->isFullScreenLayout());
    // The same key toggles: the first press enters the full-screen layout and the second leaves
    // it.
    QTest::keyClick(form->ListView1, Qt::Key_F11);
    EXPECT_FALSE(form->isFullScreenLayout());
    // F1: the help window shows the guide (the desktop's viewer only when preferred), or the file's absence is said.
    sink.messages.clear();
    QTest::keyClick(form->ListView1, Qt::Key_F1);
    auto* help = form->findChild<ebooks::frmHelp*>();
    // Exactly one outcome may occur: a visible help window, an opened address or a message.
    // Nothing was opened before in this test and the messages were just cleared, so a shown window
    // gives 1 + 0 + 0.
    EXPECT_EQ(int(help && help->isVisible()) + opened.size() + sink.messages.size(), 1);
    if (help)
        help->close();
    // The help window may have taken the activation, so the main window gets it back before the
    // next key.
    ASSERT_TRUE(testsupport::activate(form.get()));
    // Del in the chapter list asks before deleting the selected chapters.
    sink.answer = false;
    ASSERT_TRUE(testsupport::focusOn(form->ListView1));
    QTest::keyClick(form->ListView1, Qt::Key_Delete);
    EXPECT_EQ(sink.questions, QStringList{"您是否确定删除选中的章节吗?"});
}

TEST_F(Reach, NovelMovesSitInTheNovelMenuAndTheTreePopup)
{
    addLibrary();
    open();
    select("栏目000002");
    QAction* go = entry(cmd::mnuNovel, cmd::mnuBookGo);
    ASSERT_TRUE(go && go->isEnabled());
    QAction* up = nullptr;
    // mnuBookGo is itself a submenu, so its entries are searched one level below what entry()
    // covers.
    for (QAction* a : go->menu()->actions())
        if (a->objectName() == "mnuBookUp")
            up = a;
    ASSERT_TRUE(up && up->isEnabled());
    up->trigger();
    // Read after the trigger, so it shows the tree as the move left it; 000002 was added behind
    // 000001 and must now stand ahead of it.
    const QStringList order = novelOrder();
    EXPECT_LT(order.indexOf("栏目000002"), order.indexOf("栏目000001"));
    EXPECT_FALSE(entry(cmd::extBookBatch, cmd::mnuBookUp)) << "the batch popup has no selected novel node";
}

TEST_F(Reach, DraggingNovelRowsOntoACategoryMovesThem)
{
    addLibrary();
    open();
    // The root node lists the novels, including 000003, which has no category.
    select("栏目");
    mainwindow::BookWindow& book = form->book();
    // Rows count from 1, so 0 is free to mean that the novel was not found.
    int row = 0;
    for (int p = 1; p <= book.list().count(); ++p)
        if (book.list().row(p).key == "栏目000003")
            row = p;
    ASSERT_GT(row, 0);
    book.selectRow(row, true);

    // indexOfKey() gives the model's own node number, and indexOf() turns that into the
    // QModelIndex the view needs.
    const QModelIndex category = book.tree().indexOf(book.tree().indexOfKey("组别01"));
    QWidget* viewport = form->tvwBar->viewport();
    // visualRect() is in viewport coordinates, which is why the events below go to the viewport
    // and not to the tree itself.
    const QPoint at = form->tvwBar->visualRect(category).center();
    // The drag events keep only a pointer to this object, so it has to outlive all three.
    QMimeData data;
    data.setData(library::TreeEvents::mimeType(), "栏目000003");
    // Enter, move and drop follow one another as in a real drag, all at the centre of the
    // category's row.
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(book.tree().selectedKey(), "栏目") << "hovering does not show another node";
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);

    // Looked up again by key, because the move may have changed the node numbers. The parent field
    // is a node number too, so it is resolved through node().
    const int node = book.tree().indexOfKey("栏目000003");
    ASSERT_GT(node, 0);
    EXPECT_EQ(book.tree().node(book.tree().node(node).parent).key, "组别01");
}

TEST_F(Reach, ListCommandsWorkOnTheNovelList)
{
    addLibrary();
    open();
    select("栏目");
    QAction* width = entry(cmd::mnuView, cmd::mnuTitleWidth);
    ASSERT_TRUE(width && width->isVisible() && width->isEnabled());
    width->trigger();
    EXPECT_EQ(sink.messages, QStringList{"保存完成"});

    ASSERT_TRUE(testsupport::activate(form.get()));
    ASSERT_TRUE(testsupport::focusOn(form->ListView1));
    QTest::keyClick(form->ListView1, Qt::Key_A, Qt::ControlModifier);
    for (int p = 1; p <= form->book().list().count(); ++p)
        EXPECT_TRUE(form->book().isRowSelected(p)) << p;
    // All rows are selected at this point, so row 1 being unselected afterwards shows that the
    // selection moved and was not merely extended.
    QTest::keyClick(form->ListView1, Qt::Key_L, Qt::ControlModifier); // 跳至最后一章 moves the selection
    const int count = form->book().list().count();
    EXPECT_TRUE(form->book().isRowSelected(count));
    EXPECT_FALSE(form->book().isRowSelected(1));
}

TEST_F(Reach, ContentsButtonOpensItsPageAndItsDropDown)
{
    addLibrary();
    open();
    select("栏目000001", 1);
    QAction* list = form->command(cmd::tbrWeb::ListHtm);
    ASSERT_TRUE(list && list->isEnabled());
    ASSERT_TRUE(list->menu());
    QStringList on, off;
    // Sorts the entries by state, so one pass checks both which are enabled, in order, and that
    // none is disabled.
    for (QAction* a : list->menu()->actions())
        if (!a->isSeparator())
            (a->isEnabled() ? on : off) << a->objectName();
    EXPECT_EQ(on, (QStringList{"tbrWeb.menu.ListPage", "tbrWeb.menu.VolumeSet", "tbrWeb.menu.VolumeGen",
                               "tbrWeb.menu.AllText"}));
    EXPECT_TRUE(off.isEmpty());
    // With the page removed first, finding it afterwards proves that the button wrote it.
    QFile::remove(dir.path() + "/chm/000001/list.htm");
    list->trigger();
    // Either spelling counts, since file names on Linux are case-sensitive.
    EXPECT_TRUE(QFile::exists(dir.path() + "/chm/000001/list.htm") ||
                QFile::exists(dir.path() + "/chm/000001/List.htm"));
    EXPECT_TRUE(form->tbrWeb->isEnabled());
}

TEST_F(Reach, GreyedButtonsStayGreyAfterAToolbarClick)
{
    open(); // an empty library: the chapter buttons are off
    QAction* prop = form->command(cmd::tbrWeb::ContentProp);
    ASSERT_FALSE(prop->isEnabled());
    form->command(cmd::tbrWeb::Refresh)->trigger();
    // The button is checked apart from its action, because a widget can be enabled or disabled on
    // its own.
    QWidget* button = form->tbrWeb->widgetForAction(prop);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());
    // A disabled button ignores the click, so the command does not run and leaves no message.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(Reach, ARefusedCloseKeepsTheTrayIcon)
{
    // Set before open(), so that the window loads with the setting already on.
    ctx->settings.bIsNotify = "1";
    addLibrary();
    open();
    auto* tray = form->findChild<core::widgets::TrayIcon*>();
    ASSERT_TRUE(tray && tray->isAdded());
    form->book().bIsDownloading = true;
    // A running download makes the window refuse to close; close() then returns false and the icon
    // must still be there.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(tray->isAdded());
    // Cleared so that the window is not torn down while it still counts as downloading.
    form->book().bIsDownloading = false;
}
