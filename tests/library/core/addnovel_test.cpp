/*
 * Saves new and edited novels through the library commands and reads back what each save left:
 * rows in book_novel and pri_mynovel, the folder under chm, the fake view's log and the messages
 * in the sink. The novel dialog is a callback that the tests replace; it saves a record itself and
 * sets ctx->bIsCancel to false, and the menu command that opened it decides from that flag whether
 * to show or update the novel. The input checks are tried apart from the commands, on NovelInput
 * directly, with nothing saved.
 */
#include "core/library/novelqueries.h"
#include "library/librarycommands.h"
#include "library/novelinput.h"
#include "library/novelstore.h"

#include "core/data/recordarrays.h"
#include "fakeview.h"
#include "librarydb.h"

#include <QFile>

using namespace library;

class AddNovelTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the category row and both objects below need the
        // context and database it opens.
        LibraryDb::SetUp();
        category("01", "玄幻");
        view = std::make_unique<FakeView>(*ctx);
        commands = std::make_unique<LibraryCommands>(*ctx, *view, arrays);
    }
    // NovelID is left empty for the save to fill in. Author is empty too, which is stored as null,
    // while ListStart has a value so that an edit can clear it.
    core::NovelRecord record(const QString& name, const QString& url = "http://h/b/")
    {
        core::NovelRecord r;
        r.NovelName = name;
        r.ListUrl = url;
        r.ListStart = "<dl>";
        return r;
    }
    // The commands are built on the arrays and the view, so they are declared last and destroyed
    // first.
    core::RecordArrays arrays;
    std::unique_ptr<FakeView> view;
    std::unique_ptr<LibraryCommands> commands;
};

TEST_F(AddNovelTest, AddCreatesRowFolderContentsPageBookcaseAndSelectedNode)
{
    core::NovelRecord r = record("甲");
    ASSERT_TRUE(commands->saveNewNovel(r, "玄幻"));
    // The save writes the new id back into the caller's record, and the category name 玄幻 is stored
    // as its code 01.
    EXPECT_EQ(r.NovelID, "000001");
    EXPECT_EQ(value("select LB from book_novel where NovelID='000001'").toString(), "01");
    EXPECT_EQ(value("select Displayorder from book_novel where NovelID='000001'").toInt(), 1);
    EXPECT_TRUE(value("select Author from book_novel where NovelID='000001'").isNull());
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/List.htm")));
    // QFile gives size 0 for a missing file as well, so the existence check above is what proves
    // the empty page was made.
    EXPECT_EQ(QFile(home.file("chm/000001/List.htm")).size(), 0);
    // The bookcase row holds the full path of the contents page. theDir is joined without a
    // separator, so it has to end in one.
    EXPECT_EQ(column("select MC || '|' || LB || '|' || WJLJ from pri_mynovel"),
              QStringList({"甲|01|" + ctx->theDir + "chm/000001/List.htm"}));
    EXPECT_TRUE(view->log.contains("node 000001 01 甲 selected"));
    EXPECT_EQ(view->selected, "栏目000001");
}

TEST_F(AddNovelTest, WithoutCategoryAndWhileDownloadingTheNodeIsNotSelected)
{
    view->downloading = true;
    core::NovelRecord r = record("乙");
    ASSERT_TRUE(commands->saveNewNovel(r, ""));
    EXPECT_TRUE(value("select LB from book_novel").isNull());
    // The two spaces enclose the empty category. contains compares whole log entries, so this also
    // shows that the entry does not end in "selected".
    EXPECT_TRUE(view->log.contains("node 000001  乙"));
    EXPECT_EQ(view->selected, "栏目");
}

TEST_F(AddNovelTest, NewIdSkipsAFolderLeftByADeletedNovel)
{
    // The folder has no row in book_novel, so an id taken from the rows alone would be 000001 and
    // the new novel would share the old chapter's folder.
    home.write("chm/000001/1.htm", "an old chapter");
    core::NovelRecord r = record("丙");
    ASSERT_TRUE(commands->saveNewNovel(r, ""));
    EXPECT_EQ(r.NovelID, "000002");
    // "an old chapter" is 14 bytes long, so the leftover page was neither emptied nor replaced.
    EXPECT_EQ(QFile(home.file("chm/000001/1.htm")).size(), 14);
}

