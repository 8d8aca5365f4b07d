#include "ebooks/ui/frmbookcase.h"
#include "ebooks/ui/frmbookcasedel.h"
#include "ebooks/ui/frmbookcaseedit.h"
#include "ebooks/ui/frmhelp.h"
#include "support/testfolders.h"

#include "../core/ebooksdb.h"

#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "ebooks/hostilechm.h"
#include "support/scopedhook.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

using namespace ebooks;

class BookcaseWindowTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        category("01", "玄幻");
        category("02", "武侠");
        home.write("b/a.txt", "a");
        home.write("b/b.txt", "b");
        a = book("甲", "01", home.file("b/a.txt"));
        b = book("乙", "01", home.file("b/b.txt"));
        c = book("丙", QVariant(), home.file("b/c.txt"));
        window = std::make_unique<frmBookCase>(*ctx);
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < window->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->ListView1->topLevelItem(i);
            out << item->text(1) + "|" + item->text(3);
        }
        return out;
    }
    QTreeWidgetItem* node(int i) { return window->tvwBar->topLevelItem(0)->child(i); }
    void select(const QList<int>& rows)
    {
        window->ListView1->clearSelection();
        for (int r : rows)
            window->ListView1->topLevelItem(r)->setSelected(true);
        if (!rows.isEmpty())
            window->ListView1->setCurrentItem(window->ListView1->topLevelItem(rows.first()), 0,
                                              QItemSelectionModel::NoUpdate);
    }
    // The help file as the book 书, a desktop whose xdg-open is the script given (in front of PATH), and the window
    // shown on it. False when the build made no help file.
    bool helpBookOnDesktop(const QByteArray& xdgOpen)
    {
        if (!QFileInfo(testsupport::shareDir() + QStringLiteral("/Pelvora.chm")).isFile())
            return false;
        EXPECT_TRUE(QDir().mkpath(home.file("b")));
        EXPECT_TRUE(QFile::copy(testsupport::shareDir() + QStringLiteral("/Pelvora.chm"), home.file("b/书.chm")));
        book("书", "01", home.file("b/书.chm"));
        home.write("bin/xdg-open", xdgOpen);
        EXPECT_TRUE(QFile::setPermissions(home.file("bin/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(home.file("bin")) + ":" + savedPath);
        window = std::make_unique<frmBookCase>(*ctx);
        window->show();
        return true;
    }
    void TearDown() override
    {
        if (!savedPath.isNull())
            qputenv("PATH", savedPath);
        EbooksDb::TearDown();
    }
    qint64 a = 0, b = 0, c = 0;
    std::unique_ptr<frmBookCase> window;
    QByteArray savedPath;
};

TEST_F(BookcaseWindowTest, LoadListsEveryBookAndNodesFilterByCategory)
{
    EXPECT_EQ(window->tvwBar->topLevelItem(0)->text(0), "全部");
    EXPECT_EQ(window->tvwBar->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(listed(), QStringList({"甲|玄幻", "乙|玄幻", "丙|"}));
    EXPECT_EQ(window->countPanel->text(), "全部：3本");
    EXPECT_EQ(window->ListView1->topLevelItem(0)->data(0, frmBookCase::KeyRole).toString(),
              "栏目" + QString::number(a));

    window->tvwBar_NodeClick(node(0));
    EXPECT_EQ(listed(), QStringList({"甲|玄幻", "乙|玄幻"}));
    EXPECT_EQ(window->countPanel->text(), "玄幻：2本");

    window->ShowFindBar(true);
    window->txtFind->setText("乙");
    EXPECT_EQ(listed(), QStringList({"乙|玄幻"}));
    window->tvwBar_NodeClick(node(1));
    EXPECT_TRUE(window->txtFind->text().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(window->fraFind->isHidden());
}

TEST_F(BookcaseWindowTest, RefilingKeepsOrRemovesItemsByTheListedNode)
{
    select({2});
    window->MoveBooksToCategory(window->tvwBar->topLevelItem(0));
    EXPECT_EQ(sink.messages, QStringList({"请拖到相应的分类处"}));

    window->MoveBooksToCategory(node(1)); // root listed: the book stays with its new category
    EXPECT_EQ(listed(), QStringList({"甲|玄幻", "乙|玄幻", "丙|武侠"}));

    window->tvwBar_NodeClick(node(0));
    select({0});
    window->MoveBooksToCategory(node(0)); // the listed category: stays
    EXPECT_EQ(listed(), QStringList({"甲|玄幻", "乙|玄幻"}));
    window->MoveBooksToCategory(node(1)); // another category: leaves the list
    EXPECT_EQ(listed(), QStringList({"乙|玄幻"}));
    EXPECT_EQ(column("select LB from pri_mynovel order by id"), QStringList({"02", "01", "02"}));
    EXPECT_EQ(window->countPanel->text(), "玄幻：1本");
}

TEST_F(BookcaseWindowTest, BookDialogAddsChecksAndEdits)
{
    window->tvwBar_NodeClick(node(1));
    window->bIsAdd = true;
    {
        frmBookCaseEdit dialog(*window);
        EXPECT_EQ(dialog.windowTitle(), "新增图书");
        EXPECT_EQ(dialog.cboLB->currentText(), "武侠");
        dialog.txtMC->setText("   ");
        EXPECT_FALSE(dialog.CheckBookInput());
        dialog.SetChosenPath("/x/书.part1.chm");
        EXPECT_EQ(dialog.txtMC->text(), "书");
        dialog.txtWJLJ->setText(home.file("b/a.txt"));
        EXPECT_FALSE(dialog.CheckBookInput());
        dialog.txtWJLJ->setText(" /x/书.chm ");
        dialog.txtZZ->setText(" 作'者 ");
        dialog.cmdOK_Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(sink.messages, QStringList({"请在书名处输入内容", "已有此文件路径的图书"}));
    EXPECT_EQ(listed(), QStringList({"书|武侠"}));
    EXPECT_EQ(column("select LB || '|' || ZZ || '|' || WJLJ from pri_mynovel where MC='书'"),
              QStringList({"02|作'者|/x/书.chm"}));

    window->tvwBar_NodeClick(window->tvwBar->topLevelItem(0));
    select({0});
    window->bIsAdd = false;
    frmBookCaseEdit edit(*window);
    EXPECT_EQ(edit.windowTitle(), "图书属性");
    EXPECT_TRUE(edit.hasBook());
    EXPECT_EQ(edit.cboLB->currentText(), "玄幻");
    EXPECT_TRUE(edit.CheckBookInput()); // its own path does not count
    edit.cboLB->setCurrentIndex(0);
    edit.txtMC->setText("甲二");
    edit.cmdOK_Click();
    EXPECT_EQ(listed().first(), "甲二|");
    EXPECT_EQ(column("select LB from pri_mynovel where id=?", {a}), QStringList({""}));
}

TEST_F(BookcaseWindowTest, DeleteDialogRemovesSelectedRowsAndFilesOnlyWhenAsked)
{
    select({0});
    {
        frmBookCaseDel dialog(*ctx, window->bookcase(), window->ListView1, window.get());
        EXPECT_FALSE(dialog.chkbIsDel->isChecked());
        dialog.cmdOK_Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(QFile::exists(home.file("b/a.txt")));
    EXPECT_EQ(listed(), QStringList({"乙|玄幻", "丙|"}));
    EXPECT_TRUE(window->ListView1->topLevelItem(0)->isSelected());

    select({0, 1});
    frmBookCaseDel dialog(*ctx, window->bookcase(), window->ListView1, window.get());
    dialog.chkbIsDel->setChecked(true);
    dialog.cmdOK_Click();
    EXPECT_FALSE(QFile::exists(home.file("b/b.txt")));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(column("select id from pri_mynovel").isEmpty());
}

TEST_F(BookcaseWindowTest, PathCheckMarksMissingFilesAndAsks)
{
    sink.answer = false;
    window->CheckPaths();
    EXPECT_EQ(sink.questions, QStringList({"有1本图书和存放路径不相一致，已用红色标注出，是否删除这些图书"}));
    EXPECT_EQ(window->ListView1->topLevelItem(2)->foreground(1).color(), QColor(Qt::red));
    EXPECT_NE(window->ListView1->topLevelItem(0)->foreground(1).color(), QColor(Qt::red));

    window->tvwBar_NodeClick(node(0));
    window->CheckPaths();
    EXPECT_EQ(sink.messages, QStringList({"图书和存放路径完全一致"}));
}

TEST_F(BookcaseWindowTest, PathReplacementChangesOnlySelectedBooks)
{
    select({0, 2});
    EXPECT_EQ(window->ReplaceInPaths("/b/", "/books/"), 2);
    EXPECT_EQ(window->ListView1->topLevelItem(0)->text(4), home.file("books/a.txt"));
    EXPECT_EQ(column("select WJLJ from pri_mynovel order by id"),
              QStringList({home.file("books/a.txt"), home.file("b/b.txt"), home.file("books/c.txt")}));
    EXPECT_EQ(window->ReplaceInPaths("/B/", "/x/"), 0); // letters compared exactly
}

TEST_F(BookcaseWindowTest, AFollowedNovelsContentsPageIsFoundAndOpens)
{
    // The download writes chm/<id>/List.htm; rows stored earlier spell it list.htm.
    home.write("chm/000007/List.htm", "<html>目录</html>");
    home.write("chm/000008/List.htm", "<html>目录</html>");
    core::NovelRecord followed;
    followed.NovelID = "000007";
    followed.NovelName = "星辰变";
    ASSERT_TRUE(core::AddToBookcase(*ctx, "01", followed));
    book("旧行", "01", home.file("chm/000008/list.htm"));
    EXPECT_EQ(column("select WJLJ from pri_mynovel where MC='星辰变'"), QStringList{home.file("chm/000007/List.htm")});
    home.write("b/c.txt", "c");
    window = std::make_unique<frmBookCase>(*ctx);
    window->CheckPaths();
    EXPECT_TRUE(sink.questions.isEmpty()) << sink.questions.join("|").toStdString();
    EXPECT_EQ(sink.messages, QStringList({"图书和存放路径完全一致"}));

    QList<QUrl> opened;
    const testsupport::ScopedHook opener(ctx->urlOpener, [&](const QUrl& url) {
        opened << url;
        return true;
    });
    for (int row : {3, 4}) {
        select({row});
        window->ReadBook();
    }
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(home.file("chm/000007/List.htm")),
                                   QUrl::fromLocalFile(home.file("chm/000008/List.htm"))}));
    EXPECT_EQ(sink.messages.size(), 1); // no "文件没有找到"
}

// 阅读图书 on a help file whose directory chunk names itself as the next: the desktop's viewer would hang on it as
// chmlib does, so the bookcase says it is damaged, names it, and opens nothing; a sound help file opens.
TEST_F(BookcaseWindowTest, ADamagedHelpFileIsSaidAndNotOpened)
{
    chmtest::HostileChm damaged = chmtest::soundChm();
    chmtest::hostileCases().first().damage(damaged);
    ASSERT_TRUE(chmtest::writeFile(home.file("b/damaged.chm"), chmtest::chmBytes(damaged)));
    // A compression window of 0 would kill the program inside chmlib, in either version of the control data.
    ASSERT_TRUE(
        chmtest::writeFile(home.file("b/window0.chm"), chmtest::chmBytes(chmtest::compressedChm({.windowSize = 0}))));
    ASSERT_TRUE(chmtest::writeFile(home.file("b/window0v1.chm"),
                                   chmtest::chmBytes(chmtest::compressedChm({.version = 1, .windowSize = 0}))));
    ASSERT_TRUE(chmtest::writeFile(home.file("b/sound.CHM"), chmtest::chmBytes(chmtest::soundChm())));
    book("坏书", "01", home.file("b/damaged.chm"));
    book("零窗口", "01", home.file("b/window0.chm"));
    book("零窗口旧版", "01", home.file("b/window0v1.chm"));
    book("好书", "01", home.file("b/sound.CHM"));
    window = std::make_unique<frmBookCase>(*ctx);
    QList<QUrl> opened;
    const testsupport::ScopedHook opener(ctx->urlOpener, [&](const QUrl& url) {
        opened << url;
        return true;
    });
    QAction* read = window->findChild<QAction*>("ReadBook");
    ASSERT_NE(read, nullptr);
    for (const char* name : {"坏书", "零窗口", "零窗口旧版", "好书"}) {
        const QList<QTreeWidgetItem*> rows = window->ListView1->findItems(name, Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << name;
        select({window->ListView1->indexOfTopLevelItem(rows.first())});
        read->trigger();
    }
    EXPECT_EQ(sink.messages, (QStringList{"chm文件已损坏：" + home.file("b/damaged.chm"),
                                          "chm文件已损坏：" + home.file("b/window0.chm"),
                                          "chm文件已损坏：" + home.file("b/window0v1.chm")}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(home.file("b/sound.CHM"))});
}

// 阅读图书 on a help file whose compressed data does not decode, on a desktop with no viewer for it: the program's
// help window shows it, and its page names the help file with the page, not the page alone.
TEST_F(BookcaseWindowTest, DataThatDoesNotDecodeNamesTheHelpFile)
{
    const QString chm = home.file("b/corrupt.chm");
    ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}))));
    book("坏数据", "01", chm);
    window = std::make_unique<frmBookCase>(*ctx);
    ctx->urlOpener = [](const QUrl&) { return false; };
    const QList<QTreeWidgetItem*> rows = window->ListView1->findItems("坏数据", Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    select({window->ListView1->indexOfTopLevelItem(rows.first())});
    window->findChild<QAction*>("ReadBook")->trigger();
    const frmHelp* help = window->findChild<frmHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    EXPECT_EQ(help->webHelp->toPlainText(), "chm文件已损坏：" + chm + "（无法读出其中的 /a.htm）");
}

