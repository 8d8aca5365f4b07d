// The import commands, the recovery and unpack dialogs and the overview on the main window's state.
#include "ebooks/chmfixture.h"
#include "ebooks/hostilechm.h"
#include "ebooks/ui/frmchm2htm.h"
#include "ebooks/ui/frmgetdownnovel.h"
#include "ebooksjoinfixture.h"

#include "core/commands/ebooksnames.h"
#include "core/commands/toolbarnames.h"
#include "core/storage/fileroutines.h"
#include "download/chapterpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooks/downnovelrecovery.h"
#include "support/modaldialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace cmd = core::cmd;

using namespace ebooks;

// Tests here start commands through run(), so they take the same callbacks as menu and toolbar.
// File choosers are replaced by hooks on join, and modal dialogs are answered by a timer armed
// beforehand.
class ImportsJoinTest : public EbooksJoinFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base sets up ctx and home, the novel must be in the database
        // before joinCommands() fills the tree from it, and join exists only after joinCommands(),
        // so its hook comes last.
        EbooksDb::SetUp();
        addNovelWithOneChapter();
        joinCommands();
        join->chooseFile = [this](const QString&, const QString&) { return chosen; };
    }
    // Runs `act` on the modal dialog of type T once it shows.
    template <typename T> testsupport::ModalAnswer onDialog(std::function<void(T&)> act)
    {
        // Arm this before running the command. The 0 ms timer needs an event loop to fire, and
        // with a modal dialog that is the dialog's own loop, while run() is still blocked in it.
        auto* once = new QTimer;
        once->setSingleShot(true);
        QObject::connect(once, &QTimer::timeout, once, [once, act] {
            // Comes before the assertion because a failed ASSERT returns from the lambda at once,
            // and the timer has no parent to free it.
            once->deleteLater();
            auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(*d);
        });
        once->start(0);
        return testsupport::ModalAnswer(once);
    }
    // The hook reads this at the moment of the call, so a test changes the answer by assigning it
    // between two runs. Empty stands for a cancelled choice.
    QString chosen;
};

TEST_F(ImportsJoinTest, HelpFileBecomesANovelUnderTheSelectedCategory)
{
    // A cancelled choice says nothing.
    chosen = "";
    // A marker text: finding it unchanged after the run shows that the cancelled import did not
    // touch this panel.
    book->setStatusText(1, "就绪");
    run(cmd::mnuGetchm);
    EXPECT_EQ(book->statusText(1), "就绪");
    EXPECT_TRUE(sink.messages.isEmpty());
    chosen = home.file("none.chm");
    run(cmd::mnuGetchm);
    EXPECT_EQ(sink.messages, QStringList{"无此文件"});

    chosen = chmtest::build(home.file("src"), "help", {{"a.htm", "<html>甲</html>"}, {"b.htm", "<html>乙</html>"}},
                            chmtest::contentsFile({{"甲", "a.htm"}, {"乙", "b.htm"}}));
    // A novel of the category is selected: the new novel goes into its category.
    book->selectAndShowNode(book->tree().indexOfKey("栏目000001"));
    // 000001 is taken, so the import gets the number 000002. Its category 01 can only come from
    // the parent of the selected novel, as the help file names none.
    run(cmd::mnuGetchm);
    EXPECT_EQ(column("select LB from book_novel where NovelID='000002'"), QStringList{"01"});
    const int node = book->tree().indexOfKey("栏目000002");
    ASSERT_GT(node, 0);
    EXPECT_EQ(book->tree().node(book->tree().node(node).parent).key, "组别01");
    EXPECT_EQ(book->tree().selected(), node);
    // The new novel is selected, so the list holds its chapters: 甲 and 乙 from the contents file.
    EXPECT_EQ(book->list().count(), 2);
    EXPECT_EQ(book->statusText(1), "chm文件导入完成");

    // While a download runs the new node is not selected; with the root selected it has no category.
    book->selectAndShowNode(book->tree().indexOfKey("栏目"));
    // Set by hand, no download really runs. chosen still names the same help file, and importing
    // it again makes a further novel, 000003, instead of replacing 000002.
    book->bIsDownloading = true;
    run(cmd::mnuGetchm);
    book->bIsDownloading = false;
    const int third = book->tree().indexOfKey("栏目000003");
    ASSERT_GT(third, 0);
    EXPECT_NE(book->tree().selected(), third);
    EXPECT_EQ(book->tree().node(book->tree().node(third).parent).key, "栏目");
    // ifnull tells a missing category from an empty string; the column must really be NULL here.
    EXPECT_EQ(column("select ifnull(LB,'null') from book_novel where NovelID='000003'"), QStringList{"null"});
}

