/*
 * Drives the chapter dialogs the way a user would and checks what reaches the database, the
 * written pages, the chapter list and the messages. A fixture stores three chapters, opens the
 * window on them and fills a command set. Tests then either trigger a command and answer the modal
 * dialog it opens through a polling timer, or build a dialog directly and click its buttons
 * without running it modally. Messages and yes/no questions land in a sink, and re-download
 * requests go to a recording hook. Searches talk to a local fixture server, so timing and replies
 * are under the test's control.
 */
#include "chapters/chaptercommands.h"
#include "chapters/chapterpages.h"
#include "chapters/chaptersdb.h"
#include "chapters/chaptersearch.h"
#include "chapters/join/chapterjoin.h"
#include "chapters/ui/frmaddbatchcontent.h"
#include "chapters/ui/frmaddcontent.h"
#include "chapters/ui/frmcontentapart.h"
#include "chapters/ui/frmcontentsel.h"
#include "chapters/ui/frmmovecontent.h"
#include "chapters/ui/frmvolumeset.h"
#include "core/commands/chapternames.h"
#include "core/commands/commandset.h"
#include "core/commands/toolbarnames.h"
#include "core/html/pagetitle.h"
#include "core/text/webroutines.h"
#include "core/widgets/updown.h"
#include "download/pagetemplates.h"
#include "sites/ui/frmurlselect.h"
#include "support/fixtureserver.h"
#include "support/modaldialog.h"
#include "support/runend.h"
#include "support/waitfor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace cmd = core::cmd;

using namespace chapters;

// Holds what the dialogs need to be opened by command. Members are destroyed in reverse order of
// declaration, so join and commands go before the window whose address join was given. What the
// tests use without a declaration here, such as ctx, book, sink and home, comes from the base.
class DialogsTest : public ChaptersDb
{
protected:
    // The order matters: the chapters are stored before openWindow so the window finds them, and
    // commands and join are built afterwards because both take *book. Building ChapterJoin with
    // the set is what makes the commands available to set.trigger. The last step replaces the
    // download with a hook that notes which chapters were selected when it was called.
    void SetUp() override
    {
        ChaptersDb::SetUp();
        ids << chapter("第一章", 1, "一", "http://h/1.htm", "1");
        ids << chapter("第二章", 2, "二", "http://h/2.htm", "1");
        ids << chapter("第三章", 3, "三", "http://h/3.htm", "1");
        openWindow();
        commands = std::make_unique<ChapterCommands>(*ctx, *book);
        join = std::make_unique<ChapterJoin>(*ctx, *book, &window, set);
        book->reDownloadChapters = [this] { reDownloaded = commands->selectedIds(); };
    }
    // Runs `act` on the next modal dialog of type T once it shows.
    template <typename T> testsupport::ModalAnswer onDialog(std::function<void(T&)> act)
    {
        // Waits for the dialog to be shown: the code under test may run the event loop before it opens it.
        auto* timer = new QTimer(&window);
        // The timer repeats, so it does not matter how long the code under test takes before its
        // dialog appears. It has to be armed before the command is triggered, because the trigger
        // does not return until the dialog has closed.
        timer->setInterval(10);
        // The cast gives null when no modal widget is active or when it is of another type, and
        // the timer then just tries again on its next tick.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before act runs: act may process events itself, for example in waitFor,
                // and a timer still ticking would then run act a second time on the same dialog.
                // Deletion is deferred because the timer is still delivering its signal.
                timer->stop();
                timer->deleteLater();
                act(*d);
            }
        });
        timer->start();
        return testsupport::ModalAnswer(timer);
    }
    // Text of the selected tree node, the novel's name with a number in brackets: "天下(1)" after
    // one chapter is added, "天下(3)" after three.
    QString nodeText() { return book->tree().node(book->tree().selected()).text; }

    QList<qint64> ids;
    QWidget window;
    QNetworkAccessManager nam;
    std::unique_ptr<ChapterCommands> commands;
    std::unique_ptr<ChapterJoin> join;
    core::CommandSet set;
    // Holds the ids from the latest call of the hook, since each call assigns and does not append.
    // Tests that expect no download check that it is still empty.
    QList<qint64> reDownloaded;
};

