/*
 * Drives LibraryCommands with a fake view and scripted dialogs, then checks the database, the
 * files and the view. A test sets the selected tree key or list rows, calls a command, and
 * compares table contents, the messages in sink and the entries in view->log. Dialogs are
 * callbacks on the commands object, so a test can pick the answer, cancel with an empty string, or
 * change state while a question is open. The closing tests cover the skip list and the link
 * filters, whose entries may be expressions in double brackets, and how both are stored.
 */
#include "core/data/bookmarks.h"
#include "core/data/datafiles.h"
#include "core/text/charset.h"
#include "core/data/recordarrays.h"
#include "library/librarycommands.h"
#include "library/linkfilters.h"
#include "library/skiplist.h"
#include "support/dayspan.h"

#include "fakeview.h"
#include "librarydb.h"

#include <QDate>
#include <QFile>

using namespace library;

// Tree keys carry their kind as a prefix: 栏目 alone is the root, 栏目 plus an id is a novel, 组别 plus
// a code is a category. The five novels are spread so that category 01 has two, 02 has one and the
// root has two without a category.
class CommandsTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "玄幻");
        category("02", "武侠");
        novel("000001", "甲", "01", 1, "http://a/1/");
        novel("000002", "乙", "01", 2, "http://a/2/");
        novel("000003", "丙", "02", 1, "http://b/3/");
        // A null category puts the novel directly under the root.
        novel("000004", "丁", QVariant(), 4, "http://b/4/");
        novel("000005", "戊", QVariant(), 5, "http://b/5/");
        for (const char* id : {"000001", "000002", "000003", "000004", "000005"}) {
            // The bookcase row takes its category from the novel's own row, null included, so both
            // tables start out in agreement.
            bookcase(id, value("select LB from book_novel where NovelID=?", {id}));
            chapter(id, "第一章");
            // One file per novel gives the deletion tests a folder whose survival or removal they
            // can check.
            home.write(QString("chm/%1/1.htm").arg(id), "text");
        }
        view = std::make_unique<FakeView>(*ctx);
        commands = std::make_unique<LibraryCommands>(*ctx, *view, arrays);
        // The callback reads confirm and deleteFiles when it is called, not when it is installed,
        // so a test can change the answer between two commands.
        commands->confirmNovelDeletion = [this](const QString& question, bool& files) {
            questions << question;
            files = deleteFiles;
            return confirm;
        };
        commands->confirmCategoryDeletion = [this](const QString& name, bool& files) {
            asked << name;
            files = deleteFiles;
            return confirm;
        };
    }
    int novels() { return value("select count(*) from book_novel").toInt(); }
    // Shows the root's list with all five novels and selects the given rows, which is the state
    // the batch commands and the drop work from.
    void listRoot(const QStringList& selected)
    {
        view->selected = "栏目";
        view->rows = {"栏目000001", "栏目000002", "栏目000003", "栏目000004", "栏目000005"};
        view->selectedRows = selected;
    }

    core::RecordArrays arrays;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<LibraryCommands> commands;
    bool confirm = true;
    bool deleteFiles = false;
    QStringList asked;
    QStringList questions; // of the novels' deletion
};

TEST_F(CommandsTest, DeleteRefusals)
{
    view->selected = "栏目";
    commands->mnuDelete_Click();
    view->selected = "栏目000003";
    view->downloading = true;
    view->downloadingId = "000003";
    commands->mnuDelete_Click();
    // Category 02 is refused because the novel being downloaded, 000003, belongs to it.
    view->selected = "组别02";
    commands->mnuDelete_Click();
    EXPECT_EQ(sink.messages,
              QStringList({"请选择具体的小说", "本小说正在下载中，不能删除。", "此分类下小说正在下载中，不能删除。"}));
    EXPECT_EQ(novels(), 5);
    // Another category may go during the download.
    view->selected = "组别01";
    commands->mnuDelete_Click();
    // Only this deletion got as far as the question; the refusal for category 02 came before it.
    EXPECT_EQ(asked, QStringList({"玄幻"}));
    EXPECT_EQ(novels(), 3);
}

