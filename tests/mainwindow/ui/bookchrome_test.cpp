// The pieces around the main window joined to it: the browser toolbar from the saved layout, the hand-off from a
// later start, the boss key, the popup and the launchers.
#include "libraryfixture.h"
#include "support/testfolders.h"

#include "app/assembly.h"
#include "app/logic/handofffake.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/readingnames.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/toolsnames.h"

#include "app/instanceguard.h"
#include "core/library/settingsstore.h"
#include "library/ui/frmaddnovel.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/ui/bookchrome.h"
#include "mainwindow/ui/frmbook.h"
#include "mainwindow/ui/panepage.h"
#include "tools/databasemaintenance.h"
#include "tools/ui/frmdbmaintain.h"
#include "core/storage/database.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWebEngineView>

#include <atomic>

namespace cmd = core::cmd;

using app::HandOff;
using app::InstanceGuard;
using mainwindow::BookChrome;
using mainwindow::frmBook;
using testsupport::LibraryFixture;
using testsupport::waitUntil;

namespace {

// Counts the add-novel dialogs that open, and how many show at once.
class AddNovelWatch : public QObject
{
public:
    AddNovelWatch() { qApp->installEventFilter(this); }
    library::frmAddNovel* dialog() const
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<library::frmAddNovel*>(w); d && d->isVisible())
                return d;
        }
        return nullptr;
    }
    int opened = 0;
    int mostShowing = 0;
    // Runs inside the dialog's own event loop, once it shows.
    std::function<void(library::frmAddNovel*)> onOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<library::frmAddNovel*>(watched)) {
            ++opened;
            int showing = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                showing += qobject_cast<library::frmAddNovel*>(w) && w->isVisible();
            mostShowing = std::max(mostShowing, showing);
            if (onOpen) {
                QPointer<library::frmAddNovel> d(qobject_cast<library::frmAddNovel*>(watched));
                QTimer::singleShot(0, this, [this, d] {
                    if (d)
                        onOpen(d);
                });
            }
        }
        return false;
    }
};

class Chrome : public LibraryFixture
{
protected:
    void open()
    {
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
        ASSERT_TRUE(form->chrome());
    }
    BookChrome& chrome() { return *form->chrome(); }
    bool enabled(core::CommandName name) { return form->command(name) && form->command(name)->isEnabled(); }
    QStringList webKeys() const
    {
        QStringList keys;
        for (QAction* a : form->tbrWeb->actions()) {
            if (a->isVisible())
                keys << (a->isSeparator() ? a->objectName() : a->data().toString());
        }
        return keys;
    }
    app::Assembly& assembly() { return app::Assembly::of(*form); }
    // The user's clipboard a test put there would be taken by the next add dialog of any test on the display.
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        LibraryFixture::TearDown();
    }
    std::unique_ptr<frmBook> form;
};

} // namespace

TEST_F(Chrome, BrowserToolbarFollowsTheSavedLayout)
{
    ctx->settings.tbrWebKey = "Back,Bogus,NN1,TotalView,Back,ContentReNew";
    open();
    EXPECT_EQ(webKeys().join(','), "Back,NN1,TotalView,ContentReNew");
    EXPECT_EQ(form->command(cmd::tbrWeb::TotalView)->toolTip(), "小说总览");
    // Buttons whose commands stand keep their handlers on the rebuilt toolbar.
    EXPECT_TRUE(form->book().commands().isBuilt(cmd::tbrWeb::Back));
    EXPECT_TRUE(form->book().commands().isBuilt(cmd::tbrWeb::TotalView));
}