// Looks at the declarations alone, so no command is triggered and no dialog opens. A toolbar
// button is looked up by its own key and leads to a command name, while menu places and shortcuts
// are read from the command itself.
TEST_F(DialogsTest, CommandsAreDeclaredWithTheirPlacesAndKeys)
{
    EXPECT_EQ(set.findButton(cmd::tbrWeb::Goto)->name, "mnuSelectNotRead");
    EXPECT_TRUE(set.find(cmd::mnuUp)->menus.contains("mnuContentGo"));
    EXPECT_TRUE(set.find(cmd::mnuBatchAddBook)->menus.contains("extBookBatch"));
    EXPECT_EQ(set.find(cmd::mnuUp)->shortcut, "Ctrl+U");
    EXPECT_EQ(set.find(cmd::mnuSelectLast)->shortcut, "Ctrl+L");
    EXPECT_TRUE(set.find(cmd::mnuTitleWidth)->menus.contains("mnuView"));
    EXPECT_TRUE(bool(book->orderChapters));
}

TEST_F(DialogsTest, AddSuggestsTheNextTitleAndCountsTheNewChapter)
{
    const auto answer = onDialog<frmAddContent>([](frmAddContent& d) {
        EXPECT_EQ(d.windowTitle(), "新增章节");
        // The suggestion continues from the last stored title: after "第三章" comes "第四章".
        EXPECT_EQ(d.txtTitle->text(), "第四章");
        d.txtUrl->setText("http://h/4.htm");
        d.cmdOK->click();
    });
    set.trigger(cmd::extNewContent);
    // Fatal on purpose, because the checks below need a fourth row to take the id from.
    ASSERT_EQ(book->list().count(), 4);
    const qint64 id = book->chapterIdAt(4);
    EXPECT_EQ(value("select displayorder from book_novelcontent where id=?", {id}).toInt(), 4);
    EXPECT_EQ(book->list().row(4).cells[0], "第四章");
    EXPECT_EQ(nodeText(), "天下(1)");
    // The hook reads the selection when it is called, so this also shows that the new chapter was
    // already selected by then.
    EXPECT_EQ(reDownloaded, QList<qint64>({id}));
    EXPECT_TRUE(QFile::exists(home.file("chm/000123/List.htm")));
}

// Builds the dialog directly with row 1 as the insertion point. It is never run modally, so the
// click and the result can be checked in a straight line without a timer.
TEST_F(DialogsTest, InsertGoesBeforeTheChosenChapter)
{
    select({1});
    frmAddContent d(*ctx, *commands, nam, frmAddContent::Mode::Insert, 1, &window);
    EXPECT_EQ(d.windowTitle(), "插入章节");
    d.txtTitle->setText("序");
    d.cmdOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const qint64 id = book->chapterIdAt(1);
    // The new chapter takes position 1 and the old ones move from 1, 2, 3 to 2, 3, 4, so the
    // stored display orders stay without gaps or duplicates.
    EXPECT_EQ(order(), QList<qint64>({id, ids[0], ids[1], ids[2]}));
    EXPECT_EQ(displayOrders(order()), QList<qint64>({1, 2, 3, 4}));
    EXPECT_EQ(commands->selectedIds(), QList<qint64>({id}));
}

// Walks the OK button through refused and accepted input. takeLast removes each message as it is
// checked, so a later check cannot be satisfied by an earlier message.
TEST_F(DialogsTest, InputChecks)
{
    frmAddContent add(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    // With the suggested title cleared both boxes are empty, and one of them has to be filled. A
    // refused OK leaves the dialog usable, so the same object is tried again with other input.
    add.txtTitle->clear();
    add.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "请输入章节标题或者章节网址");
    add.txtUrl->setText("abc");
    add.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "无效的章节网址");
    EXPECT_EQ(order().size(), 3);
    // A local file path counts as a valid address. The chapter is stored with an empty title,
    // unlike the web address below, for which a title is made up.
    add.txtUrl->setText("/home/u/a.txt");
    add.cmdOK->click();
    EXPECT_EQ(order().size(), 4);
    EXPECT_EQ(value("select Title from book_novelcontent where id=?", {order().last()}).toString(), "");

    frmAddContent web(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    web.txtTitle->clear();
    web.txtUrl->setText("https://h/5.htm");
    web.cmdOK->click();
    EXPECT_EQ(value("select Title from book_novelcontent where id=?", {order().last()}).toString(), "新章节1");

    frmAddContent edit(*ctx, *commands, nam, frmAddContent::Mode::Edit, 2, &window);
    EXPECT_EQ(edit.txtTitle->text(), "第二章");
    // Blanks alone count as empty here. Editing insists on a title even where adding accepted an
    // address without one.
    edit.txtTitle->setText("  ");
    edit.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "章节标题不能为空");
}