// A run that reaches the novel, or a novel of the category, while the question is open: 确定 is refused with the same
// words, files and all; the run's other novels stay deletable.
TEST_F(CommandsTest, ARunReachingTheNovelWhileTheQuestionIsOpenIsRefusedAtOK)
{
    const struct
    {
        const char* node;
        const char* reached;
        const char* refusal; // "" when the delete goes ahead
    } cases[] = {{"栏目000003", "000003", "本小说正在下载中，不能删除。"},
                 {"组别02", "000003", "此分类下小说正在下载中，不能删除。"},
                 {"栏目000004", "000003", ""}};
    deleteFiles = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // The previous case left the download running, which would refuse this one before its
        // question opened.
        view->downloading = false;
        sink.messages.clear();
        // The cases share one database, so the count is taken anew: the third case removes 000004
        // and leaves four novels.
        const int before = novels();
        // Starts the download from inside the question. The check made before asking has already
        // passed by then, so only a second check after the answer can refuse.
        const auto answer = [this, &c](bool& files) {
            view->downloading = true;
            view->downloadingId = c.reached;
            files = deleteFiles;
            return true;
        };
        commands->confirmNovelDeletion = [&](const QString&, bool& files) { return answer(files); };
        commands->confirmCategoryDeletion = [&](const QString&, bool& files) { return answer(files); };
        view->selected = c.node;
        commands->mnuDelete_Click();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(sink.messages, refused ? QStringList{c.refusal} : QStringList());
        EXPECT_EQ(novels(), refused ? before : before - 1);
        // Deleting the files was asked for in all three cases, yet the folder of the novel being
        // downloaded must still be there.
        EXPECT_EQ(QFile::exists(home.file("chm/000003")), true);
    }
}

TEST_F(CommandsTest, DeleteWithTheListFocusedDeletesChapters)
{
    view->selected = "栏目000001";
    view->focus = false;
    // A chapter row is selected while the tree still points at a novel; the chapter row wins, and
    // the novel is not deleted.
    view->selectedRows = {"章节12"};
    commands->mnuDelete_Click();
    EXPECT_EQ(view->log, QStringList({"delete chapters"}));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(novels(), 5);
}

// With no row chosen in the list, 删除 acts on the highlighted novel wherever the keys are, after its question.
TEST_F(CommandsTest, DeleteWithNoRowChosenDeletesTheHighlightedNovel)
{
    view->selected = "栏目000001";
    view->focus = false;
    confirm = false;
    commands->mnuDelete_Click();
    EXPECT_FALSE(view->log.contains("delete chapters"));
    EXPECT_EQ(novels(), 5);
    confirm = true;
    commands->mnuDelete_Click();
    EXPECT_EQ(novels(), 4);
    // Each question names the novel it deletes.
    EXPECT_EQ(questions, QStringList(2, "您确定要删除选中的小说\"甲\"吗？"));
}

TEST_F(CommandsTest, DeleteANovelWithFilesAndItsBookmarks)
{
    // Three bookmarks tell the match apart: an absolute path into the deleted novel's folder, a
    // relative path into another novel's, and a web address that merely contains the same folder
    // name. Only the first may go.
    arrays.Bookmarks = {{"a", ctx->theDir + "chm/000001/1.htm", "001", ""},
                        {"b", "000002/1.htm", "001", ""},
                        {"web", "http://x/000001/1.htm", "001", ""}};
    ASSERT_TRUE(core::SaveBookmarks(arrays, ctx->ProgramFolder));
    deleteFiles = true;
    view->selected = "栏目000001";
    commands->mnuDelete_Click();
    EXPECT_EQ(novels(), 4);
    EXPECT_FALSE(QFile::exists(home.file("chm/000001")));
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 4);
    // The choice made in the question stays readable on the commands object afterwards.
    EXPECT_TRUE(commands->bIsDelFile);
    // Loading into fresh arrays checks what was written to disk, not what is still in memory.
    core::RecordArrays reread;
    ASSERT_TRUE(core::LoadBookmarks(reread, ctx->ProgramFolder));
    QStringList names;
    for (const auto& b : reread.Bookmarks)
        names << b.name;
    EXPECT_EQ(names, QStringList({"b", "web"}));
    EXPECT_TRUE(view->log.contains("rebuild 组别01"));
}