TEST_F(Chrome, LaunchersThatStandAreEnabledOthersWait)
{
    open();
    const auto& table = form->book().commands();
    for (const core::CommandName name :
         {cmd::mnuAbout, cmd::mnuDayTip, cmd::mnuToolbarDefine, cmd::mnuHelp, cmd::mnuNews})
        EXPECT_TRUE(enabled(name)) << name.view();
    // The windows of other areas: enabled only once their area has joined them, never faked.
    for (const core::CommandName name :
         {cmd::mnuBackUp, cmd::mnuCheck, cmd::mnuSite, cmd::mnuSiteSignSet, cmd::mnuMyBooks, cmd::mnuProp}) {
        if (!table.isBuilt(name)) {
            EXPECT_FALSE(enabled(name)) << name.view();
        }
    }
    // A toolbar button or item joins once the command it runs stands.
    if (!table.isBuilt(cmd::mnuBook) && !table.isBuilt(cmd::mnuBookTxt)) {
        EXPECT_FALSE(table.isBuilt(cmd::Toolbar1::Book));
        form->joinCommand(cmd::mnuBook, [] {});
        EXPECT_TRUE(table.isBuilt(cmd::Toolbar1::Book));
        EXPECT_TRUE(table.isBuilt(cmd::Toolbar1Menu::ChmStyle));
        EXPECT_FALSE(table.isBuilt(cmd::Toolbar1Menu::TxtStyle));
    }
    const std::pair<core::CommandName, const char*> items[] = {{cmd::Toolbar1Menu::Prop, "Prop"},
                                                               {cmd::Toolbar1Menu::Site, "Site"},
                                                               {cmd::Toolbar1Menu::SiteSignSet, "SiteSignSet"},
                                                               {cmd::Toolbar1Menu::ContentSet, "ContentSet"}};
    for (const auto& [item, key] : items)
        EXPECT_EQ(table.isBuilt(item), table.isBuilt(*mainwindow::MainToolbar::commandForMenuItem(key))) << key;
}

TEST_F(Chrome, LauncherEntriesReadAsTheirCaptions)
{
    open();
    const std::pair<core::CommandName, const char*> entries[] = {{cmd::mnuAbout, "关于(&A)"},
                                                                 {cmd::mnuCheck, "常见问题检测"},
                                                                 {cmd::mnuDayTip, "每日一贴(&D)"},
                                                                 {cmd::mnuHelp, "帮助"},
                                                                 {cmd::mnuMail, "意见建议(&M)"},
                                                                 {cmd::mnuNews, "最新版本情况"},
                                                                 {cmd::mnuMyBooks, "我的书柜(&C)"},
                                                                 {cmd::mnuNovelArray, "小说排行榜"},
                                                                 {cmd::mnuProp, "参数设置(&P)"},
                                                                 {cmd::mnuSite, "更多小说网站设置"},
                                                                 {cmd::mnuSiteSignSet, "小说正文标志设置"},
                                                                 {cmd::mnuToolbarDefine, "自定义工具栏"},
                                                                 {cmd::mnuBackUp, "备份/还原"}};
    for (const auto& [name, caption] : entries) {
        QAction* a = form->command(name);
        ASSERT_TRUE(a) << name.view();
        EXPECT_EQ(a->text(), QString::fromUtf8(caption)) << name.view();
    }
}

TEST_F(Chrome, SecondStartHandsItsAddressToNew)
{
    open();
    AddNovelWatch watch;
    QString clipboard, listUrl;
    watch.onOpen = [&](library::frmAddNovel* dialog) {
        clipboard = QApplication::clipboard()->text();
        listUrl = dialog->txtListUrl->text();
        dialog->reject();
    };
    // What the user copied last stays on the clipboard: the hand-off does not write there.
    QApplication::clipboard()->setText(QStringLiteral("用户自己复制的一段话"));
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    assembly().listen(first);
    ASSERT_TRUE(InstanceGuard(dir.path()).anotherIsRunning(HandOff::textFor("https://a.com/b/||书名-站")));
    ASSERT_TRUE(waitUntil([&] { return watch.opened == 1 && !watch.dialog(); }));
    EXPECT_EQ(clipboard, "用户自己复制的一段话");
    EXPECT_EQ(QApplication::clipboard()->text(), "用户自己复制的一段话");
    EXPECT_EQ(listUrl, "https://a.com/b/");

    // While loading, a hand-off is dropped.
    form->book().bIsLoading = true;
    assembly().handOff().setText(HandOff::textFor("file:///tmp/x"));
    waitUntil([&] { return !assembly().handOff().pending(); });
    form->book().bIsLoading = false;
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(assembly().handOff().text(), HandOff::restingText());
}