TEST_F(DialogsTest, PropertiesRetitleThePageOrDownloadAgain)
{
    select({2});
    // Sets two columns the dialog is not asked to change, so the checks below can tell an update
    // of the title from a rewrite of the whole row.
    ctx->DBConnection.exec("update book_novelcontent set Volume='卷', WordNums=9 where id=?", {ids[1]});
    auto answer = onDialog<frmAddContent>([](frmAddContent& d) {
        // The title carries characters with a special meaning: "<" and ">" have to be escaped in
        // the page but stay plain in the list, and "$1" has to come through literally and not as a
        // reference to a captured group.
        d.txtTitle->setText("新<题>$1");
        d.cmdOK->click();
    });
    set.trigger(cmd::extContentProp);
    EXPECT_TRUE(pageText(ids[1]).contains("<font class=\"article_title\">新&lt;题&gt;$1</font>"));
    // A new title alone is written into the stored page, so nothing is fetched. A changed address,
    // as in the next step, does ask for a download.
    EXPECT_TRUE(reDownloaded.isEmpty());
    EXPECT_EQ(book->list().row(2).cells[0], "新<题>$1");
    EXPECT_EQ(value("select Volume from book_novelcontent where id=?", {ids[1]}).toString(), "卷");
    EXPECT_EQ(value("select WordNums from book_novelcontent where id=?", {ids[1]}).toInt(), 9);
    EXPECT_EQ(value("select bIsRead from book_novelcontent where id=?", {ids[1]}).toString(), "1");

    answer = onDialog<frmAddContent>([](frmAddContent& d) {
        d.txtUrl->setText("http://h/2b.htm");
        d.cmdOK->click();
    });
    set.trigger(cmd::extContentProp);
    EXPECT_EQ(reDownloaded, QList<qint64>({ids[1]}));

    // Closing the dialog without OK stores nothing, so the address from the previous step is still
    // there.
    answer = onDialog<frmAddContent>([](frmAddContent& d) { d.close(); });
    set.trigger(cmd::extContentProp);
    EXPECT_EQ(value("select ComeFrom from book_novelcontent where id=?", {ids[1]}).toString(), "http://h/2b.htm");
}

TEST_F(DialogsTest, ClosingDuringASearchStopsItQuietly)
{
    testsupport::FixtureServer server;
    testsupport::FixtureResponse never;
    // A server that never replies keeps the search pending, so closing the dialog is what ends it
    // and not an answer that happens to arrive.
    never.neverAnswer = true;
    server.add("/s", never);
    frmAddContent d(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    d.search().engineAddress = server.root();
    // Shown without exec, so the test keeps control. It must be visible first, or the later check
    // that it is hidden would prove nothing.
    d.show();
    d.cmdFind_Click();
    // The search runs while the dialog stays live; closing it ends the search at once, without a message.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.requests().size() == 1; }, 30000));
    EXPECT_TRUE(d.search().isSearching());
    EXPECT_FALSE(d.cmdOK->isEnabled());
    d.close();
    EXPECT_FALSE(d.search().isSearching());
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_TRUE(d.cmdOK->isEnabled());
    // No open connection remains on the server side, so the pending request was really dropped and
    // not just ignored by the dialog.
    EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }, 30000));
}

TEST_F(DialogsTest, ChapterSearchAsksTheConfiguredEngineWhileTheDialogStaysLive)
{
    testsupport::FixtureServer server;
    testsupport::FixtureResponse answer;
    answer.body = "<td class=f><a href=\"http://s/9.htm\"><font size=\"3\">第九章</a></table>";
    answer.contentType = "text/html; charset=utf-8";
    // The delay leaves time to see the search in progress right after the click, before the reply
    // can end it.
    answer.delayMs = 300;
    server.add("/s", answer);
    // Written before the command is triggered, since the dialog takes its engine address from this
    // file. The value ends in a slash, yet the request checked below has a single slash before
    // "s".
    home.write("book.ini", ("[Main]\r\nSearchEngineUrl=" + server.root() + "/\r\n").toUtf8());
    // Set inside the dialog callback and checked after the trigger returns, so the test also fails
    // if the callback never ran.
    bool searchedLive = false;
    auto dialog = onDialog<frmAddContent>([&](frmAddContent& d) {
        d.txtTitle->setText("第九章");
        // Takes the place of the chooser window and picks the first address. With an empty list,
        // value(0) gives an empty string and does not fail.
        d.chooseResult = [](const QStringList& urls, const QStringList&) { return urls.value(0); };
        d.cmdFind->click();
        searchedLive = d.search().isSearching() && !d.cmdFind->isEnabled();
        // waitFor runs events inside the callback, so the reply is handled while the dialog is
        // still open.
        EXPECT_TRUE(testsupport::waitFor([&] { return !d.search().isSearching(); }, 30000));
        EXPECT_EQ(d.txtUrl->text(), "http://s/9.htm");
        d.cmdCancel->click();
    });
    set.trigger(cmd::extNewContent);
    EXPECT_TRUE(searchedLive);
    ASSERT_EQ(server.hits("/s"), 1);
    // The program's one request: its browser User-Agent and the address as Referer.
    const auto& request = server.requests().first();
    EXPECT_TRUE(request.headers.value("user-agent").contains("Chrome/")) << request.headers.value("user-agent").data();
    EXPECT_TRUE(request.headers.value("referer").startsWith(server.root().toUtf8() + "/s?wd="));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));

    // The shipped placeholder engine is not asked: the dialog says the address is not set.
    home.write("book.ini", "[Main]\r\n");
    dialog = onDialog<frmAddContent>([&](frmAddContent& d) {
        d.txtTitle->setText("第九章");
        d.cmdFind->click();
        EXPECT_FALSE(d.search().isSearching());
        d.cmdCancel->click();
    });
    set.trigger(cmd::extNewContent);
    // The count is still 1 from the first dialog, so the second click sent no request to this
    // server.
    EXPECT_EQ(server.hits("/s"), 1);
    ASSERT_FALSE(sink.messages.isEmpty());
    EXPECT_EQ(sink.messages.last(), ChapterSearch::noEngineText());
}