TEST_F(CommandsTest, AnUnreadableBookmarkFileIsLeftAlone)
{
    // The bookmarks cannot be parsed, so they must not be written back, as that would replace the
    // user's file. The novel is deleted all the same.
    home.write("bookmark.xml", "<not xml");
    view->selected = "栏目000001";
    commands->mnuDelete_Click();
    EXPECT_EQ(novels(), 4);
    EXPECT_EQ(home.read("bookmark.xml"), "<not xml");
    EXPECT_TRUE(QFile::exists(home.file("chm/000001"))); // files only when asked
}

// Goes through the three ways to delete, by novel, by category and by batch, and answers no to
// each.
TEST_F(CommandsTest, CancelledDeletionChangesNothing)
{
    confirm = false;
    view->selected = "栏目000001";
    commands->mnuDelete_Click();
    view->selected = "组别01";
    commands->mnuDelete_Click();
    listRoot({"栏目000001"});
    commands->mnuBatchDelete_Click();
    EXPECT_EQ(novels(), 5);
}

TEST_F(CommandsTest, BatchDeleteStopsAtTheNovelBeingDownloaded)
{
    listRoot({"栏目000001", "栏目000002", "栏目000003", "栏目000004", "栏目000005"});
    view->downloading = true;
    view->downloadingId = "000003";
    commands->mnuBatchDelete_Click();
    // The batch asks once for all its rows, before the first deletion.
    EXPECT_EQ(questions, QStringList({"您确定要删除选中的5本小说吗？\n\"甲\"、\"乙\"、\"丙\"、\"丁\"、\"戊\""}));
    EXPECT_EQ(sink.messages, QStringList({"本小说正在下载中，不能删除。"}));
    // Rows are handled in order: 000001 and 000002 are already gone when 000003 is refused, and
    // the two after it are not tried. The list is rebuilt even so, because it changed.
    EXPECT_EQ(column("select NovelID from book_novel order by NovelID"), QStringList({"000003", "000004", "000005"}));
    EXPECT_TRUE(view->log.contains("rebuild 栏目"));
}

TEST(NovelDeletionQuestion, NamesTheNovelsItDeletes)
{
    EXPECT_EQ(LibraryCommands::novelDeletionQuestion({"星辰变"}), "您确定要删除选中的小说\"星辰变\"吗？");
    // With an empty name the quotation marks are left out too.
    EXPECT_EQ(LibraryCommands::novelDeletionQuestion({""}), "您确定要删除选中的小说吗？");
    QStringList twelve;
    // Twelve names are more than the question lists: it gives the full count, names the first ten
    // and closes with 等.
    for (int i = 1; i <= 12; ++i)
        twelve << QString::number(i);
    EXPECT_EQ(LibraryCommands::novelDeletionQuestion(twelve),
              "您确定要删除选中的12本小说吗？\n\"1\"、\"2\"、\"3\"、\"4\"、\"5\"、\"6\"、\"7\"、\"8\"、\"9\"、\"10\"等");
}