TEST_F(ImportsJoinTest, FolderAndLocalFilesReachTheTreeAndTheList)
{
    QString folder;
    // Captured by reference, so the later assignments to folder change what the next run gets; it
    // starts empty, which is the cancelled case.
    join->chooseSourceFolder = [&folder](const QString&) { return folder; };
    run(cmd::mnuGetFolder); // cancelled: nothing
    home.write("txt/一.txt", "a");
    home.write("txt/二.htm", "<html>b</html>");
    folder = home.file("txt");
    book->selectAndShowNode(book->tree().indexOfKey("组别01"));
    run(cmd::mnuGetFolder);
    EXPECT_EQ(book->tree().selectedKey(), "栏目000002");
    EXPECT_EQ(book->list().count(), 2);
    EXPECT_EQ(book->statusText(1), "导入完成");
    // The fixture made this folder without putting a file in it, so there is nothing to import.
    folder = home.file("chm/000001");
    run(cmd::mnuGetFolder);
    // The whole list is compared, which also shows that the cancelled run and the successful
    // import gave no message.
    EXPECT_EQ(sink.messages, QStringList{"该文件夹中没有txt、htm或html文件"});

    // Three files appended to 书: the node counts them as unread, the last one is shown.
    home.write("pick/a.txt", "a");
    home.write("pick/b.txt", "b");
    home.write("pick/c.htm", "c");
    join->chooseFiles = [this](const QString&, const QString&) {
        return QStringList({home.file("pick/a.txt"), home.file("pick/b.txt"), home.file("pick/c.htm")});
    };
    book->selectAndShowNode(book->tree().indexOfKey("组别01"));
    // The hook would hand over three files here. Had the command gone on with a category selected,
    // the count checked below could no longer be relied on to be 1.
    run(cmd::mnuGetLocalFile); // not a novel: nothing
    const int node = book->tree().indexOfKey("栏目000001");
    book->selectAndShowNode(node);
    // The number in brackets counts unread chapters: the fixture's one now, and 1 + 3 = 4 after
    // the import.
    ASSERT_EQ(book->tree().node(node).text, "书(1)");
    run(cmd::tbrWebMenu::GetLocalFile);
    EXPECT_EQ(book->tree().node(node).text, "书(4)");
    EXPECT_TRUE(book->tree().node(node).bold);
    EXPECT_EQ(book->statusText(4), "4篇章节,4篇未读");
    ASSERT_EQ(book->list().count(), 4);
    // Rows count from 1, so row 4 is the last. It holds a, the first file of the choice, not c.
    EXPECT_EQ(book->list().row(4).cells[0], "a");
    EXPECT_TRUE(book->isRowSelected(4));
}

TEST_F(ImportsJoinTest, RecoveryDialogRestoresTickedFoldersAndTheTreeFollows)
{
    // The folder chm/000001 exists already, but its novel is in the database, so it is not offered
    // for recovery.
    run(cmd::mnuGetDownNovel);
    EXPECT_EQ(sink.messages, QStringList{"无以前下载的小说"});
    // The contents page supplies what the database lacks: the novel's name from the CENTER text
    // and the chapter title from the link text.
    home.write("chm/000005/List.htm", core::charset::toGbk("<CENTER>旧书</CENTER><a href=1.htm>一</a>"));
    home.write("chm/000005/1.htm", "x");
    home.write("chm/000006/List.htm", core::charset::toGbk("<CENTER>丢弃</CENTER>"));

    auto answer = onDialog<frmGetDownNovel>([](frmGetDownNovel& d) {
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 2);
        d.cmdOK->click(); // nothing ticked: refused, stays open
        // 删除 works on highlighted rows: the ticked one is not deleted.
        d.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // Row 0 is 000005 and row 1 is 000006. Ticking one and highlighting the other keeps the
        // two kinds of choice apart: OK takes ticks, 删除 takes highlights.
        d.ListView1->topLevelItem(1)->setSelected(true);
        d.cmdDelete->click();
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 1);
        d.cmdOK->click();
    });
    run(cmd::mnuGetDownNovel);
    // mid(1) skips the message of the first run, made before there was anything to recover.
    EXPECT_EQ(sink.messages.mid(1), QStringList{"您没有选择具体项"});
    EXPECT_FALSE(QDir(home.file("chm/000006")).exists());
    EXPECT_GT(book->tree().indexOfKey("栏目000005"), 0);
    EXPECT_EQ(column("select Title from book_novelcontent where NovelID='000005'"), QStringList{"一"});

    // Closing with 退出 leaves the tree as it was.
    home.write("chm/000008/List.htm", core::charset::toGbk("<CENTER>又一</CENTER>"));
    // A refilled tree would take the node's text from the database again, so the marker survives
    // only if the tree is left alone. Folder 000008 is there to give the dialog something to
    // offer.
    book->tree().setText(book->tree().indexOfKey("栏目000005"), "marker");
    answer = onDialog<frmGetDownNovel>([](frmGetDownNovel& d) { d.cmdCancel->click(); });
    run(cmd::mnuGetDownNovel);
    EXPECT_EQ(book->tree().node(book->tree().indexOfKey("栏目000005")).text, "marker");
}

