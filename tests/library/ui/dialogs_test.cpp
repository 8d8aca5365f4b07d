/*
 * Drives the library's dialogs by their own controls: the tests set fields, click buttons and read
 * back the database, the files, the settings and the messages. The commands behind the dialogs are
 * real, while FakeView takes the place of the window. Most dialogs are never shown or run modally,
 * so a click on OK is handled at once and the outcome is read from result(). The rule file, the
 * clipboard and the context fields are input to the dialogs and are set before the dialog or the
 * click that reads them.
 */
#include "core/text/charset.h"
#include "core/data/recordarrays.h"
#include "library/librarycommands.h"
#include "library/ui/deleteconfirm.h"
#include "library/ui/frmaddneeddelurl.h"
#include "library/ui/frmaddnovel.h"
#include "library/ui/frmaddtype.h"
#include "library/ui/frmfilter.h"
#include "library/ui/frmneeddelurl.h"
#include "library/ui/frmtypemove.h"
#include "library/ui/frmurlreplace.h"

#include "library/core/fakeview.h"
#include "library/core/librarydb.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace library;

namespace {
// Each marker has its own short text, so a value in the wrong field is noticed. Only h.com has
// rules. The text is plain ASCII and so reads the same in the encoding the header names.
const QByteArray kRules = "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE><SiteSign><name>H</name>"
                          "<url>http://h.com</url><ListStart>LS</ListStart><ListEnd>LE</ListEnd>"
                          "<ContentStart>CS</ContentStart><ContentEnd>CE</ContentEnd><NeedDelStr>ND</NeedDelStr>"
                          "<VolumeStart>VS</VolumeStart><VolumeEnd>VE</VolumeEnd></SiteSign></MESSAGE>";
}

// The view is built after the category is in, so its tree already holds 组别01.
class DialogsTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "玄幻");
        view = std::make_unique<FakeView>(*ctx);
        commands = std::make_unique<LibraryCommands>(*ctx, *view, arrays);
        // The clipboard belongs to the whole process, and a dialog without a hand-off takes its
        // address from there. Text left by an earlier test would end up in the address field.
        QApplication::clipboard()->clear();
    }
    std::unique_ptr<frmAddNovel> addDialog(const QString& handOff = QString(), const QString& category = QString())
    {
        // true opens the dialog for a new novel; the empty string after it is where an edited
        // novel's id goes.
        return std::make_unique<frmAddNovel>(*ctx, *commands, arrays, true, QString(), handOff, category);
    }
    core::RecordArrays arrays;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<LibraryCommands> commands;
};

TEST_F(DialogsTest, AddNovelTakesAHandOffFillsMarkersAndSaves)
{
    // The rules must be in place first, because the dialog fills the markers as soon as it is
    // given the address.
    home.write("sitesign.xml", kRules);
    // The part before || is the address. Of the part after it only the text before the underscore
    // becomes the name, so 某站 is dropped.
    auto dialog = addDialog("http://h.com/b/12/||某书_某站", "玄幻");
    EXPECT_EQ(dialog->windowTitle(), "新增小说");
    EXPECT_EQ(dialog->txtListUrl->text(), "http://h.com/b/12/");
    EXPECT_EQ(dialog->txtNovelName->text(), "某书");
    EXPECT_EQ(dialog->txtListStart->text(), "LS");
    EXPECT_EQ(dialog->txtVolumeEnd->text(), "VE");
    EXPECT_EQ(dialog->cboLB->currentText(), "玄幻");
    EXPECT_TRUE(dialog->chkAutoRead->isChecked());
    EXPECT_FALSE(dialog->cmdNeedDelUrl->isEnabled());
    // Set beforehand so that the check after the click proves that OK resets it.
    ctx->bIsCancel = true;
    dialog->txtAuthor->setText("  作者  ");
    dialog->cmdOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(ctx->bIsCancel);
    EXPECT_TRUE(ctx->bIsGetOtherInfo);
    // In SQL a null in any part makes the whole joined text null, so this also proves that all
    // four fields were stored. The author is trimmed, and the category name became its code 01.
    EXPECT_EQ(value("select NovelName || '|' || Author || '|' || LB || '|' || ListStart from book_novel").toString(),
              "某书|作者|01|LS");
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/List.htm")));
}