TEST_F(CommandsTest, DropRowsOnACategory)
{
    listRoot({"栏目000004", "栏目000005"});
    // The category shown in each row, empty for novels without one; the drop compares it with the
    // target to tell whether there is anything to move.
    view->rowCategory = {{"栏目000004", ""}, {"栏目000005", ""}};
    commands->dropOnTree("栏目000001");
    commands->dropOnTree("栏目");
    EXPECT_EQ(sink.messages, QStringList({"请拖到相应的分类处", "请拖到相应的分类处"}));
    commands->dropOnTree("");
    commands->dropOnTree("组别02");
    // Id, category and order joined, so "000004022" is novel 000004 in category 02 at place 2. The
    // dropped novels follow 000003, which holds place 1, in the order of the selection.
    EXPECT_EQ(column("select NovelID || LB || Displayorder from book_novel where LB='02' order by Displayorder"),
              QStringList({"000003021", "000004022", "000005023"}));
    EXPECT_EQ(value("select count(*) from pri_mynovel where LB='02'").toInt(), 3);
    // The root's list keeps its rows and their selection, with the new category shown.
    EXPECT_EQ(view->rows.size(), 5);
    EXPECT_EQ(view->selectedRows, QStringList({"栏目000004", "栏目000005"}));
    EXPECT_EQ(view->rowCategory.value("栏目000005"), "武侠");
    EXPECT_FALSE(view->log.contains("rebuild 栏目"));
    // A category shown loses the rows that left it.
    view->selected = "组别01";
    view->rows = view->selectedRows = {"栏目000001"};
    view->rowCategory = {{"栏目000001", "玄幻"}};
    commands->dropOnTree("组别02");
    EXPECT_TRUE(view->rows.isEmpty());
    EXPECT_TRUE(view->selectedRows.isEmpty());
    // The tree node moves along with the row in the table.
    EXPECT_EQ(view->parentKey("栏目000001"), "组别02");
    // Dropping onto the category the rows already show moves nothing.
    view->rowCategory = {{"栏目000004", "武侠"}};
    view->selectedRows = {"栏目000004"};
    view->log.clear();
    commands->dropOnTree("组别02");
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(CommandsTest, MoveToTypeByDialog)
{
    view->selected = "组别01";
    commands->mnuMoveToType_Click();
    EXPECT_EQ(sink.messages.value(0), "请选择具体小说");

    view->selected = "栏目000001";
    // The dialog is given the novel and its present category code and answers with the key of the
    // target node; the root's key means no category.
    commands->chooseNovelMove = [](const QString& id, const QString& code) {
        EXPECT_EQ(id, "000001");
        EXPECT_EQ(code, "01");
        return QString("栏目");
    };
    commands->mnuMoveToType_Click();
    EXPECT_EQ(column("select LB from book_novel where NovelID='000001'"), QStringList({"<null>"}));
    // The novels without a category stand at 4 and 5, so the newcomer goes after them at 6.
    EXPECT_EQ(value("select Displayorder from book_novel where NovelID='000001'").toInt(), 6);
    EXPECT_EQ(view->parentKey("栏目000001"), "栏目");

    // To the category it is in: nothing.
    view->selected = "栏目000003";
    commands->chooseNovelMove = [](const QString&, const QString&) { return QString("组别02"); };
    view->log.clear();
    commands->mnuMoveToType_Click();
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(CommandsTest, NovelUpDownAndCategoryUpDown)
{
    view->selected = "栏目000002";
    commands->mnuBookUp_Click();
    // Swapping places with the neighbour changes the order of the nodes, while the selection stays
    // on the novel that was moved.
    EXPECT_EQ(view->childKeys("组别01"), QStringList({"栏目000002", "栏目000001"}));
    EXPECT_EQ(view->selected, "栏目000002");
    commands->mnuBookUp_Click(); // first of its category: nothing
    EXPECT_EQ(view->childKeys("组别01"), QStringList({"栏目000002", "栏目000001"}));

    view->selected = "组别01";
    commands->mnuLBUp_Click(); // first category: nothing
    commands->mnuLBDown_Click();
    // A category moves by exchanging codes, so the node 组别01 stays where it is and now shows the
    // other name. The selection goes to 组别02 to follow the category the user moved.
    EXPECT_EQ(view->nodeText("组别01"), "武侠");
    EXPECT_EQ(view->selected, "组别02");
    EXPECT_TRUE(view->log.contains("rebuild 组别02"));
    // The next sibling is a novel without a category, which must not be taken for a category to
    // swap with.
    commands->mnuLBDown_Click(); // last category, followed by novels: nothing
    EXPECT_EQ(view->nodeText("组别02"), "玄幻");
    view->selected = "栏目000001";
    commands->mnuLBDown_Click();
    EXPECT_EQ(sink.messages, QStringList({"请选择具体分类"}));
}

TEST_F(CommandsTest, CategoryMoveToCancelledAndDone)
{
    view->selected = "组别02";
    // An empty answer is a cancelled dialog and leaves the codes alone.
    commands->chooseCategoryPosition = [](const QString&) { return QString(); };
    commands->mnuLBMoveTo_Click();
    EXPECT_EQ(column("select DM from dic_noveltype order by DM"), QStringList({"01", "02"}));
    commands->chooseCategoryPosition = [](const QString& source) {
        EXPECT_EQ(source, "02");
        return QString("栏目");
    };
    commands->mnuLBMoveTo_Click();
    // The root as target means the first place: 武侠 takes 01 and 玄幻 goes up to 02.
    EXPECT_EQ(column("select DM || MC from dic_noveltype order by DM"), QStringList({"01武侠", "02玄幻"}));
}

TEST_F(CommandsTest, BatchFlagsMarkersAndUpdate)
{
    listRoot({"栏目000001", "栏目000004"});
    commands->mnuBatchNotReNew_Click();
    // The flags are listed by novel id, so the ones at places 1 and 4 are the two selected rows.
    EXPECT_EQ(column("select bIsEnd from book_novel order by NovelID"), QStringList({"1", "0", "0", "1", "0"}));
    commands->mnuBatchReNew_Click();
    EXPECT_EQ(column("select bIsEnd from book_novel order by NovelID"), QStringList({"0", "0", "0", "0", "0"}));

    home.write("sitesign.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE><SiteSign><name>A</name>"
                               "<url>http://A</url><ListStart>LS</ListStart><ListEnd>LE</ListEnd>"
                               "<ContentStart>CS</ContentStart><ContentEnd>CE</ContentEnd><NeedDelStr></NeedDelStr>"
                               "<VolumeStart>VS</VolumeStart><VolumeEnd>VE</VolumeEnd></SiteSign></MESSAGE>");
    // The address differs from the site's entry in letter case and must still match. The old
    // NeedDelStr is there to show that an empty value in the entry clears it to null.
    ASSERT_TRUE(
        ctx->DBConnection.exec("update book_novel set ListUrl='HTTP://A/1/', NeedDelStr='x' where NovelID='000001'"));
    // Answering no must leave the markers unset; the question is asked again on the second run,
    // hence index 1 below.
    sink.answer = false;
    commands->mnuBatchSiteSign_Click();
    EXPECT_TRUE(value("select ListStart from book_novel where NovelID='000001'").isNull());
    sink.answer = true;
    commands->mnuBatchSiteSign_Click();
    EXPECT_EQ(sink.questions.value(1), LibraryCommands::siteMarkersQuestion());
    EXPECT_EQ(sink.messages, QStringList({"设定完毕"}));
    // LS, CE and VE joined: three of the markers from the site's entry.
    EXPECT_EQ(value("select ListStart || ContentEnd || VolumeEnd from book_novel where NovelID='000001'").toString(),
              "LSCEVE");
    EXPECT_TRUE(value("select NeedDelStr from book_novel where NovelID='000001'").isNull());
    // 000004 was selected too, but no entry matches its address, so its markers stay null.
    EXPECT_TRUE(value("select ListStart from book_novel where NovelID='000004'").isNull());

    commands->mnuBatchBookReNew_Click();
    // The selected novels are handed over as one run, their ids joined by commas.
    EXPECT_TRUE(view->log.contains("update 000001,000004"));
    view->downloading = true;
    commands->mnuBatchBookReNew_Click();
    EXPECT_EQ(sink.messages.last(), LibraryCommands::busyMessage());
}

TEST_F(CommandsTest, FindOneManyNone)
{
    // True means that exactly one novel was found and selected in the tree. Blank input, no match
    // and several matches return false, the last after showing a page of results.
    EXPECT_FALSE(commands->findNovels("  ", " "));
    EXPECT_FALSE(commands->findNovels("没有", ""));
    EXPECT_EQ(sink.messages, QStringList({"请输入小说名称或者目录页网址", "小说列表中无此小说"}));
    EXPECT_TRUE(commands->findNovels("丙", ""));
    EXPECT_TRUE(view->log.contains("select 栏目000003"));
    EXPECT_FALSE(commands->findNovels("", "http://b/"));
    ASSERT_TRUE(view->log.last().startsWith("navigate file://"));
    const QString page = core::charset::fromGbk(home.read("booklist.htm"));
    // Novels 000003 to 000005 share the address part, which makes three links.
    EXPECT_EQ(page.count("<tr><td><a href=\"file://" + ctx->theDir + "chm/"), 3) << qPrintable(page);
    EXPECT_TRUE(page.contains("chm/000004/List.htm\"><font color=blue>丁</a><td align=center></td><td align=center>"
                              "</td><td align=center>否</td></tr>"));
    // A name with a quotation mark and markup: the search must find it as it stands, and the page
    // must show it escaped.
    ASSERT_TRUE(ctx->DBConnection.exec("update book_novel set NovelName=? where NovelID='000005'", {"O'<b>"}));
    EXPECT_TRUE(commands->findNovels("O'", "b/5"));
    // The percent sign works as a wildcard here, so several novels match and the page is written
    // again, now with the renamed one.
    EXPECT_FALSE(commands->findNovels("", "%"));
    EXPECT_TRUE(core::charset::fromGbk(home.read("booklist.htm")).contains("O'&lt;b&gt;"));
}

TEST_F(CommandsTest, ReplaceAddressesOfTheSelectedRows)
{
    listRoot({"栏目000003", "栏目000004"});
    // The return value counts the changed novels. 000005 also contains the text but is not
    // selected, so it keeps its address.
    EXPECT_EQ(commands->replaceListUrls("b", "c'd"), 2);
    EXPECT_EQ(commands->replaceListUrls("C", "x"), 0); // letter case counts
    EXPECT_EQ(column("select ListUrl from book_novel order by NovelID"),
              QStringList({"http://a/1/", "http://a/2/", "http://c'd/3/", "http://c'd/4/", "http://b/5/"}));
    view->selectedRows = {"栏目000003"};
    // Replacing the whole address with nothing is allowed and stores an empty string.
    EXPECT_EQ(commands->replaceListUrls("http://c'd/3/", ""), 1);
    EXPECT_EQ(value("select ListUrl from book_novel where NovelID='000003'").toString(), "");
}

TEST_F(CommandsTest, ExportKeepsLongTextsAndReportsAFailedWrite)
{
    // A text of two lines and a skip list entry, which must both come through the export whole.
    ASSERT_TRUE(ctx->DBConnection.exec("update book_novel set Brief=?, NeedDelUrl=? where NovelID='000001'",
                                       {"很长的简介\n第二行", "http://a/1/9.htm(第九章)"}));
    EXPECT_EQ(LibraryCommands::exportFileName(QDate(2026, 3, 4)), "小说列表文件-20260304.lst");
    commands->chooseExportPath = [](const QString&, const QString&) { return QString(); };
    commands->mnuOut_Click();
    EXPECT_TRUE(sink.messages.isEmpty());

    const QString path = home.file("out.lst");
    // Remembers the day the test began: if midnight passes before the command builds the file
    // name, the name of either day is accepted.
    const testsupport::DaySpan days;
    commands->chooseExportPath = [&](const QString& folder, const QString& name) {
        EXPECT_EQ(folder, ctx->ProgramFolder);
        EXPECT_TRUE(name == LibraryCommands::exportFileName(days.first()) ||
                    name == LibraryCommands::exportFileName(QDate::currentDate()))
            << name.toStdString();
        return path;
    };
    commands->mnuOut_Click();
    EXPECT_EQ(sink.messages.value(0), "小说列表已导出到文件\"" + path + "\"中");
    const QByteArray bytes = home.read("out.lst");
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
    const QString text = core::charset::fromGbk(bytes);
    EXPECT_TRUE(text.contains("很长的简介")) << qPrintable(text.left(400));
    EXPECT_TRUE(text.contains("http://a/1/9.htm(第九章)"));
    // One element for each of the five novels.
    EXPECT_EQ(text.count("<book_Novel>"), 5);

    // The folder does not exist, so the file cannot be opened and the command must report the
    // failure.
    commands->chooseExportPath = [&](const QString&, const QString&) { return home.file("missing/out.lst"); };
    commands->mnuOut_Click();
    EXPECT_TRUE(sink.messages.value(1).startsWith("小说列表导出失败")) << qPrintable(sink.messages.value(1));
}

TEST_F(CommandsTest, ImportOfAnExportedListAddsTheNovelsTheLibraryLacks)
{
    const QString path = home.file("list.lst");
    commands->chooseExportPath = [&](const QString&, const QString&) { return path; };
    commands->mnuOut_Click();
    // Leaves four of the five exported novels in the library, so the import should add one row and
    // not double the others.
    ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novel where NovelID='000001'"));
    const int before = novels();
    sink.messages.clear();

    commands->chooseImportPath = [](const QString&) { return QString(); };
    commands->mnuImportList_Click(); // cancelled: nothing
    EXPECT_TRUE(sink.messages.isEmpty());
    commands->chooseImportPath = [&](const QString& folder) {
        EXPECT_EQ(folder, ctx->ProgramFolder);
        return path;
    };
    commands->mnuImportList_Click();
    EXPECT_EQ(sink.messages, QStringList({"小说列表已导入"}));
    EXPECT_EQ(novels(), before + 1);

    sink.messages.clear();
    commands->chooseImportPath = [&](const QString&) { return home.file("none.lst"); };
    commands->mnuImportList_Click();
    home.write("bad.lst", "not a list");
    commands->chooseImportPath = [&](const QString&) { return home.file("bad.lst"); };
    commands->mnuImportList_Click();
    // A file that is not there and a file that is no list give different messages.
    EXPECT_EQ(sink.messages, QStringList({"无此文件", "小说列表导入失败：文件无法读取或格式不对"}));
}

TEST_F(CommandsTest, ExportOfAnEmptyLibrary)
{
    ASSERT_TRUE(ctx->DBConnection.exec("delete from book_novel"));
    // The check for an empty library has to come before the dialog, so being called at all fails
    // the test.
    commands->chooseExportPath = [](const QString&, const QString&) -> QString {
        ADD_FAILURE() << "no dialog for an empty library";
        return QString();
    };
    commands->mnuOut_Click();
    EXPECT_EQ(sink.messages, QStringList({"小说列表没有内容"}));
}

TEST_F(CommandsTest, FolderCommandNeedsANovel)
{
    view->selected = "组别01";
    commands->mnuNovelFolder_Click();
    EXPECT_EQ(sink.messages, QStringList({"请选择具体小说"}));
    view->selected = "栏目000001";
    commands->mnuNovelFolder_Click();
    EXPECT_EQ(view->log.last(), "open " + ctx->theDir + "chm/000001");
}

TEST_F(CommandsTest, CategoryDialogCommands)
{
    view->selected = "栏目000001";
    commands->mnuLBEdit_Click();
    EXPECT_EQ(sink.messages, QStringList({"请选择具体分类"}));
    view->selected = "组别01";
    QString seen;
    // The dialog saves through the commands object itself and returns whether that worked; the
    // command then updates the tree. For an edit it receives the code and name of the selected
    // category.
    commands->showCategoryDialog = [&](bool isAdd, const QString& code, const QString& name) {
        seen = QString("%1 %2 %3").arg(isAdd).arg(code, name);
        return isAdd ? !commands->addCategory("言情").isEmpty() : commands->renameCategory(code, "奇幻");
    };
    commands->mnuLBEdit_Click();
    EXPECT_EQ(seen, "0 01 玄幻");
    EXPECT_EQ(view->nodeText("组别01"), "奇幻");
    commands->mnuLBAdd_Click();
    // 01 and 02 are taken, so the new category gets 03 and its node appears under that key.
    EXPECT_EQ(view->nodeText("组别03"), "言情");
}

// ---- Skip list and filters ----

TEST(SkipListFormat, RoundTripsAndKnownLimits)
{
    // Entries are an address followed by the title in parentheses, joined by two vertical bars; an
    // address in double brackets is an expression.
    const QString stored = "http://a/1.htm(第一章)||[[\\d+\\.htm]](第二章)";
    const QList<SkipEntry> entries = SkipList::parse(stored);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (SkipEntry{"http://a/1.htm", "第一章"}));
    EXPECT_EQ(entries[1], (SkipEntry{"[[\\d+\\.htm]]", "第二章"}));
    EXPECT_EQ(SkipList::format(entries), stored);
    EXPECT_EQ(SkipList::format({}), "");
    // The address ends at the first opening parenthesis and the title runs to the closing one at
    // the end, so an address that contains a parenthesis is cut there.
    EXPECT_EQ(SkipList::parse("http://a/x(1).htm(T)").value(0), (SkipEntry{"http://a/x", "1).htm(T"}));
    EXPECT_EQ(SkipList::parse("u(a(b)c)").value(0), (SkipEntry{"u", "a(b)c"}));
    EXPECT_EQ(SkipList::parse("plain").value(0), (SkipEntry{"plain", ""}));
    // The empty piece between two separators in a row is dropped.
    EXPECT_EQ(SkipList::parse("a(t)||||b(u)").size(), 2);
    EXPECT_EQ(SkipList::asExpression(" abc "), "[[abc]]");
    // Without the closing brackets the text does not count as an expression yet, so it is wrapped
    // whole.
    EXPECT_EQ(SkipList::asExpression("[[abc"), "[[[[abc]]");
    EXPECT_EQ(SkipList::asExpression("[[abc]]"), "[[abc]]");
    // Only entries in double brackets are checked as expressions; the lone parenthesis in a plain
    // address is just text.
    EXPECT_EQ(SkipList::invalidExpressions({{"[[(]]", "t"}, {"[[ok]]", "t"}, {"(", "plain"}}), QStringList({"[[(]]"}));
}

TEST_F(CommandsTest, SkipListIsStoredWithNullForEmptyAndWarnsOfBadExpressions)
{
    // The second expression has an unclosed parenthesis: it is saved like the others and then
    // named in a warning.
    const QList<SkipEntry> entries{{"http://a/1.htm", "it's"}, {"[[(unclosed]]", "bad"}};
    ASSERT_TRUE(commands->saveSkipList("000001", entries));
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000001'").toString(),
              "http://a/1.htm(it's)||[[(unclosed]](bad)");
    EXPECT_TRUE(sink.messages.value(0).contains("[[(unclosed]]"));
    ASSERT_TRUE(commands->saveSkipList("000001", {}));
    // An empty list is stored as null, not as an empty string.
    EXPECT_TRUE(value("select NeedDelUrl from book_novel where NovelID='000001'").isNull());
}