// Download folders without a contents page: one holding chapter pages (stored by the page writer in GBK, UTF-8 and
// UTF-16) is offered under a name of its own and rebuilt from its pages in the order they were downloaded; folders
// holding nothing make no empty list but say why.
TEST_F(ImportsJoinTest, RecoveryRebuildsAFolderWithoutItsContentsPageFromItsPages)
{
    QDir().mkpath(home.file("chm/000010"));
    // -1 means that no dialog appeared, while 0 would mean one appeared with an empty list.
    int listed = -1;
    QTimer emptyList; // fires only inside a dialog the command would open
    emptyList.setSingleShot(true);
    QObject::connect(&emptyList, &QTimer::timeout, [&listed] {
        if (auto* d = qobject_cast<frmGetDownNovel*>(QApplication::activeModalWidget())) {
            listed = d->ListView1->topLevelItemCount();
            d->reject();
        }
    });
    emptyList.start(0);
    run(cmd::mnuGetDownNovel);
    // If the command returned without entering an event loop, the timer is still pending. Left
    // running, it would fire inside the recovery dialog opened further down and reject it.
    emptyList.stop();
    EXPECT_EQ(listed, -1) << "an empty list was opened";
    // Only 000010 is named. 000001 is just as empty but belongs to a known novel.
    EXPECT_EQ(sink.messages, QStringList{DownNovelRecovery::NothingToOfferText({"000010"})});

    QDir().mkpath(home.file("chm/000009"));
    download::ChapterPageWriter writer(*ctx);
    QString novel = "000009";
    QString charset;
    ASSERT_TRUE(writer.WriteNovelFile(12, "第一章的正文", "第一章 起", novel, charset));
    const QString model = download::PageTemplates::chapterTemplate(*ctx);
    // Written directly because this page and the next need other encodings than the page writer's.
    // They use the same chapter template, and the file numbers 12, 15, 20 rise with gaps, giving
    // the order expected below.
    ASSERT_TRUE(core::WritePageFile(download::ChapterPageWriter::wrapChapter(model, "第二章的正文", "第二章 承"),
                                    home.file("chm/000009/15.htm"), core::PageForm::Utf8Bom));
    ASSERT_TRUE(core::WritePageFile(download::ChapterPageWriter::wrapChapter(model, "第三章的正文", "第三章 转"),
                                    home.file("chm/000009/20.htm"), core::PageForm::Utf16Le));
    sink.messages.clear();
    const auto answer = onDialog<frmGetDownNovel>([](frmGetDownNovel& d) {
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 1);
        EXPECT_EQ(d.ListView1->topLevelItem(0)->text(1), "未命名小说000009");
        d.ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        d.cmdOK->click();
    });
    run(cmd::mnuGetDownNovel);
    // The empty folder 000010 is still there, but it is not mentioned once another folder can be
    // offered.
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    EXPECT_GT(book->tree().indexOfKey("栏目000009"), 0);
    EXPECT_EQ(column("select Title from book_novelcontent where NovelID='000009' order by Displayorder"),
              QStringList({"第一章 起", "第二章 承", "第三章 转"}));
    // Pages are looked up by the database ids, not by 12, 15 and 20: after recovery each file must
    // bear its chapter's id, and the rebuilt List.htm must link to that name.
    const QStringList ids = column("select id from book_novelcontent where NovelID='000009' order by Displayorder");
    ASSERT_EQ(ids.size(), 3);
    const QString list = core::ReadPageFile(home.file("chm/000009/List.htm"));
    const char* texts[] = {"第一章的正文", "第二章的正文", "第三章的正文"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(core::ReadPageFile(home.file("chm/000009/" + ids[k] + ".htm")).contains(texts[k])) << k;
        EXPECT_TRUE(list.contains(ids[k] + ".htm")) << k;
    }
}