// Uses one page with two results twice: first with a replaced chooser, then with the real one. The
// titles found, "x" and "y blog", must not overwrite the title the user typed.
TEST_F(DialogsTest, SearchResultsFillTheAddressOnly)
{
    testsupport::FixtureServer server;
    server.addBytes("/s",
                    "<td class=f><a href=\"http://s/9.htm\"><font size=\"3\">x</a></table>"
                    "<td class=f><a href=\"http://s/8.htm\"><font size=\"3\">y blog</a></table>",
                    "text/html; charset=utf-8");
    frmAddContent d(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    d.search().engineAddress = server.root();
    d.txtTitle->setText("第九章");
    d.chooseResult = [](const QStringList& urls, const QStringList& titles) {
        EXPECT_EQ(titles.size(), 2);
        return urls.value(0);
    };
    d.cmdFind_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !d.search().isSearching(); }, 30000));
    EXPECT_EQ(d.txtUrl->text(), "http://s/9.htm");
    EXPECT_EQ(d.txtTitle->text(), "第九章");
    EXPECT_EQ(ctx->SearchResultKind, 2);

    // The search subsystem's chooser: cancelling it leaves both boxes, a choice fills the address.
    frmAddContent e(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    e.search().engineAddress = server.root();
    e.txtTitle->setText("第九章");
    // This dialog has no chooseResult set, so the real chooser opens when the reply arrives. The
    // answer is armed before the search starts, because the chooser appears while waitFor is
    // running events.
    auto answer = onDialog<sites::frmUrlSelect>([](sites::frmUrlSelect& c) { c.cmdCancel->click(); });
    e.cmdFind_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !e.search().isSearching(); }, 30000));
    EXPECT_TRUE(e.txtUrl->text().isEmpty());
    answer = onDialog<sites::frmUrlSelect>([](sites::frmUrlSelect& c) {
        // A fatal check leaves just this callback, not the whole test, and it protects the item
        // access on the next line.
        ASSERT_EQ(c.ListView1->topLevelItemCount(), 2);
        c.ListView1->topLevelItem(1)->setSelected(true);
        c.cmdOK->click();
    });
    e.cmdFind_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !e.search().isSearching(); }, 30000));
    EXPECT_EQ(e.txtUrl->text(), "http://s/8.htm");
    EXPECT_EQ(e.txtTitle->text(), "第九章");
}

TEST_F(DialogsTest, VolumeDialogStoresForTheMainListOnly)
{
    select({1, 3});
    auto answer = onDialog<frmVolumeSet>([](frmVolumeSet& d) {
        // A name of blanks is refused and the dialog stays open, so one callback can try twice.
        // The second name, " 卷一 ", is stored without its outer blanks.
        d.txtVolume->setText("   ");
        d.cmdOK->click();
        d.txtVolume->setText(" 卷一 ");
        d.cmdOK->click();
    });
    set.trigger(cmd::mnuVolumeSet);
    EXPECT_EQ(sink.messages.value(0), "分卷名称不能为空");
    EXPECT_EQ(value("select Volume from book_novelcontent where id=?", {ids[2]}).toString(), "卷一");
    // Row 2 was not selected, so its volume must still be NULL and not merely an empty string.
    EXPECT_TRUE(value("select Volume from book_novelcontent where id=?", {ids[1]}).isNull());

    answer = onDialog<frmVolumeSet>([](frmVolumeSet& d) {
        // This button brings back the volume name used last, here the one stored by the first run,
        // and the dialog is then cancelled.
        d.cmdLast->click();
        EXPECT_EQ(d.txtVolume->text(), "卷一");
        d.cmdCancel->click();
    });
    set.trigger(cmd::mnuVolumeSet);
}