TEST_F(CommandsTest, FiltersAreTrimmedWrittenInGbkOrUtf8AndKeptWhole)
{
    ASSERT_TRUE(commands->saveFilters("  vip||[[第.+卷(]]  \n", ""));
    EXPECT_EQ(home.read("filter1.txt"), core::charset::toGbk("vip||[[第.+卷(]]"));
    EXPECT_EQ(home.read("filter2.txt"), "");
    // The filters in use change together with the file, without a restart.
    EXPECT_EQ(ctx->FilterTitles, "vip||[[第.+卷(]]");
    EXPECT_TRUE(sink.messages.value(0).contains("[[第.+卷(]]"));

    QStringList many;
    // Ten thousand entries have 9999 separators between them, so a list cut short while writing
    // would show in the count.
    for (int i = 0; i < 10000; ++i)
        many << QString("http://x/%1.htm").arg(i);
    ASSERT_TRUE(commands->saveFilters("", many.join("||")));
    EXPECT_EQ(core::charset::fromGbk(home.read("filter2.txt")).count("||"), 9999);

    // A character GBK cannot hold is kept: that list is written in UTF-8 with its mark, and the start-up reads it
    // back whole; the other list stays GBK.
    ASSERT_TRUE(commands->saveFilters("😀||镕", many.join("||")));
    EXPECT_EQ(home.read("filter1.txt"), "\xEF\xBB\xBF" + QString("😀||镕").toUtf8());
    EXPECT_EQ(core::datafiles::readList(home.file("filter1.txt")), "😀||镕");
    EXPECT_EQ(ctx->FilterTitles, "😀||镕");
    EXPECT_EQ(home.read("filter2.txt"), core::charset::toGbk(many.join("||")));
    EXPECT_EQ(ctx->FilterUrls, many.join("||"));
    // Empty brackets are not reported as a bad expression.
    EXPECT_EQ(LinkFilters::invalidExpressions("[[]]||a||[[b]]"), QStringList());
}