TEST_F(AddNovelTest, AFailedInsertLeavesNoFolderNodeOrBookcaseRow)
{
    // The trigger makes the insert itself fail with a known text, which must reach the user
    // unchanged.
    ASSERT_TRUE(ctx->DBConnection.exec(
        "create trigger refuse before insert on book_novel begin select raise(abort, 'disk says no'); end"));
    core::NovelRecord r = record("丁");
    EXPECT_FALSE(commands->saveNewNovel(r, "玄幻"));
    // value(0) gives an empty string when no message came, so a silent failure fails this check
    // instead of stopping the program.
    EXPECT_EQ(sink.messages.value(0), "disk says no");
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 0);
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 0);
    EXPECT_FALSE(QFile::exists(home.file("chm/000001")));
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(AddNovelTest, AFolderThatCannotBeMadeUndoesTheRows)
{
    // With a plain file named chm, no folder can be made below it. The save then fails on the disk
    // side, and neither table may keep a row for a novel without a folder.
    QDir(home.file("chm")).removeRecursively();
    home.write("chm", "a file where the chapter store should be");
    core::NovelRecord r = record("戊");
    EXPECT_FALSE(commands->saveNewNovel(r, ""));
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 0);
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 0);
    EXPECT_FALSE(sink.messages.isEmpty());
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(AddNovelTest, EditStoresNullsRenamesTheNodeAndTracksTheAddress)
{
    core::NovelRecord r = record("甲", "http://h/b/");
    r.Author = "某";
    ASSERT_TRUE(commands->saveNewNovel(r, "玄幻"));
    r.Author.clear();
    r.ListStart.clear();
    r.NovelName = "乙";
    // The second argument is the address before the edit. It equals the record's, so the address
    // does not count as changed even though other fields do.
    ASSERT_TRUE(commands->saveEditedNovel(r, "http://h/b/"));
    EXPECT_FALSE(commands->bIsListUrlChanged);
    EXPECT_TRUE(value("select Author from book_novel").isNull());
    EXPECT_TRUE(value("select ListStart from book_novel").isNull());
    EXPECT_EQ(value("select MC from pri_mynovel").toString(), "乙");
    EXPECT_EQ(value("select LB from pri_mynovel").toString(), "01"); // the category is not edited here
    EXPECT_TRUE(view->log.contains("refresh 000001"));
    r.ListUrl = "http://H/b/";
    ASSERT_TRUE(commands->saveEditedNovel(r, "http://h/b/"));
    EXPECT_TRUE(commands->bIsListUrlChanged); // letter case counts
}

TEST_F(AddNovelTest, NewAndEditCommandsFollowTheDialogAndTheSetting)
{
    // Cancelled: nothing follows.
    commands->showNovelDialog = [](bool, const QString&, const QString&) {};
    // This dialog leaves ctx->bIsCancel alone, which the command takes as cancelled.
    commands->mnuNew_Click();
    EXPECT_FALSE(commands->bIsNewNovelOpen);
    EXPECT_TRUE(view->log.isEmpty());

    // Saved with bIsNovelNewDown "1": shown, then updated.
    commands->showNovelDialog = [&](bool isAdd, const QString&, const QString&) {
        EXPECT_TRUE(isAdd);
        // The flag is up only while the dialog runs: it is true in here and false again after the
        // cancelled run above.
        EXPECT_TRUE(commands->bIsNewNovelOpen);
        core::NovelRecord r = record("甲");
        if (commands->saveNewNovel(r, ""))
            ctx->bIsCancel = false;
    };
    commands->mnuNew_Click();
    // The last two entries are compared in order, because the novel must be shown before its
    // update starts.
    EXPECT_EQ(view->log.mid(view->log.size() - 2), QStringList({"show 栏目000001", "update 栏目000001"}));

    // Edit that changes only the name: no update; an address change: the update.
    view->log.clear();
    QString newUrl = "http://h/b/";
    // newUrl is captured by reference, so assigning it between the two clicks changes what the
    // same dialog saves the second time.
    commands->showNovelDialog = [&](bool isAdd, const QString&, const QString&) {
        EXPECT_FALSE(isAdd);
        core::NovelRecord r;
        ASSERT_TRUE(NovelStore(*ctx).load("000001", r));
        const QString old = r.ListUrl;
        r.ListUrl = newUrl;
        if (commands->saveEditedNovel(r, old))
            ctx->bIsCancel = false;
    };
    commands->mnuEdit_Click();
    EXPECT_FALSE(view->log.contains("update 栏目000001"));
    newUrl = "http://h/c/";
    commands->mnuEdit_Click();
    // The log was not cleared after the first click, which left no update in it, so this entry
    // comes from the second.
    EXPECT_TRUE(view->log.contains("update 栏目000001"));

    // Edit with the root selected.
    view->selected = "栏目";
    commands->mnuEdit_Click();
    EXPECT_EQ(sink.messages.value(0), "请选择具体的小说");
}