TEST_F(Chrome, AFloodOfHandOffsLeavesOneDialog)
{
    open();
    AddNovelWatch watch;
    InstanceGuard first(dir.path());
    ASSERT_TRUE(first.listen());
    assembly().listen(first);
    int received = 0;
    QObject::connect(&first, &InstanceGuard::handedOff, form.get(), [&] { ++received; });

    // With the dialog open, a thousand hand-offs of every kind arrive; it closes once they are all in.
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    const QString name = first.serverName();
    std::unique_ptr<QThread> flood;
    QTimer closer;
    watch.onOpen = [&](library::frmAddNovel* dialog) {
        if (flood)
            return;
        flood = testsupport::floodHandOffs(
            name, 1000,
            [](int i) {
                return i % 3 == 0   ? QByteArray(i + 1, '\x07')
                       : i % 3 == 1 ? "addnew file:///tmp/" + QByteArray::number(i) + "\n"
                                    : "addnew http://a.com/" + QByteArray(10000, 'y') + "\n";
            },
            sent, done);
        QPointer<library::frmAddNovel> d(dialog);
        QObject::connect(&closer, &QTimer::timeout, [&, d] {
            if (done && received == sent + 1 && d) {
                closer.stop();
                d->reject();
            }
        });
        closer.start(20);
    };
    ASSERT_TRUE(InstanceGuard(dir.path()).anotherIsRunning(HandOff::textFor("http://a.com/first/")));
    waitUntil([&] { return done && received == sent + 1 && !watch.dialog(); }, 150000);
    if (flood)
        flood->wait();
    EXPECT_EQ(sent, 1000);
    EXPECT_EQ(received, 1001);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(watch.mostShowing, 1);
    EXPECT_TRUE(form->isVisible());

    // The program still takes the next hand-off.
    QString listUrl;
    watch.onOpen = [&](library::frmAddNovel* dialog) {
        listUrl = dialog->txtListUrl->text();
        dialog->reject();
    };
    ASSERT_TRUE(InstanceGuard(dir.path()).anotherIsRunning(HandOff::textFor("http://a.com/last/")));
    ASSERT_TRUE(waitUntil([&] { return watch.opened == 2 && !watch.dialog(); }));
    EXPECT_EQ(listUrl, "http://a.com/last/");
}

TEST_F(Chrome, BossKeyHidesAndTheKeyBringsTheWindowBack)
{
    ctx->settings.BossKey = "Shift+q";
    open();
    QSet<int> down;
    chrome().bossKey().keyDown = [&](int key) { return down.contains(key); };
    QTest::keyClick(form->tvwBar, Qt::Key_Q);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form->tvwBar, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chrome().bossKey().tmrBoss.isActive(); }, 30000));
    down = {Qt::Key_Q, Qt::Key_Shift};
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 30000));

    // The key is still held: its repeats, and what the page passes on of them, leave the window shown.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"), true);
        QApplication::sendEvent(form->tvwBar, &repeat);
        emit form->page()->keys()->pressed(Qt::Key_Q, 1, false);
        QTest::qWait(120);
        EXPECT_TRUE(form->isVisible()) << i;
    }
    // Let go, a new press hides it again.
    down.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chrome().bossKey().isHeld(); }, 30000));
    QTest::keyClick(form->tvwBar, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_FALSE(form->isVisible());
}

// The boss key hides the popup announcing new chapters with the window, and no popup comes while the window is
// hidden; back, the next new chapter is announced again.
TEST_F(Chrome, TheBossKeyHidesThePopupToo)
{
    ctx->settings.BossKey = "Q";
    open();
    ctx->MessageTitle = "《星辰变》出新章节\"第三章\"了，点此看看。";
    chrome().showNewChapterMessage();
    ASSERT_TRUE(chrome().popup());
    const QPointer<QWidget> popup = chrome().popup();
    EXPECT_TRUE(popup->isVisible());
    QSet<int> down;
    chrome().bossKey().keyDown = [&](int key) { return down.contains(key); };
    QTest::keyClick(form->tvwBar, Qt::Key_Q);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(popup.isNull() || !popup->isVisible());
    EXPECT_FALSE(ctx->bIsMessageVisible);
    chrome().showNewChapterMessage();
    EXPECT_FALSE(chrome().popup() && chrome().popup()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chrome().bossKey().tmrBoss.isActive(); }, 30000));
    chrome().showNewChapterMessage();
    EXPECT_FALSE(chrome().popup() && chrome().popup()->isVisible());

    down = {Qt::Key_Q};
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 30000));
    chrome().showNewChapterMessage();
    ASSERT_TRUE(chrome().popup());
    EXPECT_TRUE(chrome().popup()->isVisible());
}