TEST_F(DialogsTest, AddNovelFromTheClipboardClearsItOnce)
{
    QApplication::clipboard()->setText("http://x.com/1/");
    auto dialog = addDialog();
    EXPECT_EQ(dialog->txtListUrl->text(), "http://x.com/1/");
    dialog->cmdOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // No name was given, so the novel gets a numbered default one.
    EXPECT_EQ(value("select NovelName from book_novel").toString(), "新小说1");
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());

    // Only a web address is taken from the clipboard; an ftp one leaves the field empty.
    QApplication::clipboard()->setText("ftp://x.com/1/");
    auto second = addDialog();
    EXPECT_TRUE(second->txtListUrl->text().isEmpty());
}

TEST_F(DialogsTest, RefusedNamesKeepTheDialogOpenAndTouchNothing)
{
    home.write("filter1.txt", "keep");
    auto dialog = addDialog("http://x.com/1/");
    // One name with a path in it, one with a forbidden character and one that is too long. Each
    // brings exactly one message, which gives the count of 3 below.
    for (const QString& name : {QString("../filter1"), QString("a?b"), QString(1000, QChar(u'长'))}) {
        dialog->txtNovelName->setText(name);
        dialog->cmdOK->click();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(dialog->cmdOK->isEnabled());
    }
    EXPECT_EQ(sink.messages.size(), 3);
    EXPECT_EQ(sink.messages.value(0), "小说名称不能包含<>?:\"|*%#等特殊符号，请重新输入");
    // ../filter1 seen from chm points at this file, so its unchanged text shows that the name was
    // not used as a path.
    EXPECT_EQ(home.read("filter1.txt"), "keep");
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 0);
    // A name without an address saves nothing and says nothing while the search is not there.
    dialog->txtNovelName->setText("某书");
    // The name is good now and only the address is missing. No search is joined to this dialog, so
    // the count of messages stays at 3.
    dialog->txtListUrl->clear();
    dialog->cmdOK->click();
    EXPECT_EQ(sink.messages.size(), 3);
}

TEST_F(DialogsTest, LayoutToggleIsInMemoryAndReturns)
{
    ctx->settings.bIsAddMore = "0";
    auto dialog = addDialog();
    // The dialog is not shown, so isVisible() would be false for every control. isHidden() reads
    // the control's own state and works here.
    EXPECT_TRUE(dialog->fraRule->isHidden());
    EXPECT_EQ(dialog->cmdMoreSet->text(), "更多选项(&M)");
    dialog->cmdMoreSet->click();
    EXPECT_FALSE(dialog->fraRule->isHidden());
    EXPECT_FALSE(dialog->fraOther->isHidden());
    EXPECT_EQ(dialog->cmdMoreSet->text(), "简略模式(&M)");
    EXPECT_EQ(ctx->settings.bIsAddMore, "1");
    dialog->cmdMoreSet->click();
    EXPECT_TRUE(dialog->fraRule->isHidden());
    EXPECT_EQ(ctx->settings.bIsAddMore, "0");
    // The toggle changes the setting in memory only; the settings file is not even created.
    EXPECT_FALSE(QFile::exists(ctx->IniFilePath));
}

TEST_F(DialogsTest, AnAddressOfASiteWithoutRulesSaysSoAndOpensTheMarkers)
{
    ctx->settings.bIsAddMore = "0";
    // The pass with rules comes first, and the second removes the file again, so both start from a
    // known state.
    for (const bool anyRules : {true, false}) {
        SCOPED_TRACE(anyRules ? "rules for another site" : "no rule file");
        if (anyRules)
            home.write("sitesign.xml", kRules);
        else
            QFile::remove(home.file("sitesign.xml"));
        auto dialog = addDialog("http://h.com/b/12/");
        // isVisible() is true only when the parents are visible too, so the dialog has to be shown
        // here.
        dialog->show();
        // In the first pass h.com has rules, so neither the notice nor the markers appear. In the
        // second there is no rule file, and both do.
        EXPECT_EQ(dialog->lblNoRule->isVisible(), !anyRules);
        EXPECT_EQ(dialog->fraRule->isVisible(), !anyRules);
        dialog->txtListUrl->setText("https");
        EXPECT_FALSE(dialog->lblNoRule->isVisible()); // not an address yet
        dialog->txtListUrl->setText("https://norules.example/book/1/");
        EXPECT_TRUE(dialog->lblNoRule->isVisible());
        EXPECT_EQ(dialog->lblNoRule->text(), "尚未对该网站的正文标志进行设定");
        EXPECT_EQ(dialog->txtListUrl->accessibleDescription(), dialog->lblNoRule->text());
        EXPECT_TRUE(dialog->fraRule->isVisible());
        EXPECT_TRUE(dialog->txtListStart->isVisible());
        // The button in the layout test sets this to 1. Opening the markers for want of rules must
        // leave the user's choice alone.
        EXPECT_EQ(ctx->settings.bIsAddMore, "0"); // opened for this novel only
        if (anyRules) {
            // Back on a site with rules the notice goes and the markers are filled, but the panel
            // stays open, so fields do not vanish while the user types.
            dialog->txtListUrl->setText("http://h.com/b/13/");
            EXPECT_FALSE(dialog->lblNoRule->isVisible());
            EXPECT_TRUE(dialog->fraRule->isVisible());
            EXPECT_EQ(dialog->txtListStart->text(), "LS");
        }
    }
}

