// 帮助 (F1) through the real main window: the program's own help window shows the guide's contents and pages, follows
// its links, and gives way to the desktop's viewer when the user prefers that.
#include "libraryfixture.h"
#include "support/testfolders.h"

#include "app/assembly.h"
#include "core/library/settingsstore.h"
#include "ebooks/chmcompiler.h"
#include "ebooks/hostilechm.h"
#include "ebooks/ui/frmhelp.h"
#include "mainwindow/ui/frmbook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using ebooks::frmHelp;
using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

QStringList topTitles(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

QTreeWidgetItem* itemTitled(QTreeWidget* tree, const QString& title)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class HelpWindow : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        if (ebooks::ChmCompiler::programPath().isEmpty())
            GTEST_SKIP() << "chmcmd (fp-utils) is not installed, so the build made no help file";
        ctx->urlOpener = [this](const QUrl& url) {
            opened << url;
            return openerTakes;
        };
        form = std::make_unique<frmBook>(*ctx, *registry, app::Assembly::assemble);
        form->Form_Load();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->book().bIsLoading; }, 30000));
    }
    // 帮助 as a person finds it: the menu bar's 帮助(&H), its first entry.
    QAction* helpEntry()
    {
        for (QAction* top : form->menuBar()->actions()) {
            if (top->text() == "帮助(&H)" && top->menu()) {
                for (QAction* a : top->menu()->actions()) {
                    if (a->text() == "帮助")
                        return a;
                }
            }
        }
        return nullptr;
    }
    frmHelp* shownHelp() const { return form->findChild<frmHelp*>(); }

    std::unique_ptr<frmBook> form;
    QList<QUrl> opened;
    bool openerTakes = true;
};

TEST_F(HelpWindow, HelpShowsTheGuideInTheProgramsOwnWindow)
{
    QAction* help = helpEntry();
    ASSERT_TRUE(help && help->isEnabled());
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    frmHelp* w = shownHelp();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    EXPECT_TRUE(opened.isEmpty()) << "no outside viewer by default";
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));

    // The contents tree and the start page.
    EXPECT_EQ(topTitles(w->tvwContents),
              (QStringList{"欢迎使用 Pelvora", "入门", "网站规则与规则编辑器", "搜索", "章节编辑", "电子书与导入",
                           "辅助菜单：设置与维护", "数据文件夹在哪里", "外部网址", "常见问题"}));
    EXPECT_EQ(w->currentPage(), "index.htm");
    EXPECT_TRUE(w->webHelp->toPlainText().contains("Pelvora 是一个追读网络小说的桌面程序"));
    EXPECT_TRUE(w->windowTitle().contains("欢迎使用 Pelvora"));

    // A click in the tree shows that page and selects it; a link in a page leads to its target page.
    QTreeWidgetItem* folder = itemTitled(w->tvwContents, "数据文件夹在哪里");
    ASSERT_NE(folder, nullptr);
    const QRect at = w->tvwContents->visualItemRect(folder);
    QTest::mouseClick(w->tvwContents->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(w->currentPage(), "datafolder.htm");
    EXPECT_TRUE(w->webHelp->toPlainText().contains("PELVORA_HOME"));
    emit w->webHelp->anchorClicked(QUrl("addresses.htm"));
    EXPECT_EQ(w->currentPage(), "addresses.htm");
    EXPECT_EQ(w->tvwContents->currentItem()->text(0), "外部网址");
    // Within a subfolder, "../" leads back up; a web link goes to the desktop's browser and the page stays.
    w->showTopic("start/read.htm");
    emit w->webHelp->anchorClicked(QUrl("../rules.htm"));
    EXPECT_EQ(w->currentPage(), "rules.htm");
    emit w->webHelp->anchorClicked(QUrl("https://novels.example/"));
    EXPECT_EQ(w->currentPage(), "rules.htm");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://novels.example/");
    w->findChild<QAction*>("cmdBack")->trigger();
    EXPECT_EQ(w->currentPage(), "start/read.htm");

    // F1 again brings the same window forward on its start page.
    help->trigger();
    EXPECT_EQ(form->findChildren<frmHelp*>().size(), 1);
    EXPECT_EQ(shownHelp(), w);
    EXPECT_EQ(w->currentPage(), "index.htm");
}