TEST_F(ImportsJoinTest, UnpackDialogChecksItsInputAndReportsADamagedFile)
{
    // The dialog is never shown or executed; clicking its button runs the handler directly, so no
    // modal answer is needed.
    frmChm2Htm dialog(*ctx);
    QList<chmtest::Page> pages{{"a.htm", "甲"}};
    // Gives the file bulk for the halving below: page 1 is 10 bytes of UTF-8 repeated 300 times,
    // 3000 bytes, and all forty come to about 129 kB.
    for (int k = 1; k <= 40; ++k)
        pages.append({QStringLiteral("%1.htm").arg(k), QString("第%1页。").arg(k).repeated(300).toUtf8()});
    const QString chm = chmtest::build(home.file("src"), "u", pages, chmtest::contentsFile({{"甲", "a.htm"}}));
    QDir().mkpath(home.file("out"));
    const struct
    {
        // The rows follow the order of the checks: file before folder, and blank before missing. A
        // file name with a trailing space counts as missing, so it is not trimmed for the lookup.
        QString file, folder, message;
    } cases[] = {
        {" ", "", "chm文件不能为空"},
        {chm + " ", "", "该chm文件不存在"},
        {chm, " ", "保存文件夹不能为空"},
        {chm, home.file("nowhere"), "保存文件夹不存在，请重新输入"},
    };
    for (const auto& c : cases) {
        sink.messages.clear();
        dialog.txtFileName->setText(c.file);
        dialog.txtPath->setText(c.folder);
        dialog.cmdOK->click();
        EXPECT_EQ(sink.messages, QStringList{c.message}) << qPrintable(c.message);
    }
    sink.messages.clear();
    dialog.txtFileName->setText(chm);
    // Unlike the file name, the folder is accepted with spaces around it and opened without them.
    dialog.txtPath->setText(" " + home.file("out") + " ");
    dialog.cmdOK->click();
    EXPECT_EQ(sink.questions, QStringList{"反编译chm文件完成，是否进入存放文件夹查看"});
    EXPECT_EQ(opened, QStringList{home.file("out")});
    EXPECT_TRUE(QFile::exists(home.file("out/a.htm")));

    QFile::copy(chm, home.file("half.chm"));
    chmtest::truncateHalf(home.file("half.chm"));
    home.write("junk.chm", "not a help file");
    // A directory chunk that names itself as the next would keep chmlib unpacking for ever; a window size of 0 (in
    // either version of the control data) would kill the program inside chmlib.
    QStringList bad{home.file("half.chm"), home.file("junk.chm")};
    chmtest::HostileChm looping = chmtest::soundChm();
    chmtest::hostileCases().first().damage(looping);
    // Inside this loop book is the help file's content and hides the fixture's window state of the
    // same name.
    for (const auto& [name, book] :
         {std::pair{"loop.chm", looping}, std::pair{"window0.chm", chmtest::compressedChm({.windowSize = 0})},
          std::pair{"window0v1.chm", chmtest::compressedChm({.version = 1, .windowSize = 0})}}) {
        ASSERT_TRUE(chmtest::writeFile(home.file(name), chmtest::chmBytes(book)));
        bad << home.file(name);
    }
    for (const QString& file : std::as_const(bad)) {
        sink.messages.clear();
        // Only the file name changes; the folder field keeps the valid value from the successful
        // run, so the message can only concern the file.
        dialog.txtFileName->setText(file);
        dialog.cmdOK->click();
        EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + file});
    }
    // Compressed data that does not decode: the help file is named with the page.
    const QString corrupt = home.file("corrupt.chm");
    ASSERT_TRUE(chmtest::writeFile(corrupt, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}))));
    sink.messages.clear();
    dialog.txtFileName->setText(corrupt);
    dialog.cmdOK->click();
    EXPECT_EQ(sink.messages, QStringList{"chm文件已损坏：" + corrupt + "（无法读出其中的 /a.htm）"});
    // A sound compressed book unpacks.
    ASSERT_TRUE(chmtest::writeFile(home.file("z.chm"), chmtest::chmBytes(chmtest::compressedChm())));
    dialog.txtFileName->setText(home.file("z.chm"));
    dialog.cmdOK->click();
    // The first unpacking left 甲 in this file, so hello shows that an existing page is
    // overwritten.
    EXPECT_EQ(home.read("out/a.htm"), "hello");
    // One question for each of the two successful runs; none of the damaged files led to the offer
    // to open the folder.
    EXPECT_EQ(sink.questions.size(), 2);
}

TEST_F(ImportsJoinTest, OverviewIsWrittenAndShownInTheBrowserPane)
{
    QList<QUrl> navigations;
    QObject frame; // the window outlives this test's body: the connection goes with it
    QObject::connect(book.get(), &mainwindow::BookWindow::navigate, &frame,
                     [&](const QUrl& url) { navigations << url; });
    run(cmd::tbrWeb::TotalView);
    // Comparing the whole list also checks that the pane is sent to the page just once.
    EXPECT_EQ(navigations, QList<QUrl>{QUrl::fromLocalFile(home.file("totalview.htm"))});
    EXPECT_TRUE(core::ReadTextFile(home.file("totalview.htm")).contains(">书</a>"));
    EXPECT_TRUE(book->statusText(1).isEmpty());
}