TEST_F(AddNovelTest, NewWhileDownloadingAddsButNeitherShowsNorUpdates)
{
    // A running download does not block the add, but the novel on view and the running job are
    // left alone.
    view->downloading = true;
    commands->showNovelDialog = [&](bool, const QString&, const QString&) {
        core::NovelRecord r = record("甲");
        if (commands->saveNewNovel(r, ""))
            ctx->bIsCancel = false;
    };
    commands->mnuNew_Click();
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 1);
    EXPECT_FALSE(view->log.contains("update 栏目000001"));
    EXPECT_FALSE(view->log.contains("show 栏目000001"));
}

// ---- Input checks ----

using NovelInputTest = AddNovelTest;

TEST_F(NovelInputTest, RefusalsAndTheirMessages)
{
    // These rows set up the name cases. An empty name on adding becomes 新小说4: the free number 2 is
    // not filled, and 新小说x does no harm. The name 甲 is a duplicate for a new novel but not for
    // 000001 itself.
    novel("000001", "甲");
    novel("000002", "新小说1");
    novel("000003", "新小说3");
    novel("000004", "新小说x");
    NovelInput input(*ctx);
    const QString url = "http://h/b/";
    struct Case
    {
        bool add;
        // edited is the id of the novel being edited, so that its own row is not taken for a
        // duplicate; it is empty when adding.
        QString name, url, edited;
        NovelInput::Outcome outcome;
        QString message;
        // An empty savedName means the resulting name is not compared.
        QString savedName;
    } cases[] = {
        {true, "  ", " ", "", NovelInput::Outcome::Refused, NovelInput::bothEmptyMessage(), ""},
        {false, "", url, "000001", NovelInput::Outcome::Refused, NovelInput::emptyNameMessage(), ""},
        {true, "乙", "", "", NovelInput::Outcome::SearchByName, "", "乙"},
        {false, "甲", "", "000001", NovelInput::Outcome::SearchByName, "", "甲"},
        {true, "a?b", url, "", NovelInput::Outcome::Refused, NovelInput::badNameMessage(), "a?b"},
        {true, "a#b", url, "", NovelInput::Outcome::Refused, NovelInput::badNameMessage(), "a#b"},
        {true, "../filter1", url, "", NovelInput::Outcome::Refused, NovelInput::badNameMessage(), "../filter1"},
        {true, "甲", url, "", NovelInput::Outcome::Refused, NovelInput::duplicateNameMessage(), "甲"},
        {false, "甲", url, "000001", NovelInput::Outcome::Save, "", "甲"}, // its own name
        {false, "新小说1", url, "000001", NovelInput::Outcome::Refused, NovelInput::duplicateNameMessage(), ""},
        {true, "", url, "", NovelInput::Outcome::Save, "", "新小说4"},
        {true, "", "/home/u/books/list.htm", "", NovelInput::Outcome::Save, "", "新小说4"},
        {true, "丙", "file:///home/u/list.htm", "", NovelInput::Outcome::Save, "", "丙"},
        {true, "丙", "C:\\books\\list.htm", "", NovelInput::Outcome::Refused, NovelInput::badAddressMessage(), "丙"},
        {true, "丙", " /books/list.htm", "", NovelInput::Outcome::Refused, NovelInput::badAddressMessage(), "丙"},
        {true, "丙", "ftp://h/b/", "", NovelInput::Outcome::Refused, NovelInput::badAddressMessage(), "丙"},
        {true, "丙", "https://h/b/", "", NovelInput::Outcome::Save, "", "丙"},
        {true, "丙", "http://", "", NovelInput::Outcome::Refused, NovelInput::badAddressMessage(), "丙"},
        {true, "丙", "http://h/" + QString(10000, 'a'), "", NovelInput::Outcome::Save, "", "丙"},
        {true, QString(1000, QChar(u'长')), url, "", NovelInput::Outcome::Refused, NovelInput::longNameMessage(), ""},
    };
    for (const Case& c : cases) {
        const NovelInput::Check r = input.check(c.add, c.name, c.url, c.edited);
        // The long cases have a name of 1000 characters and an address of over 10000, so the
        // failure text is cut short.
        EXPECT_EQ(int(r.outcome), int(c.outcome)) << qPrintable(c.name.left(20) + " " + c.url.left(30));
        EXPECT_EQ(r.message, c.message) << qPrintable(c.name.left(20) + " " + c.url.left(30));
        if (!c.savedName.isEmpty()) {
            EXPECT_EQ(r.name, c.savedName);
        }
    }
}