TEST_F(DialogsTest, RuleButtons)
{
    auto dialog = addDialog("http://h.com/b/1.htm");
    // No rule file was written in this test, so there is nothing to fetch and a message says so.
    dialog->cmdSiteSignGet->click();
    EXPECT_EQ(sink.messages.value(0), "尚未对该网站的正文标志进行设定");
    // The spaces are trimmed and the angle brackets escaped on saving; fetching has to bring back
    // <dl> exactly.
    dialog->txtListStart->setText(" <dl> ");
    dialog->cmdSiteSignSave->click();
    EXPECT_EQ(sink.messages.value(1), "标志内容已存入到设定中");
    const QString file = core::charset::fromGbk(home.read("sitesign.xml"));
    // Named as a reader names the site (its host), not by the bare address.
    EXPECT_TRUE(file.contains("<name>h.com</name>")) << qPrintable(file);
    EXPECT_TRUE(file.contains("<ListStart>&lt;dl&gt;</ListStart>"));
    // Emptied so that the text checked below can only have come from the file.
    dialog->txtListStart->clear();
    dialog->cmdSiteSignGet->click();
    EXPECT_EQ(dialog->txtListStart->text(), "<dl>");
    // A local path names no site, so both buttons refuse it. mid(2) skips the two earlier
    // messages, and the successful fetch in between added none.
    dialog->txtListUrl->setText("/home/u/list.htm");
    dialog->cmdSiteSignGet->click();
    dialog->cmdSiteSignSave->click();
    EXPECT_EQ(sink.messages.mid(2), QStringList({"无效的目录页网址", "无效的目录页网址"}));
    // A site the site table names is stored under that name.
    core::SiteRecord site;
    site.name = QStringLiteral("甲站");
    site.url = QStringLiteral("https://www.jia.example/modules/search.php?q=");
    ctx->arrays.Sites.append(site);
    // The table has https, a www prefix and small letters, the address has http, no prefix and
    // capitals. The two still count as one site, so the rules are saved under 甲站.
    dialog->txtListUrl->setText("http://JIA.example/book/2/");
    dialog->cmdSiteSignSave->click();
    EXPECT_TRUE(core::charset::fromGbk(home.read("sitesign.xml")).contains("<name>甲站</name>"))
        << qPrintable(core::charset::fromGbk(home.read("sitesign.xml")));
}