TEST_F(Chrome, PopupOpensTheNewestChapterAndClosesWithTheWindow)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变", "01");
    const qint64 id = addChapter("000001", "第三章", "0");
    dir.write(QStringLiteral("chm/000001/%1.htm").arg(id), "<html><body>正文</body></html>");
    open();
    ctx->MessageTitle = "《星辰变》出新章节\"第三章\"了，点此看看。";
    ctx->MessageText = dir.file(QStringLiteral("chm/000001/%1.htm").arg(id));
    chrome().showNewChapterMessage();
    ASSERT_TRUE(chrome().popup());
    EXPECT_TRUE(ctx->bIsMessageVisible);
    EXPECT_EQ(chrome().popup()->lblMessage->text(), ctx->MessageTitle);
    const QPointer<QWidget> clicked = chrome().popup();
    QTest::mouseClick(chrome().popup()->lblMessage, Qt::LeftButton);
    EXPECT_FALSE(ctx->bIsMessageVisible);

    // The next one comes before the clicked one's deferred delete: that one is not left behind to outlive the
    // window and the program context.
    chrome().showNewChapterMessage();
    ASSERT_TRUE(ctx->bIsMessageVisible);
    const QPointer<QWidget> popup = chrome().popup();
    EXPECT_TRUE(clicked.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().toLocalFile() == ctx->MessageText; }, 30000));
    form->close();
    EXPECT_FALSE(ctx->bIsMessageVisible);
    // The popup goes with the window, while the program context it writes to still exists.
    form.reset();
    EXPECT_TRUE(popup.isNull());
}

// A click on the notice opens its chapter as a click on the chapter's row does, whatever the window shows: the
// novel's node and the chapter's row alone are selected, the caption names the chapter under the novel's whole name
// (a "(" in it too), the chapter is read and its novel's unread count falls by one. From the novel's own list with
// another chapter read, and from another novel's.
TEST_F(Chrome, TheNoticeOpensItsChapterAsItsRowDoes)
{
    addCategory("01", "玄幻");
    addNovel("000001", "星辰变(上)", "01");
    addNovel("000002", "凡人", "01", "0", 2);
    QList<qint64> ids;
    for (int k = 1; k <= 6; ++k) {
        ids << addChapter("000001", QStringLiteral("第%1章").arg(k), "0");
        dir.write(QStringLiteral("chm/000001/%1.htm").arg(ids.last()), "<html><body>正文</body></html>");
    }
    const qint64 other = addChapter("000002", "序章", "0");
    dir.write(QStringLiteral("chm/000002/%1.htm").arg(other), "<html><body>序</body></html>");
    open();
    mainwindow::BookWindow& book = form->book();
    const struct
    {
        const char* shown;  // the novel whose chapter the reader is on
        qint64 reading;     // that chapter
        int announced;      // the chapter of 000001 the notice names (its position in the list)
    } cases[] = {{"栏目000001", ids[4], 6}, {"栏目000002", other, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        book.selectAndShowNode(book.tree().indexOfKey(QString::fromUtf8(c.shown)));
        const int row = book.list().positionOfKey(QStringLiteral("章节%1").arg(c.reading));
        book.clearListSelection();
        book.selectRow(row, true);
        book.setCurrentRow(row);
        book.ListView1_ItemClick();
        const int novelNode = book.tree().indexOfKey("栏目000001");
        const QString countBefore = book.tree().node(novelNode).text;

        const qint64 id = ids[c.announced - 1];
        ctx->MessageTitle = QStringLiteral("《星辰变(上)》出新章节\"第%1章\"了，点此看看。").arg(c.announced);
        ctx->MessageText = dir.file(QStringLiteral("chm/000001/%1.htm").arg(id));
        chrome().showNewChapterMessage();
        ASSERT_TRUE(chrome().popup());
        QTest::mouseClick(chrome().popup()->lblMessage, Qt::LeftButton);

        EXPECT_EQ(book.tree().selectedKey(), QStringLiteral("栏目000001"));
        const int position = book.list().positionOfKey(QStringLiteral("章节%1").arg(id));
        EXPECT_EQ(book.currentPosition(), position);
        EXPECT_EQ(book.selectedPositions(), QList<int>{position});
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("《星辰变(上)》第%1章 - ").arg(c.announced)))
            << qPrintable(form->windowTitle());
        EXPECT_EQ(readFlag(id), QStringLiteral("1"));
        const int unread = countBefore.section('(', -1).chopped(1).toInt();
        EXPECT_EQ(book.tree().node(novelNode).text, QStringLiteral("星辰变(上)(%1)").arg(unread - 1))
            << qPrintable(countBefore);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Web1->url().toLocalFile() == ctx->MessageText; }, 30000))
            << qPrintable(form->Web1->url().toString());
    }
}