TEST_F(DialogsTest, ChapterChoiceHandsBackTheCheckedRows)
{
    // Four records go in, but the second has no title and is not listed, so the dialog shows three
    // rows. A row's key counts from 1 over the records, not over the rows: "t2" is row 1 in the
    // list yet has the key "章节3".
    QVector<update::ContentSelRecord> sels{{"t0", "u0", ""}, {"", "u1", ""}, {"t2", "u2", "v"}, {"t3", "u3", ""}};
    auto answer = onDialog<frmContentSel>([](frmContentSel& d) {
        EXPECT_EQ(d.windowTitle(), "《天下》-选择下载的章节");
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 3);
        EXPECT_EQ(d.ListView1->topLevelItem(1)->data(0, Qt::UserRole).toString(), "章节3");
        d.ListView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        // With this box ticked, the link left unchecked is also written to the novel's skip list,
        // in the form address(title): "u2(t2)".
        d.chkNeedDelUrl->setChecked(true);
        d.cmdOK->click();
    });
    ASSERT_TRUE(join->ChooseChapters(sels, "000123"));
    // The chosen records are moved to the front and the rest are blanked: u0, u1, u2, u3 becomes
    // u0, u3, empty, empty. The vector keeps its size, so a caller reads up to the first empty
    // address.
    EXPECT_EQ(sels[0].Url, "u0");
    EXPECT_EQ(sels[1].Url, "u3");
    EXPECT_TRUE(sels[2].Url.isEmpty());
    EXPECT_TRUE(sels[3].Url.isEmpty());
    EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID='000123'").toString(), "u2(t2)");
    EXPECT_TRUE(frmContentSel::LastAutoNeedDelUrl);

    answer = onDialog<frmContentSel>([](frmContentSel& d) {
        EXPECT_TRUE(d.chkNeedDelUrl->isChecked()); // remembered
        d.chkNeedDelUrl->setChecked(false);
        d.cmdAllNot->click();
        d.cmdOK->click();
    });
    // OK with no row checked counts as no choice, so the call returns false just as a caller would
    // expect after a cancel.
    EXPECT_FALSE(join->ChooseChapters(sels, "000123"));
    // The flag is static and outlives the dialogs, so it is put back for tests that run later in
    // the same process.
    frmContentSel::LastAutoNeedDelUrl = false;
}

TEST_F(DialogsTest, SeriesDialogPreviewsAndAddsChapters)
{
    const auto answer = onDialog<frmAddBatchContent>([this](frmAddBatchContent& d) {
        EXPECT_EQ(d.windowTitle(), "添加成批章节");
        EXPECT_EQ(d.txtUrl->text(), "http://h/3.htm"); // the last chapter's address
        d.txtUrl->setText("http://h/b/(*).htm");
        // The first number may be larger than the last, and the series then counts down. The
        // length of 2 set below pads with zeros, so 5 to 3 reads 05 to 03.
        d.txtFirst->textBox()->setText("5");
        d.txtEnd->textBox()->setText("3");
        d.updLong->setValue(2);
        EXPECT_EQ(d.txtContent->toPlainText(), "http://h/b/05.htm\n...\nhttp://h/b/03.htm");
        // Up and Down step either number, and the preview follows; what is not a digit does not go in.
        QTest::keyClick(d.txtFirst->textBox(), Qt::Key_Up);
        QTest::keyClick(d.txtEnd->textBox(), Qt::Key_Down);
        EXPECT_EQ(d.txtContent->toPlainText(), "http://h/b/06.htm\n...\nhttp://h/b/02.htm");
        QTest::keyClicks(d.txtEnd->textBox(), "-x.");
        EXPECT_EQ(d.txtEnd->textBox()->text(), "2");
        d.txtFirst->textBox()->setText("5");
        d.txtEnd->textBox()->setText("3");
        // Typing a number while the other box is empty is no fault: no message, the preview waits for both.
        const qsizetype shown = sink.messages.size();
        d.txtFirst->textBox()->clear();
        d.txtEnd->textBox()->clear();
        d.txtFirst->textBox()->insert("1"); // as typed, one character after another
        d.txtFirst->textBox()->insert("2");
        EXPECT_EQ(sink.messages.size(), shown);
        // The preview still shows the last complete pair, 5 and 3, and changes once both boxes
        // hold a number again: with 12 and 10 it reads 12 to 10.
        EXPECT_EQ(d.txtContent->toPlainText(), "http://h/b/05.htm\n...\nhttp://h/b/03.htm");
        d.cmdOK->click(); // OK checks the numbers
        EXPECT_EQ(sink.messages.mid(shown), QStringList{"结束值需要为数字值"});
        d.txtEnd->textBox()->insert("10");
        EXPECT_EQ(d.txtContent->toPlainText(), "http://h/b/12.htm\n...\nhttp://h/b/10.htm");
        // Back to 5 and 3, which makes 05, 04 and 03: three new chapters on top of the three
        // stored ones give the six rows checked below.
        d.txtFirst->textBox()->setText("5");
        d.txtEnd->textBox()->setText("3");
        d.cmdOK->click();
    });
    set.trigger(cmd::mnuBatchContent);
    EXPECT_EQ(book->list().count(), 6);
    EXPECT_EQ(reDownloaded.size(), 3);
    EXPECT_EQ(nodeText(), "天下(3)");

    // While the flag is set the command must refuse before it opens a dialog. No answer is armed
    // here, so a dialog that opened anyway would have nobody to close it.
    book->bIsDownloading = true;
    set.trigger(cmd::mnuBatchContent);
    EXPECT_EQ(sink.messages.takeLast(), "当前正在下载中，请在停止下载后再进行该项操作");
    book->bIsDownloading = false;
}

