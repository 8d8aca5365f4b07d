/*
 * Runs the e-book commands on a database with one novel of one chapter and on real folders, then
 * checks what they leave behind: files, rows in pri_mynovel, messages, questions and what was
 * handed over for opening. The tests select a tree node first, because the commands take their
 * novel from the selection, then call run and read what sink and opened recorded. Opening goes
 * through ctx->urlOpener, which some tests replace so that it fails. bIsMakeBook must be false
 * again once a command is through, whether it succeeded, refused or could not write.
 */
#include "ebooksjoinfixture.h"

#include "ebooks/chmfixture.h"
#include "ebooks/novelchm.h"
#include "ebooks/ui/frmchm2htm.h"
#include "support/fakexdgopen.h"
#include "support/modaldialog.h"

#include "core/commands/ebooksnames.h"
#include "core/storage/fileroutines.h"
#include "ebooks/ui/frmhelp.h"
#include "support/waitfor.h"

#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace cmd = core::cmd;

using namespace ebooks;

class EbooksJoinTest : public EbooksJoinFixture
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        const qint64 id = addNovelWithOneChapter();
        QDir().mkpath(home.file("out"));
        // The chapter's text is read from a page file named by its database row, chm/000001/ plus
        // the id. What stands between the two markers is the 正文 that the exports are expected to
        // contain.
        ASSERT_TRUE(core::WriteTextFile("<!--BookContent Start-->正文<!--BookContent End-->",
                                        home.file("chm/000001/" + QString::number(id) + ".htm")));
        // Exports of the whole novel go to this folder without asking, which is why it is made
        // above; the chapter and volume text exports ask join->chooseFolder instead.
        ctx->settings.NovelChmPath = home.file("out");
        joinCommands();
    }
};

TEST_F(EbooksJoinTest, JoinsItsCommandsAndRefusesWithoutANovel)
{
    // The expected names stand in sorted order with capitals before small letters, so
    // mnuGetLocalFile comes before mnuGetchm. A newly joined command has to be put in at its
    // sorted place.
    EXPECT_EQ(handlers.keys(), QStringList({"extBooks",
                                            "extListFileGen",
                                            "extVolumeFileGen",
                                            "mnuBook",
                                            "mnuBookDoc",
                                            "mnuBookText2",
                                            "mnuBookTxt",
                                            "mnuChm2Htm",
                                            "mnuGetDownNovel",
                                            "mnuGetFolder",
                                            "mnuGetLocalFile",
                                            "mnuGetchm",
                                            "mnuListAgain",
                                            "mnuMyBooks",
                                            "mnuTotalView",
                                            "mnuVolText2",
                                            "mnuVolumeText",
                                            "tbrWeb.ListHtm",
                                            "tbrWeb.TotalView",
                                            "tbrWeb.menu.GetLocalFile",
                                            "tbrWeb.menu.ListPage",
                                            "tbrWeb.menu.VolumeGen"}));
    // The two refusals differ by node: the root 栏目 gives the first message, a group such as 组别01
    // the second. The messages add up in sink over both runs, so their order is checked too.
    book->selectAndShowNode(book->tree().indexOfKey("栏目"));
    run(cmd::mnuBookTxt);
    book->selectAndShowNode(book->tree().indexOfKey("组别01"));
    EXPECT_EQ(join->GetSelectedCategoryCode(), "01");
    run(cmd::mnuBookTxt);
    EXPECT_EQ(sink.messages, QStringList({"请选择具体的小说", "请在左边的导航栏中选择具体的小说名再进行制作电子书"}));
    EXPECT_FALSE(book->bIsMakeBook);
}

TEST_F(EbooksJoinTest, TextBookOfTheSelectedNovelIsWrittenRecordedAndOpened)
{
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    ASSERT_GT(book->list().count(), 0);
    // The selected node is the novel, yet the code is that of its group. The same 01 is expected
    // below in column LB of the recorded book.
    EXPECT_EQ(join->GetSelectedCategoryCode(), "01");
    run(cmd::mnuBookTxt);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(core::ReadTextFile(home.file("out/书.txt")), "书\r\n正文");
    EXPECT_EQ(opened, QStringList({home.file("out/书.txt")}));
    EXPECT_EQ(column("select LB || '|' || WJLJ from pri_mynovel where MC='书' and WJLJ like '%.txt'"),
              QStringList({"01|" + home.file("out/书.txt")}));
    EXPECT_FALSE(book->bIsMakeBook);
    EXPECT_TRUE(book->statusText(1).isEmpty());
}