TEST_F(Chrome, TrayOpenBringsBackOnlyAMinimisedWindow)
{
    ctx->settings.BossKey = "Q";
    open();
    form->showNormal();
    form->command(cmd::mnuViewTray)->trigger();
    EXPECT_FALSE(form->isMaximized());

    form->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return form->isMinimized(); }));
    form->command(cmd::mnuViewTray)->trigger();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(form->isVisible());

    // Hidden by the boss key: 打开 leaves it hidden.
    chrome().bossKey().keyDown = [](int) { return false; };
    form->showNormal();
    QTest::keyClick(form->tvwBar, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_FALSE(form->isVisible());
    form->command(cmd::mnuViewTray)->trigger();
    EXPECT_FALSE(form->isVisible());
}

// 数据库还原 through its wizard: the list and the status show the restored library at once, also when the root was
// what the window showed before.
TEST_F(Chrome, ARestoredLibraryShowsAtOnce)
{
    addNovel("000001", "现在的书", QVariant());
    open();
    auto listed = [&] {
        QStringList names;
        for (int p = 1; p <= form->book().list().count(); ++p)
            names << form->book().list().row(p).cells[0];
        return names.join('\n');
    };
    ASSERT_TRUE(listed().contains("现在的书"));
    const QString backup = dir.file("backup20260101.mis");
    ASSERT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/pim.dat"), backup));
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    {
        core::Database db;
        ASSERT_TRUE(db.open(backup));
        for (const auto& [id, name] : {std::pair{"000002", "备份里的书"}, std::pair{"000003", "另一本"}})
            ASSERT_TRUE(db.exec("INSERT INTO book_novel (NovelID, NovelName, Displayorder) VALUES (?, ?, 1)",
                                {QString(id), QString(name)})
                            .ok);
    }
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<tools::frmDBMaintain*>(QApplication::activeModalWidget());
        if (!wizard || !wizard->isVisible())
            return;
        if (wizard->step() == tools::DatabaseMaintenance::Choose) {
            wizard->optRestore->setChecked(true);
            wizard->cmdNext->click();
        } else if (wizard->step() == tools::DatabaseMaintenance::Restore) {
            wizard->txtPath->setText(backup);
            wizard->cmdNext->click();
        }
    });
    person.start(50);
    QAction* restore = form->command(cmd::mnuBackUp);
    ASSERT_TRUE(restore && restore->isEnabled());
    restore->trigger();
    person.stop();
    EXPECT_TRUE(sink.messages.contains("数据库已还原！")) << qPrintable(sink.messages.join('|'));
    EXPECT_TRUE(listed().contains("备份里的书")) << qPrintable(listed());
    EXPECT_FALSE(listed().contains("现在的书"));
    EXPECT_TRUE(form->book().statusText(4).endsWith("：2本")) << qPrintable(form->book().statusText(4));
}