TEST_F(DialogsTest, SeriesOfNovelsJoinTheTree)
{
    // With the category node selected the same dialog adds novels and not chapters. Numbers 7 to 9
    // make three novels, numbered on from 000123, and with the one already there the table holds
    // four.
    book->tree().select(book->tree().indexOfKey("栏目"));
    const auto answer = onDialog<frmAddBatchContent>([](frmAddBatchContent& d) {
        EXPECT_EQ(d.windowTitle(), "添加成批小说");
        d.txtUrl->setText("http://h/book/(*)/");
        d.txtFirst->textBox()->setText("7");
        d.txtEnd->textBox()->setText("9");
        d.updLong->setValue(3);
        d.cmdOK->click();
    });
    set.trigger(cmd::mnuBatchAddBook);
    EXPECT_TRUE(ctx->DialogParam.isEmpty());
    EXPECT_GT(book->tree().indexOfKey("栏目000124"), 0);
    EXPECT_EQ(value("select count(*) from book_novel").toInt(), 4);
}

TEST_F(DialogsTest, PropertiesRetitlePagesOfEveryShippedStyle)
{
    // Pages as the program writes them (each shipped style and the built-in one), plus one of the older form.
    struct Style
    {
        QString name, pageTemplate;
    };
    const QList<Style> styles = {
        {"vbArticle1", download::PageTemplates::ReadModelTemplate("vbArticle1.htm")},
        {"vbArticle2", download::PageTemplates::ReadModelTemplate("vbArticle2.htm")},
        {"vbArticle3", download::PageTemplates::ReadModelTemplate("vbArticle3.htm")},
        {"built-in", download::PageTemplates::builtInChapterTemplate()},
        {"older", QString::fromUtf8(kTemplate)},
    };
    select({2});
    QString previous = "第二章";
    int n = 0;
    for (const Style& style : styles) {
        // Without this check a template lacking the placeholder would pass the count below as zero
        // equals zero.
        ASSERT_TRUE(style.pageTemplate.contains("[[title]]")) << qPrintable(style.name);
        ctx->ArticleTemplate = style.pageTemplate;
        // Writes chapter 2 afresh in the current style under the title it has now. That is "第二章"
        // at first and the title set by the round before after that, so each retitling starts from
        // a page that agrees with the database.
        ASSERT_TRUE(ChapterPages::writeChapter(*ctx, "000123", ids[1], "正文", previous));
        // The running number makes each title differ, so a page left over from the previous round
        // cannot pass. The space and "$1" have to survive the replacement unchanged.
        const QString title = QStringLiteral("新 题%1 $1").arg(++n);
        const auto answer = onDialog<frmAddContent>([title](frmAddContent& d) {
            d.txtTitle->setText(title);
            d.cmdOK->click();
        });
        set.trigger(cmd::extContentProp);
        const QString page = pageText(ids[1]);
        EXPECT_FALSE(page.contains(core::HtmlEncode(previous))) << qPrintable(style.name + "\n" + page);
        if (style.pageTemplate.contains("<title>")) {
            EXPECT_EQ(core::PageTitleText(page), title) << qPrintable(style.name);
        }
        // The new title must appear as often as the template has its placeholder, so a page
        // showing the title in several places is changed in each of them.
        EXPECT_EQ(page.count(core::HtmlEncode(title)), style.pageTemplate.count("[[title]]")) << qPrintable(style.name);
        EXPECT_TRUE(page.contains("<!--BookContent Start-->正文<!--BookContent End-->"));
        previous = title;
    }
}