TEST_F(NovelInputTest, ANameLikeAPathTouchesNoFile)
{
    // Used as a file name in the temp folder, "../filter1" would lead to this file:
    // temp/../filter1.txt is filter1.txt in the home folder.
    home.write("filter1.txt", "keep||me");
    NovelInput input(*ctx);
    EXPECT_EQ(input.check(true, "../filter1", "http://h/b/").outcome, NovelInput::Outcome::Refused);
    EXPECT_EQ(home.read("filter1.txt"), "keep||me");
    EXPECT_TRUE(QDir(home.file("temp")).isEmpty());
}

TEST(NovelInputNames, EveryForbiddenCharacterIsRefused)
{
    // The character stands between two others, so trimming the ends could not remove the tab or
    // the line break and hide a missing check.
    for (QChar c : QStringLiteral("\\/:*?\"<>|#%\t\n\x7f"))
        EXPECT_FALSE(NovelInput::isUsableName(QStringLiteral("书") + c + QStringLiteral("名"))) << int(c.unicode());
    for (const char* bad : {".", "..", "书名."})
        EXPECT_FALSE(NovelInput::isUsableName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(NovelInput::isUsableName(QStringLiteral("斗破苍穹(修订版)'s 第2部")));
    // In UTF-8 this character takes 3 bytes, so 80 of them make 240 bytes and 90 make 270; the
    // limit lies between.
    EXPECT_FALSE(NovelInput::isTooLong(QString(80, QChar(u'长'))));
    EXPECT_TRUE(NovelInput::isTooLong(QString(90, QChar(u'长'))));
}

TEST(NovelInputText, CleanPageTitleHandOffAndSiteAddress)
{
    // The title is cut at a dash, an underscore or a space, and the first part is kept, except
    // after the site name 榕树下, where the second is. A ">" is dropped without cutting, and outer
    // spaces go first, or "  某书  " would be cut to nothing.
    const std::pair<const char*, const char*> titles[] = {
        {"某书-某站", "某书"},
        {"某书_某站", "某书"},
        {"某书 第一章", "某书"},
        {"榕树下-某书-作者", "某书"},
        {"某书>目录", "某书目录"},
        {"  某书  ", "某书"},
        {"", ""},
        {"龙的天空", "龙的天空"},
    };
    for (const auto& [title, name] : titles)
        EXPECT_EQ(NovelInput::cleanPageTitle(QString::fromUtf8(title)), QString::fromUtf8(name)) << title;

    QString address, name;
    // Address and title are split at "||", and the title is cleaned like a page title. Without
    // "||" the name comes back empty, and the address keeps its spaces and letter case.
    NovelInput::parseHandOff("http://x/y||标题_站", address, name);
    EXPECT_EQ(address, "http://x/y");
    EXPECT_EQ(name, "标题");
    NovelInput::parseHandOff("  HTTPS://x/y", address, name);
    EXPECT_EQ(address, "  HTTPS://x/y");
    EXPECT_EQ(name, "");
    // address still holds the previous result, so a refused scheme must clear it.
    NovelInput::parseHandOff("ftp://x||t", address, name);
    EXPECT_TRUE(address.isEmpty() && name.isEmpty());

    // The path is dropped and a closing slash added. The scheme is put in lower case but the host
    // is not, and a local path has no site, so it gives an empty string.
    EXPECT_EQ(NovelInput::siteAddressOf(" http://www.h.com/b/1.htm"), "http://www.h.com/");
    EXPECT_EQ(NovelInput::siteAddressOf("HTTPS://H.com"), "https://H.com/");
    EXPECT_EQ(NovelInput::siteAddressOf("/home/u/list.htm"), "");
}

TEST_F(AddNovelTest, SavingANovelThatWasDeletedMeanwhileKeepsNothing)
{
    core::NovelRecord r = record("甲");
    // No row has this id. The save must report that and must not add a bookcase row for a novel
    // that is gone.
    r.NovelID = "000009";
    EXPECT_FALSE(commands->saveEditedNovel(r, ""));
    EXPECT_EQ(sink.messages, QStringList({"该小说已经不存在，无法保存"}));
    EXPECT_EQ(value("select count(*) from pri_mynovel").toInt(), 0);
}