TEST_F(DialogsTest, EditShowsTheNovelsOwnMarkersAndKeepsItsModeWhenAnAddressIsHandedIn)
{
    home.write("sitesign.xml", kRules);
    novel("000001", "甲", "01", 1, "http://h.com/b/");
    // The site's rules would give LS, so mine shows that the novel's own marker wins over them.
    ASSERT_TRUE(ctx->DBConnection.exec("update book_novel set ListStart='mine' where NovelID='000001'"));
    // Selects the novel's node, as mnuEdit_Click works on the selected node and needs a single
    // novel there.
    view->rebuildTree("栏目000001");
    // Starts as true so that the check for false proves both that the dialog ran and that the
    // address was refused.
    bool handedIn = true;
    QString newWith;
    // Plays the part of the window that opens the dialog. A request for a new novel only notes its
    // address; a request to edit runs the steps below while the dialog is open.
    commands->showNovelDialog = [&](bool isAdd, const QString& handOff, const QString&) {
        if (isAdd) {
            newWith = handOff;
            return;
        }
        frmAddNovel dialog(*ctx, *commands, arrays, isAdd, "000001", QString(), QString());
        EXPECT_FALSE(dialog.cboLB->isEnabled());
        EXPECT_TRUE(dialog.cmdNeedDelUrl->isEnabled());
        EXPECT_EQ(dialog.txtListStart->text(), "mine");
        // An address arriving while a novel is being edited must not turn the dialog into one for
        // a new novel, or OK would add a row instead of changing this one.
        handedIn = commands->handOff("http://other.com/1/");
        EXPECT_FALSE(dialog.isAdd());
        dialog.txtContentStart->setText("changed");
        dialog.cmdOK->click();
    };
    commands->mnuEdit_Click();
    EXPECT_FALSE(handedIn);
    EXPECT_FALSE(commands->bIsListUrlChanged);
    EXPECT_EQ(value("select ContentStart from book_novel").toString(), "changed");
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 1);
    // The dialog ended with the callback, so the same address is accepted now and arrives through
    // showNovelDialog as a new novel.
    EXPECT_TRUE(commands->handOff("http://other.com/1/")); // closed again: New opens with it
    EXPECT_EQ(newWith, "http://other.com/1/");
}

TEST_F(DialogsTest, SkipListDialogLoadsChecksAndSaves)
{
    novel("000001", "甲");
    // Entries are separated by || and have the form address(name). Double square brackets round
    // the address mark it as an expression, and the column shows it with them.
    ASSERT_TRUE(ctx->DBConnection.exec("update book_novel set NeedDelUrl=? where NovelID='000001'",
                                       {"http://a/1.htm(第一章)||[[\\d+\\.htm]](第二章)"}));
    // The dialog finds its novel by this field, so it must be set before the dialog is made.
    ctx->CurrentNovelID = "000001";
    frmNeedDelUrl dialog(*ctx, *commands);
    ASSERT_EQ(dialog.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.ListView1->topLevelItem(1)->text(2), "[[\\d+\\.htm]]");
    EXPECT_EQ(dialog.ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    // Both rows start checked. Afterwards the first is unchecked, the second is checked by hand
    // and a third is added, so the saved text holds rows two and three only.
    dialog.chkNext->click();
    dialog.ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog.addRow({"http://a/3.htm", "it's"});
    dialog.cmdOK->click();
    EXPECT_EQ(value("select NeedDelUrl from book_novel").toString(), "[[\\d+\\.htm]](第二章)||http://a/3.htm(it's)");
    // The entry left out of the saved text can still be asked for, split into address and name.
    EXPECT_EQ(dialog.uncheckedEntries().value(0), (SkipEntry{"http://a/1.htm", "第一章"}));

    frmNeedDelUrl again(*ctx, *commands);
    again.chkAll->click(); // all off
    again.cmdOK->click();
    // With nothing checked the field is set to null, not to an empty string.
    EXPECT_TRUE(value("select NeedDelUrl from book_novel").isNull());
}

TEST_F(DialogsTest, SkipRowDialogChecksAndWraps)
{
    // A null pointer means a new entry; a pointer to an entry opens it for editing, as further
    // down.
    frmAddNeedDelUrl dialog(*ctx, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "新增过滤链接");
    // The name is checked before the address and only the first problem is reported, so two clicks
    // give two messages.
    dialog.cmdOK->click();
    dialog.txtName->setText("第一章");
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList({"链接名称不能为空", "链接地址不能为空"}));
    dialog.txtUrl->setText(" \\d+ ");
    dialog.chkbIsExpression->setChecked(true);
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The address is trimmed first and then wrapped in double square brackets because the
    // expression box is ticked.
    EXPECT_EQ(dialog.entry(), (SkipEntry{"[[\\d+]]", "第一章"}));
    const SkipEntry current{"http://a/1.htm", "t"};
    frmAddNeedDelUrl edit(*ctx, &current);
    EXPECT_EQ(edit.windowTitle(), "编辑过滤链接");
    EXPECT_EQ(edit.txtUrl->text(), "http://a/1.htm");
}