TEST_F(DialogsTest, SplitDialogChecksItsInput)
{
    select({2});
    frmContentApart d(*ctx, *commands, &window);
    // Option 1 splits by length and option 0, used further down, splits at a given text. Each has
    // its own checks on OK.
    d.optType[1]->setChecked(true);
    // Typed as a user types: what is not a digit does not go in; Up and Down step from the least it takes.
    QLineEdit* words = d.txtWordNums->textBox();
    QTest::keyClicks(words, "a-b.c");
    EXPECT_EQ(words->text(), "");
    d.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "字数必须为数字");
    // From an empty box Up goes straight to the minimum of 50, then to 51. Down returns to 50 and
    // stays there.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Up, "50"}, {Qt::Key_Up, "51"}, {Qt::Key_Down, "50"}, {Qt::Key_Down, "50"}};
    for (const auto& [key, shown] : steps) {
        QTest::keyClick(words, key);
        EXPECT_EQ(words->text(), QString::fromLatin1(shown));
    }
    // Typing is not held to the minimum, so 49 gets into the box and is refused on OK. 50 passes
    // that check but is more than the one-character chapter holds.
    const std::pair<const char*, const char*> cases[] = {{"49", "字数不能小于50"}, {"50", "字数大于章节总字数"}};
    for (const auto& [text, message] : cases) {
        words->clear();
        QTest::keyClicks(words, text);
        d.cmdOK->click();
        EXPECT_EQ(sink.messages.takeLast(), QString::fromUtf8(message)) << text;
    }
    d.optType[0]->setChecked(true);
    d.txtCode->setText(" ");
    d.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "拆分字符不能为空");
    d.txtCode->setText("二");
    sink.answer = true;
    d.cmdOK->click();
    // The body begins with the match: one piece is made, and the question says so.
    EXPECT_EQ(sink.questions.takeLast(), "您确定将此章节拆分为1个章节吗?");
    // Even a single piece is stored as a new chapter and the original is kept, so three chapters
    // become four.
    EXPECT_EQ(order().size(), 4);
    EXPECT_TRUE(book->isRowSelected(2));
}

TEST_F(DialogsTest, MoveDialogListsOtherNovelsAndNeedsAChoice)
{
    // The quote in the name is there to show that names and filter text containing one still work
    // in the list of novels.
    novel("000200", "别's");
    select({3});
    frmMoveContent d(*ctx, *commands, &window);
    EXPECT_EQ(d.ListView1->topLevelItemCount(), 3);
    d.optType[1]->setChecked(true);
    // The novel being moved from is left out, so of the two stored novels one is offered.
    EXPECT_EQ(d.lstViewBook->topLevelItemCount(), 1);
    d.txtBook->setText("'");
    EXPECT_EQ(d.lstViewBook->topLevelItemCount(), 1);
    // "%" is taken as a plain character and not as a wildcard. The name has none, so the list is
    // empty until the filter is cleared again.
    d.txtBook->setText("%");
    EXPECT_EQ(d.lstViewBook->topLevelItemCount(), 0);
    d.txtBook->clear();
    d.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "您没有选择具体项");
    d.lstViewBook->topLevelItem(0)->setSelected(true);
    // A move between novels is a run: it does not start while another run (a download of any novel) holds the busy
    // flag.
    book->bIsDownloading = true;
    // Names a novel that is neither source nor target, so the refusal comes from the busy flag and
    // not from which novel is being downloaded.
    book->state.CurNovel.NovelID = "000999";
    d.cmdOK->click();
    EXPECT_EQ(sink.messages.takeLast(), "当前正在下载中，请在停止下载后再进行该项操作");
    EXPECT_TRUE(d.target().isEmpty());
    book->bIsDownloading = false;
    // The dialog names the target; the window runs the move once it has gone.
    d.cmdOK->click();
    EXPECT_EQ(d.target(), "000200");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Accepting the dialog has moved nothing yet. The call below starts the move, which finishes
    // in the background, so the test waits for it before reading the result.
    EXPECT_TRUE(order("000200").isEmpty());
    join->moveToNovel("000123", "000200", {ids[2]});
    ASSERT_TRUE(testsupport::waitForRuns());
    EXPECT_EQ(order("000200"), QList<qint64>({ids[2]}));
    EXPECT_EQ(book->statusText(1), "章节移动完成");

    book->clearListSelection();
    set.trigger(cmd::mnuContentMove);
    EXPECT_EQ(sink.messages.takeLast(), "请选择具体项");
}