// 阅读图书 on a desktop whose xdg-open finds no viewer (it ends as the real one does then, "no method available",
// status 3): a compiled help book opens in the program's help window, any other book gets a message naming it and
// its folder; the help window's 用系统程序打开 says the same. A viewer that takes the file (status 0) leaves it so.
TEST_F(BookcaseWindowTest, ReadingWithoutADesktopViewerOpensTheHelpWindow)
{
    if (!helpBookOnDesktop("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/asked\"\nexit $FAKE_XDG_STATUS\n"))
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed, so the build made no help file";
    QAction* read = window->Toolbar1->findChild<QAction*>("ReadBook");
    ASSERT_TRUE(read);
    const auto readBook = [&](const QString& name, const char* status) {
        qputenv("FAKE_XDG_STATUS", status);
        const QList<QTreeWidgetItem*> rows = window->ListView1->findItems(name, Qt::MatchExactly, 1);
        EXPECT_EQ(rows.size(), 1) << qPrintable(name);
        window->ListView1->clearSelection();
        rows.value(0)->setSelected(true);
        window->ListView1->setCurrentItem(rows.value(0), 0, QItemSelectionModel::NoUpdate);
        read->trigger();
    };
    // The answer comes once xdg-open has ended.
    const auto asked = [&] { return home.read("bin/asked").count('\n'); };
    const auto help = [&] { return window->findChild<frmHelp*>(); };

    readBook("书", "0");
    ASSERT_TRUE(testsupport::waitFor([&] { return asked() == 1; }, 30000));
    testsupport::waitFor([] { return false; }, 300); // a desktop that took the book: nothing follows
    EXPECT_EQ(help(), nullptr);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));

    readBook("书", "3");
    ASSERT_TRUE(testsupport::waitFor([&] { return help() && help()->isVisible(); }, 30000));
    EXPECT_GT(help()->tvwContents->topLevelItemCount(), 0);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));

    help()->findChild<QAction*>("cmdDesktopViewer")->trigger();
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 30000));
    EXPECT_EQ(sink.messages.takeFirst(),
              "系统中没有能打开此文件的程序，或该程序打开失败。本程序的帮助窗口已显示此文件。"
              "\n文件：书.chm\n所在目录：" +
                  home.file("b"));

    readBook("甲", "4");
    ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 30000));
    EXPECT_EQ(sink.messages, QStringList({"系统中没有能打开此文件的程序，或该程序打开失败。\n文件：a.txt\n所在目录：" +
                                          home.file("b")}));
    EXPECT_EQ(home.read("bin/asked").count('\n'), 4);
    qunsetenv("FAKE_XDG_STATUS");
}

// The desktop may look for a viewer for seconds (xdg-open does where it has none): meanwhile the pointer shows the
// program busy and the status bar says the book is opening; both go once the desktop answered, and the help window
// takes the book.
TEST_F(BookcaseWindowTest, ReadingSaysTheBookIsOpeningUntilTheDesktopAnswers)
{
    // An xdg-open that answers "no method available" only once the test lets it.
    if (!helpBookOnDesktop("#!/bin/sh\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done\nexit 3\n"))
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed, so the build made no help file";
    const QList<QTreeWidgetItem*> rows = window->ListView1->findItems("书", Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    rows.first()->setSelected(true);
    window->ListView1->setCurrentItem(rows.first(), 0, QItemSelectionModel::NoUpdate);
    window->Toolbar1->findChild<QAction*>("ReadBook")->trigger();

    EXPECT_EQ(window->StatusBar1->currentMessage(), "正在打开“书”……");
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    home.write("bin/go", "");
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return window->findChild<frmHelp*>() && window->findChild<frmHelp*>()->isVisible(); }, 10000));
    EXPECT_TRUE(window->StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}