TEST_F(EbooksJoinTest, DocumentChapterAndVolumeExportsAskBeforeOpening)
{
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    sink.answer = false;
    run(cmd::mnuBookDoc);
    EXPECT_TRUE(QFile::exists(home.file("out/书.doc")));

    QDir().mkpath(home.file("pick"));
    // The handler holds a reference to this variable, so setting it later changes the answer
    // without a new handler. Still empty, it stands for a cancelled choice, and that run must add
    // no question to the list checked below.
    QString folder;
    join->chooseFolder = [&folder] { return folder; };
    run(cmd::mnuBookText2); // cancelled choice: nothing
    folder = home.file("pick");
    run(cmd::mnuBookText2);
    EXPECT_TRUE(QFile::exists(home.file("pick/001_一.txt")));
    sink.answer = true;
    run(cmd::mnuVolText2);
    EXPECT_TRUE(QFile::exists(home.file("pick/书-分卷1.txt")));
    EXPECT_EQ(sink.questions,
              QStringList({"小说已制作到" + home.file("out/书.doc") + "，是否打开此文件",
                           "相应各章节txt文件制作完成，已存入到\"" + folder + "\"目录下，是否打开此目录",
                           "相应各分卷txt文件制作完成，已存入到\"" + folder + "\"目录下，是否打开此目录"}));
    // Three questions but one opening: the document and the chapter files were answered with no,
    // and the answer turned to yes just before the volume export.
    EXPECT_EQ(opened, QStringList({folder}));
    EXPECT_FALSE(book->bIsMakeBook);
    // Chapter and volume text files are not entered in pri_mynovel, unlike the single text file of
    // the whole novel.
    EXPECT_EQ(column("select count(*) from pri_mynovel where WJLJ like '%.txt'"), QStringList({"0"}));
}

// Every file and folder the commands hand to the desktop goes to xdg-open, whose answer is awaited: when no program
// takes it, the message names the file and its folder, or the folder.
TEST_F(EbooksJoinTest, WhatTheDesktopCouldNotOpenIsNamed)
{
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    ctx->urlOpener = nullptr; // the program's own way: xdg-open
    testsupport::FakeXdgOpen xdg(3);
    QDir().mkpath(home.file("pick"));
    QDir().mkpath(home.file("unpacked"));
    join->chooseFolder = [this] { return home.file("pick"); };
    sink.answer = true;
    const QString chm =
        chmtest::build(home.file("src"), "u", {{"a.htm", "<html>甲</html>"}}, chmtest::contentsFile({{"甲", "a.htm"}}));
    const auto file = [this](const QString& name) {
        return "系统中没有能打开此文件的程序，或该程序打开失败。\n文件：" + name + "\n所在目录：" + home.file("out");
    };
    const auto folder = [this](const QString& name) {
        return "系统中没有能打开此文件夹的程序，或该程序打开失败。\n文件夹：" + home.file(name);
    };
    // One row for each kind of hand-over: the path relative to home that xdg-open must be given,
    // and the whole message that must follow when it fails. The two text books name a file and its
    // folder, the other three a folder alone.
    const struct
    {
        core::CommandName command;
        QString opened;
        QString said;
    } cases[] = {
        {cmd::mnuBookTxt, "out/书.txt", file("书.txt")},   {cmd::mnuBookDoc, "out/书.doc", file("书.doc")},
        {cmd::mnuBookText2, "pick", folder("pick")},       {cmd::mnuVolText2, "pick", folder("pick")},
        {cmd::mnuChm2Htm, "unpacked", folder("unpacked")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.view());
        sink.messages.clear();
        testsupport::ModalAnswer answer;
        // The answer is set up before run because the dialog appears while the command is running.
        // It converts the file and then closes the dialog with reject.
        if (c.command == cmd::mnuChm2Htm)
            answer = testsupport::onModalDialog<frmChm2Htm>(&window, [&](frmChm2Htm& d) {
                d.txtFileName->setText(chm);
                d.txtPath->setText(home.file("unpacked"));
                d.cmdOK->click();
                d.reject();
            });
        run(c.command);
        // The message comes only after xdg-open has answered, which can be later than the return
        // of run, so the test waits up to 20 seconds for it.
        ASSERT_TRUE(testsupport::waitFor([&] { return !sink.messages.isEmpty(); }, 20000));
        EXPECT_EQ(sink.messages, QStringList{c.said});
        // The address is compared in encoded form because the names are not ASCII: out/书.txt ends
        // in %E4%B9%A6.txt.
        EXPECT_EQ(xdg.asked().value(xdg.asked().size() - 1),
                  "1|" + QUrl::fromLocalFile(home.file(c.opened)).toString(QUrl::FullyEncoded));
    }
    // Five commands, five requests: a failed opening is not tried a second time.
    EXPECT_EQ(xdg.asked().size(), 5);
    EXPECT_FALSE(book->bIsMakeBook);
}