TEST_F(DialogsTest, FirstChapterOfAnEmptyNovelAndUnchangedProperties)
{
    novel("000300", "空书");
    openWindow("000300");
    // Built after openWindow so that it works on the window showing the empty novel. With no last
    // chapter to continue from, the suggested title is "第一章" and the display order starts at 1.
    ChapterCommands empty(*ctx, *book);
    frmAddContent d(*ctx, empty, nam, frmAddContent::Mode::Add, 0, &window);
    EXPECT_EQ(d.txtTitle->text(), "第一章");
    d.cmdOK->click();
    EXPECT_EQ(value("select displayorder from book_novelcontent where NovelID='000300'").toInt(), 1);

    openWindow();
    // Start with an empty set before the new join fills it, so that the trigger below reaches the
    // commands of the window opened last.
    set = core::CommandSet();
    join = std::make_unique<ChapterJoin>(*ctx, *book, &window, set);
    select({1});
    // Deleted first so that finding it again shows OK wrote it, even though no field was changed.
    QFile::remove(home.file("chm/000123/List.htm"));
    const auto answer = onDialog<frmAddContent>([](frmAddContent& d) { d.cmdOK->click(); });
    set.trigger(cmd::extContentProp);
    EXPECT_TRUE(QFile::exists(home.file("chm/000123/List.htm")));
    EXPECT_TRUE(reDownloaded.isEmpty());
}

TEST_F(DialogsTest, ChapterChoiceFindsSortsAndTakesBackSkippedLinks)
{
    QVector<update::ContentSelRecord> sels{{"乙二", "u0", ""}, {"甲一", "u1", ""}, {"丙二", "u2", ""}};
    // Replaces the editing of the skip list and hands back one link. That link joins the list as a
    // fourth row with the key "章节4", which is why the vector grows from three records to four.
    join->editSkipList = [] { return QList<std::pair<QString, QString>>{{"旧", "u9"}}; };
    const auto answer = onDialog<frmContentSel>([](frmContentSel& d) {
        // The filter keeps titles that contain the text: "乙二" and "丙二" match, "甲一" does not.
        d.txtFind->setText("二");
        EXPECT_EQ(d.ListView1->topLevelItemCount(), 2);
        d.txtFind->clear();
        d.cmdNeedDelUrl->click();
        ASSERT_EQ(d.ListView1->topLevelItemCount(), 4);
        EXPECT_EQ(d.ListView1->topLevelItem(3)->data(0, Qt::UserRole).toString(), "章节4");
        // Columns count from 1 here, while the item's text counts from 0, so sorting by 2 is
        // checked through text(1).
        d.sortBy(2); // ascending by title
        EXPECT_EQ(d.ListView1->topLevelItem(0)->text(1), "丙二");
        d.sortBy(2); // the shared direction flips: 乙 旧 甲 丙
        EXPECT_EQ(d.ListView1->topLevelItem(1)->text(1), "旧");
        d.cmdOK->click();
    });
    ASSERT_TRUE(join->ChooseChapters(sels, "000123"));
    ASSERT_EQ(sels.size(), 4);
    // The records come back in the order shown, not the order given: after the second sort that is
    // u0, u9, u1, u2.
    EXPECT_EQ(sels[0].Url, "u0");
    EXPECT_EQ(sels[1].Url, "u9");
    EXPECT_EQ(sels[3].Url, "u2");
}

TEST_F(DialogsTest, SearchFailuresAreSaid)
{
    testsupport::FixtureServer server;
    frmAddContent d(*ctx, *commands, nam, frmAddContent::Mode::Add, 0, &window);
    d.search().engineAddress = server.root();
    // An empty title is refused before anything is sent, which the hit count of 0 confirms.
    d.txtTitle->clear();
    d.cmdFind_Click();
    EXPECT_EQ(sink.messages.takeLast(), "章节标题不能为空");
    EXPECT_EQ(server.hits("/s"), 0);

    server.addBytes("/s", "<html>no results</html>");
    d.txtTitle->setText("第三章");
    d.cmdFind_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !d.search().isSearching(); }, 30000));
    EXPECT_EQ(sink.messages.takeLast(), "搜索不到该章节");

    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/s", never);
    // Far shorter than the 30 seconds waitFor allows, so the search gives up by itself while the
    // test is still waiting.
    d.search().timeOutMs = 300;
    d.txtTitle->setText(" 第三章");
    d.cmdFind_Click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !d.search().isSearching(); }, 30000));
    // The message quotes the title as typed, leading blank included. After the failure OK is
    // enabled again and the address stays empty, so the user can go on by hand.
    EXPECT_EQ(sink.messages.takeLast(), "搜索\" 第三章\"失败，请查看网络连接");
    EXPECT_TRUE(d.cmdOK->isEnabled());
    EXPECT_TRUE(d.txtUrl->text().isEmpty());
}