TEST_F(DialogsTest, CategoryDialogRefusesAndSaves)
{
    frmAddType dialog(*commands, true, QString(), QString());
    dialog.txtTitle->setText("  ");
    // A title of spaces counts as empty.
    dialog.cmdOK->click();
    dialog.txtTitle->setText("玄幻");
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList({"分类名称不能为空", "已有同名的分类名称，请重新输入"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.txtTitle->setText("武侠");
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 01 is taken by the category of the fixture, so the new one gets the next code, 02.
    EXPECT_EQ(value("select MC from dic_noveltype where DM='02'").toString(), "武侠");
}

TEST_F(DialogsTest, MoveWithinTheCategory)
{
    novel("000001", "甲", "01", 1);
    novel("000002", "乙", "01", 2);
    novel("000003", "丙", "01", 3);
    frmTypeMove dialog(*ctx, *commands, "000003", "01");
    dialog.optType1->setChecked(true);
    EXPECT_TRUE(dialog.fra1->isHidden());
    // The category has three novels, and the one being moved is not offered as its own target.
    EXPECT_EQ(dialog.lstViewBook->topLevelItemCount(), 2);
    // Typing narrows the list at once. The single row left is not selected by itself, so OK still
    // asks for a choice.
    dialog.txtBook->setText("乙");
    ASSERT_EQ(dialog.lstViewBook->topLevelItemCount(), 1);
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList({"您没有选择具体项"}));
    dialog.lstViewBook->topLevelItem(0)->setSelected(true);
    dialog.cmdOK->click();
    // result() of this dialog returns text naming the chosen novel, not the accepted or rejected
    // code of the other dialogs.
    EXPECT_EQ(dialog.result(), "小说000002");
    // 丙 is put before the chosen 乙, so the order 甲, 乙, 丙 becomes 甲, 丙, 乙.
    EXPECT_EQ(column("select NovelName from book_novel order by Displayorder"), QStringList({"甲", "丙", "乙"}));
}

TEST_F(DialogsTest, UrlReplaceRemembersItsTexts)
{
    // This field decides which title the dialog takes, so it is set before each dialog is made.
    ctx->DialogParam = "frmBook";
    int calls = 0;
    {
        // The block destroys the first dialog before the second is made. Its texts must therefore
        // be kept elsewhere, and they are kept although it was cancelled.
        frmUrlReplace dialog(*ctx, [&](const QString&, const QString&) { return ++calls; });
        EXPECT_EQ(dialog.windowTitle(), "批量更改目录页网址");
        dialog.cmdReplace->click();
        EXPECT_EQ(sink.messages, QStringList({"请输入查找内容"}));
        dialog.txtFind->setText("old");
        dialog.txtReplace->setText("new");
        dialog.cmdCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Neither the empty search text nor the cancelled dialog reached the callback.
    EXPECT_EQ(calls, 0);
    ctx->DialogParam = "frmBookCase";
    frmUrlReplace dialog(*ctx, [&](const QString& f, const QString& r) {
        EXPECT_EQ(f + r, "oldnew");
        return ++calls;
    });
    EXPECT_EQ(dialog.windowTitle(), "批量更改文件路径");
    EXPECT_EQ(dialog.txtFind->text(), "old");
    dialog.cmdReplace->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogsTest, FilterDialogSavesTrimmedLists)
{
    // The dialog shows the list held in the context, not one read from a file; no filter file
    // exists yet.
    ctx->FilterTitles = "old";
    frmFilter dialog(*ctx, *commands);
    EXPECT_EQ(dialog.txtTitle->toPlainText(), "old");
    dialog.txtTitle->setPlainText("  vip||[[番外]]  ");
    // The parenthesis is never closed, so this is not a valid expression. It is saved all the
    // same, and the message quotes it to the user.
    dialog.txtUrl->setPlainText("[[(]]");
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Only the spaces round the whole list are trimmed. The file is in GBK, so it is decoded
    // before comparing.
    EXPECT_EQ(core::charset::fromGbk(home.read("filter1.txt")), "vip||[[番外]]");
    EXPECT_EQ(home.read("filter2.txt"), "[[(]]");
    EXPECT_TRUE(sink.messages.value(0).contains("[[(]]"));
}

TEST_F(DialogsTest, CoverPictureIsCopiedOnlyFromOutside)
{
    auto dialog = addDialog();
    home.write("chm/inside.jpg", "x");
    // A picture already in the data folder keeps its path, and the user is not asked.
    EXPECT_EQ(dialog->takeCoverPicture(home.file("chm/inside.jpg")), home.file("chm/inside.jpg"));
    EXPECT_TRUE(sink.questions.isEmpty());
    QTemporaryDir outside;
    // The file has no extension but its folder has a dot. Searching the whole path for the last
    // dot would give a wrong ending; the copy must end in .jpg.
    QFile f(outside.path() + "/a.b/cover");
    QDir().mkpath(outside.path() + "/a.b");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("img");
    f.close();
    const QString copied = dialog->takeCoverPicture(f.fileName());
    EXPECT_EQ(sink.questions.size(), 1);
    EXPECT_TRUE(copied.startsWith(ctx->theDir + "chm/"));
    EXPECT_TRUE(copied.endsWith(".jpg")) << qPrintable(copied);
    EXPECT_TRUE(QFile::exists(copied));
    const QString second = dialog->takeCoverPicture(f.fileName());
    EXPECT_NE(second, copied); // two copies in one second do not collide
}

TEST_F(DialogsTest, DeleteConfirmations)
{
    // With no parent given, nothing else deletes the dialog, so the unique_ptr takes it over.
    std::unique_ptr<DeleteConfirm> novels(DeleteConfirm::forNovels("您确定要删除选中的小说\"<b>甲</b>\"吗？", nullptr));
    EXPECT_EQ(novels->windowTitle(), "删除小说");
    EXPECT_EQ(novels->lblTitle->textFormat(), Qt::PlainText); // a name shows as written
    // Deleting the files has to be ticked by the user; it is off to begin with.
    EXPECT_FALSE(novels->deleteFiles());
    std::unique_ptr<DeleteConfirm> category(DeleteConfirm::forCategory("玄幻", nullptr));
    EXPECT_EQ(category->lblTitle->text(), "您是否确定删除\"玄幻\"分类以及其下的所有小说?");
    EXPECT_EQ(category->chkbIsDel->text(), "同时删除文件");
}

TEST_F(DialogsTest, JoinedSearchStartsForANameAndDefersTheClose)
{
    auto dialog = addDialog();
    EXPECT_FALSE(dialog->cmdFind->isEnabled());
    QStringList searches;
    // Until this call cmdFind is disabled. The callback receives a word for the kind of search: OK
    // with a name but no address sends Search, and the first menu entry sends Author.
    dialog->joinSearch([&](const QString& key) { searches << key; });
    EXPECT_TRUE(dialog->cmdFind->isEnabled());
    dialog->txtNovelName->setText("某书");
    dialog->cmdOK->click();
    dialog->cmdFind->menu()->actions().value(0)->trigger();
    EXPECT_EQ(searches, QStringList({"Search", "Author"}));
    EXPECT_TRUE(sink.messages.isEmpty());

    // While a search runs, OK captioned 停止 asks it to stop and saves nothing.
    dialog->cmdOK->setText("停止");
    // The same button stops a search or saves, depending on its caption. Here it sets both stop
    // flags and gets its usual caption back.
    dialog->cmdOK->click();
    EXPECT_TRUE(dialog->bIsStop && dialog->bIsSearchStop);
    EXPECT_EQ(dialog->cmdOK->text(), "确定");

    // Cancel during a search: the cancel flag is set, the close waits until the search has stopped.
    dialog->show();
    // Cleared after the stop above, so that the later check proves that Cancel sets it.
    dialog->bIsStop = false;
    // Stands for a running search; no real one is started in this test.
    dialog->bIsSearching = true;
    bool finished = false;
    QEventLoop loop;
    // The loop is the context of the connection, which ends with it. The loop is destroyed before
    // finished and before the dialog, so the callback cannot touch a variable that is gone.
    QObject::connect(dialog.get(), &QDialog::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    dialog->cmdCancel->click();
    EXPECT_TRUE(ctx->bIsCancel);
    EXPECT_TRUE(dialog->bIsStop);
    EXPECT_TRUE(dialog->isVisible());
    // The search has now ended. The close happens later, from the event loop, so the loop below
    // has to run for it.
    dialog->bIsSearching = false;
    // Ends the loop after two seconds if the dialog does not close, so the test fails at the next
    // check instead of hanging.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 0);
}

TEST_F(DialogsTest, AVeryLongAddressIsStoredWhole)
{
    // 13 characters and 10000 more make 10013. Comparing the whole text shows that no field or
    // column cuts it short.
    const QString url = "http://h.com/" + QString(10000, 'a');
    auto dialog = addDialog(url);
    dialog->cmdOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(value("select ListUrl from book_novel").toString(), url);
}