TEST_F(HelpWindow, TheDesktopsViewerWhenTheUserPrefersIt)
{
    QAction* help = helpEntry();
    ASSERT_TRUE(help);
    help->trigger();
    frmHelp* w = shownHelp();
    ASSERT_NE(w, nullptr);
    // The preference is set in the help window itself and kept in book.ini.
    w->chkDesktopViewer->click();
    EXPECT_EQ(core::GetIniString(*ctx, "Main", "HelpInDesktopViewer"), "1");
    w->close();
    QTRY_VERIFY(shownHelp() == nullptr);

    help->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), testsupport::shareDir() + QStringLiteral("/Pelvora.chm"));
    EXPECT_EQ(shownHelp(), nullptr);

    // A desktop without a viewer for the file: the program's own window shows it after all, without a message.
    openerTakes = false;
    help->trigger();
    EXPECT_EQ(opened.size(), 2);
    ASSERT_NE(shownHelp(), nullptr);
    EXPECT_TRUE(shownHelp()->chkDesktopViewer->isChecked());
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

TEST_F(HelpWindow, AMissingHelpFileIsSaid)
{
    QTemporaryDir empty;
    qputenv("PELVORA_SHARE", empty.path().toLocal8Bit());
    ASSERT_TRUE(helpEntry());
    helpEntry()->trigger();
    qunsetenv("PELVORA_SHARE");
    EXPECT_EQ(sink.messages, QStringList{"文件没有找到"});
    EXPECT_EQ(shownHelp(), nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

// A help file whose directory chunk names itself as the next, or whose compression window is 0 (in either version of
// its control data): 帮助 says it is damaged and names it, and neither the program's window nor the desktop's viewer
// is given it (either would hang on it, or die).
TEST_F(HelpWindow, ADamagedHelpFileIsSaidAndGivenToNoViewer)
{
    QTemporaryDir share;
    chmtest::HostileChm looping = chmtest::soundChm();
    chmtest::hostileCases().first().damage(looping);
    const QString chm = share.path() + "/Pelvora.chm";
    qputenv("PELVORA_SHARE", share.path().toLocal8Bit());
    for (const chmtest::HostileChm& h : {looping, chmtest::compressedChm({.windowSize = 0}),
                                         chmtest::compressedChm({.version = 1, .windowSize = 0})}) {
        ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(h)));
        for (const char* desktop : {"0", "1"}) {
            ASSERT_TRUE(ebooks::HelpBook::SetPrefersDesktopViewer(*ctx, QByteArray(desktop) == "1"));
            sink.messages.clear();
            helpEntry()->trigger();
            EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + chm}) << desktop;
            EXPECT_EQ(shownHelp(), nullptr);
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    qunsetenv("PELVORA_SHARE");
}

// A help file whose compressed data does not decode: the page the program's window shows names the help file with
// the page (not the page alone, nor a blank page); contents that do not decode are said as the window opens.
TEST_F(HelpWindow, DataThatDoesNotDecodeNamesTheHelpFile)
{
    QTemporaryDir share;
    const QString chm = share.path() + "/Pelvora.chm";
    qputenv("PELVORA_SHARE", share.path().toLocal8Bit());
    ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}))));
    helpEntry()->trigger();
    frmHelp* w = shownHelp();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    EXPECT_EQ(w->currentPage(), "a.htm");
    EXPECT_EQ(w->webHelp->toPlainText(), "chm文件已损坏：" + chm + "（无法读出其中的 /a.htm）");
    w->close();
    QTRY_VERIFY(shownHelp() == nullptr);

    ASSERT_TRUE(chmtest::writeFile(chm, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}, "/book.hhc"))));
    helpEntry()->trigger();
    qunsetenv("PELVORA_SHARE");
    EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + chm + "（无法读出其中的 /book.hhc）"});
    ASSERT_NE(shownHelp(), nullptr);
    EXPECT_EQ(shownHelp()->tvwContents->topLevelItemCount(), 0);
}