TEST_F(EbooksJoinTest, AWriteThatFailsSaysWhatFailedInsteadOfDone)
{
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    QDir().mkpath(home.file("pick"));
    join->chooseFolder = [this] { return home.file("pick"); };
    // With yes as the standing answer, a command that went on after its failed write would show up
    // in opened, which must stay empty to the end.
    sink.answer = true;
    // A folder where a file must go cannot be replaced by the file.
    const struct
    {
        core::CommandName command;
        const char* blocked;
    } cases[] = {
        {cmd::mnuBookText2, "pick/001_一.txt"},
        {cmd::mnuVolText2, "pick/书-分卷1.txt"},
        {cmd::mnuVolText2, "chm/000001/vol1.htm"},
        {cmd::mnuVolumeText, "chm/000001/vol1.htm"},
    };
    for (const auto& c : cases) {
        const QString blocked = home.file(QString::fromUtf8(c.blocked));
        QFile::remove(blocked); // an earlier run may have written it
        // mkpath fails where a plain file already has the name, hence the removal before it.
        ASSERT_TRUE(QDir().mkpath(blocked));
        sink.messages.clear();
        run(c.command);
        ASSERT_EQ(sink.messages.size(), 1) << c.blocked;
        EXPECT_TRUE(sink.messages[0].startsWith("无法写入文件：" + blocked)) << qPrintable(sink.messages[0]);
        EXPECT_TRUE(sink.questions.isEmpty()) << qPrintable(sink.questions.join("|"));
        EXPECT_FALSE(book->bIsMakeBook);
        // The block must go before the next row. Left in place, the folder at pick/书-分卷1.txt would
        // stop the third row there, and the message would not name chm/000001/vol1.htm.
        QDir(blocked).removeRecursively();
    }
    EXPECT_TRUE(opened.isEmpty());
}

// 生成分卷阅读页 over a novel whose second chapter was never stored: no bare heading stands for it, the closing word
// names it as the text exports do, and the volumes keep the numbers the contents page links them by.
TEST_F(EbooksJoinTest, VolumePagesLeaveOutAChapterWithoutAPageAndNameIt)
{
    // This chapter gets a row but no page file. Its neighbours have both, so the gap lies in the
    // middle and would show any shift in numbering: the third chapter must be in vol3.htm, not
    // vol2.htm.
    exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead,Volume) values('000001','二',2,'0','卷二')");
    const qint64 third = ctx->DBConnection
                             .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead,Volume) "
                                   "values('000001','三',3,'0','卷三')")
                             .insertId;
    ASSERT_TRUE(core::WriteTextFile("<!--BookContent Start-->第三章的字<!--BookContent End-->",
                                    home.file("chm/000001/" + QString::number(third) + ".htm")));
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    run(cmd::mnuVolumeText);
    const QString heading = "<div align=center><b>%1</b></div>";
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000001/vol1.htm")).contains(heading.arg("一") + "正文"));
    EXPECT_FALSE(core::ReadTextFile(home.file("chm/000001/vol2.htm")).contains(heading.arg("二")));
    EXPECT_TRUE(core::ReadTextFile(home.file("chm/000001/vol3.htm")).contains(heading.arg("三") + "第三章的字"));
    // The expected text is built with the same LeftOutMessage the exports use, so this test fixes
    // the title named and the opening words, not the layout of the list.
    EXPECT_EQ(sink.messages,
              QStringList{"分卷阅读页完成\n" + NovelChm::LeftOutMessage({"二"}, "分卷阅读页未收入%1个章节")});
}

TEST_F(EbooksJoinTest, AWrittenBookWithoutAnOpenerNamesItsFile)
{
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    // An opener that returns false stands for a desktop without a fitting program. The book is
    // already written by then and must stay on disk.
    ctx->urlOpener = [](const QUrl&) { return false; };
    run(cmd::mnuBookTxt);
    EXPECT_EQ(sink.messages, QStringList({"系统中没有能打开此文件的程序，或该程序打开失败。\n文件：书.txt\n所在目录：" +
                                          home.file("out")}));
    EXPECT_TRUE(QFile::exists(home.file("out/书.txt")));
}

TEST_F(EbooksJoinTest, AnEbookWithoutAViewerOpensInTheHelpWindowAndNamesItsPlace)
{
    ctx->settings.bIsChmDefine = "0";
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    // No program opens the e-book: the program's help window shows it.
    ctx->urlOpener = [this](const QUrl& url) {
        opened << url.toLocalFile();
        return false;
    };
    run(cmd::mnuBook);
    // The build goes on after run returns, and bIsMakeBook turning false marks its end. The checks
    // below need the finished file, so running out of the 30 seconds ends the test here.
    ASSERT_TRUE(testsupport::waitFor([&] { return !book->bIsMakeBook; }, 30000));
    const QString file = home.file("out/书.chm");
    ASSERT_TRUE(QFile::exists(file)) << qPrintable(sink.messages.join("|"));
    EXPECT_EQ(opened, QStringList({file})) << "the desktop is asked first";
    EXPECT_TRUE(sink.questions.isEmpty());
    EXPECT_EQ(sink.messages, QStringList({"电子书已制作完成。系统中没有能打开chm文件的程序（或该程序打开失败），"
                                          "已在本程序的帮助窗口中打开。\n文件：书.chm\n所在目录：" +
                                          home.file("out")}));
    // The help window is looked up as a child of the main window; the assertion keeps the lines
    // below from using a null pointer.
    auto* help = window.findChild<ebooks::frmHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_GT(help->tvwContents->topLevelItemCount(), 0);
    EXPECT_TRUE(help->webHelp->toPlainText().contains("书")) << qPrintable(help->webHelp->toPlainText());
    // The book is recorded even though no outside program could open it.
    EXPECT_EQ(column("select WJLJ from pri_mynovel where WJLJ like '%.chm'"), QStringList({file}));
}
