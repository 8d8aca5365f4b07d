/*
 * Tests the windows that keep the text-marker rules of sites: the manager with its list, the
 * editor for one rule, and the comparison shown when an incoming rule meets a listed one. The
 * fixture writes a rule file that the manager loads when it is constructed. Rules from an imported
 * file or the update server are then merged into the window's list, and OK writes that list to
 * disk and to the program context. Files that cannot be read, are too large or are not text must
 * be refused with their reason and leave the list as it was. An online update ends when the
 * refresh button is enabled again, and the tests wait for that.
 */
#include "core/text/charset.h"
#include "core/net/leanhttpclient.h"
#include "core/programcontext.h"
#include "sites/ui/frmaddsitesign.h"
#include "sites/ui/frmsitesign.h"
#include "sites/ui/frmsitesigncompare.h"
#include "support/byteforms.h"
#include "support/nottext.h"
#include "support/fixtureserver.h"
#include "support/relayproxy.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace sites;

namespace {

class RuleWindowsTest : public ::testing::Test
{
protected:
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    QNetworkAccessManager nam;

    // Writes six rules before any manager is opened, because the manager reads the file in its
    // constructor. Each rule has a name, an address and the fields 2 to 16, whose values carry
    // their own number.
    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        QString xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE>";
        for (int i = 1; i <= 6; ++i) {
            xml += QStringLiteral("<SiteSign><name>站%1</name><url>http://www.s%1.com/</url>").arg(i);
            // arg() replaces each %1 in the pattern, so f = 2 gives <f2>m2</f2>. A test can thus
            // tell from the text alone which field it is looking at.
            for (int f = 2; f < 17; ++f)
                xml += QStringLiteral("<f%1>m%1</f%1>").arg(f);
            xml += "</SiteSign>";
        }
        home.write("sitesign.xml", core::charset::toGbk(xml + "</MESSAGE>"));
    }
    // Gives the indices of the selected rows in ascending order, counted from 0, so site 站2 is row
    // 1.
    static QList<int> selected(const frmSiteSign& w)
    {
        QList<int> rows;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            if (w.ListView1->topLevelItem(i)->isSelected())
                rows << i;
        return rows;
    }
};

} // namespace

TEST_F(RuleWindowsTest, ManagerLoadsPreselectsDeletesAndFinds)
{
    frmSiteSign w(ctx, nam, "  HTTP://WWW.S2.COM/book/1/ ");
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 6);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->data(0, Qt::UserRole).toString(), "网站1");
    // The name is in column 1 and the address in column 2, so field 2 of the file shows in column
    // 3.
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(3), "m2");
    EXPECT_EQ(w.lblSum->text(), "共计：6");
    EXPECT_EQ(selected(w), QList<int>({1}));

    // The preselected row has to be cleared first, or Delete would remove it along with the two
    // chosen here.
    w.ListView1->clearSelection();
    w.ListView1->topLevelItem(2)->setSelected(true);
    w.ListView1->topLevelItem(3)->setSelected(true);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent straight to the list, so the test does not depend on the window being shown or having
    // the focus.
    QCoreApplication::sendEvent(w.ListView1, &del);
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(w.lblSum->text(), "共计：4");
    // Sites 1, 2, 5 and 6 remain, and the selection settles on row 1, just above the place where
    // rows 2 and 3 were.
    EXPECT_EQ(selected(w), QList<int>({1}));

    // The typed text is trimmed before the search, and 站5 is found at row 2, where the deletion
    // has moved it.
    w.txtFind->setText(" 站5 ");
    EXPECT_EQ(selected(w), QList<int>({2}));
    w.txtFind->setText("");
    EXPECT_TRUE(selected(w).isEmpty());
}

TEST_F(RuleWindowsTest, ManagerImportComparesAndOkSavesAndReapplies)
{
    // The element names differ from those in the program's own file, so the fields must be taken
    // by position. The first record has the address of row 0 in other letter case and without its
    // final "/"; the second has an address not listed yet.
    home.write("import.xml", core::charset::toGbk("<MESSAGE><SiteSign><a>新</a><b>http://WWW.S1.COM</b><c>x</c><d/>"
                                                  "<e/><f/><g/><h/><i/></SiteSign>"
                                                  "<SiteSign><a>七</a><b>http://www.s7.com/</b><c/><d/><e/><f/>"
                                                  "<g/><h/><i/></SiteSign></MESSAGE>"));
    frmSiteSign w(ctx, nam, QString());
    w.chooseImportFile = [&](const QString&) { return home.file("import.xml"); };
    int compared = 0;
    // Takes the place of the comparison window. Returning 1 means overwrite, the same value the
    // real window gives for its OK button.
    w.compare = [&](int row, const CompareValues& o, const CompareValues& n, bool&) {
        ++compared;
        EXPECT_EQ(row, 0);
        // The compared values leave out the address, so from there on each index is one below the
        // field number: index 10 holds m11.
        EXPECT_EQ(o[10], "m11"); // author start of the row
        EXPECT_EQ(n[10], "");    // a nine-field file has none
        return 1;
    };
    w.cmdGet_Click();
    // Only the record whose address is already listed is compared; the new one is appended without
    // a question.
    EXPECT_EQ(compared, 1);
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 7);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), "新");
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(2), "http://www.s1.com/");
    // The key of an added rule takes the next number after the six that were loaded.
    EXPECT_EQ(w.ListView1->topLevelItem(6)->data(0, Qt::UserRole).toString(), "网站7");

    w.chooseImportFile = [&](const QString&) { return home.file("none.xml"); };
    w.cmdGet_Click();
    EXPECT_EQ(sink.messages.last(), "无此文件");

    // Exporting the selected rules needs a selection and must ask for one, while cmdOut_Click()
    // below exports the list with nothing selected.
    w.ListView1->clearSelection();
    w.chooseExportFile = [&](const QString& suggested) {
        EXPECT_TRUE(suggested.contains("正文标志文件-"));
        return home.file("out.xml");
    };
    w.cmdOutSelect_Click();
    EXPECT_EQ(sink.messages.last(), "请选择具体项");
    w.cmdOut_Click();
    EXPECT_EQ(sink.messages.last(), "当前的小说正文标志已导出到文件\"" + home.file("out.xml") + "\"中");

    // Declining concerns only the novels already in the library: the rules are still stored in the
    // context and on disk, and the dialog is accepted.
    sink.answer = false;
    w.cmdOK_Click();
    EXPECT_EQ(sink.questions.last(), "是否将所有小说按当前正文标志重新设置?");
    EXPECT_EQ(ctx.arrays.SiteSigns.size(), 7);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The record was imported with its name in <a>, but saving writes the program's own element
    // names.
    EXPECT_TRUE(core::charset::fromGbk(home.read("sitesign.xml")).contains("<name>七</name>"));
}

// A rule file that cannot be read is reported when the manager opens, and OK replaces or deletes it only once the
// user has confirmed.
TEST_F(RuleWindowsTest, AnUnreadableRuleFileIsReportedAndKeptUnlessTheUserConfirms)
{
    // A bare "&" is not well-formed XML, so this file fails in the parser.
    const QByteArray bare = "<?xml version=\"1.0\"?><MESSAGE><SiteSign><name>a & b</name></SiteSign></MESSAGE>";
    // This one is well formed, a single element filled with 17 MB of spaces, so its size alone
    // must be what gets it refused.
    const QByteArray oversized = QByteArray("<MESSAGE>") + QByteArray(17 * 1024 * 1024, ' ') + "</MESSAGE>";
    for (const QByteArray& bytes : {bare, oversized}) {
        home.write("sitesign.xml", bytes);
        sink.messages.clear();
        sink.questions.clear();
        frmSiteSign w(ctx, nam, QString());
        ASSERT_EQ(sink.messages.size(), 1);
        EXPECT_TRUE(sink.messages[0].contains("无法读取")) << sink.messages[0].toStdString();
        EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);

        sink.answer = false;
        w.cmdOK_Click();
        ASSERT_EQ(sink.questions.size(), 1);
        EXPECT_TRUE(sink.questions[0].contains("无法读取"));
        // After a refusal the file must be the same byte for byte, so the user can still repair it
        // by hand.
        EXPECT_EQ(home.read("sitesign.xml"), bytes);

        // The same window is used for the second attempt, so a declined question must leave it
        // able to save later.
        sink.answer = true;
        w.cmdOK_Click();
        EXPECT_FALSE(QFile::exists(home.file("sitesign.xml"))); // confirmed: an empty list deletes the file
    }
}

TEST_F(RuleWindowsTest, EditorCopiesChecksAndWritesTheRow)
{
    frmSiteSign w(ctx, nam, QString());
    // The editor works on the manager's own list; true and -1 ask for a new rule, with no row to
    // start from.
    frmAddSiteSign editor(ctx, w.list, true, -1, &w);
    editor.cmdGetValue_Click();
    EXPECT_EQ(sink.messages.last(), "请选择具体项");
    // Copying from the third entry fills in its address as well, so pressing OK at once is refused
    // as a duplicate until another address is typed.
    editor.cboSiteSign->setCurrentIndex(2);
    editor.cmdGetValue_Click();
    EXPECT_EQ(editor.txtName->text(), "站3");
    editor.cmdOK_Click();
    EXPECT_EQ(sink.messages.last(), "该网站网址已存在列表中");
    editor.txtUrl->setText("http://www.new.com");
    // The spaces around a marker belong to it and must survive the save, unlike the address, which
    // is completed with a final "/".
    editor.fields[2]->setText(" <ul> ");
    editor.cmdOK_Click();
    EXPECT_EQ(editor.txtUrl->text(), "http://www.new.com/");
    ASSERT_EQ(w.list.rows.size(), 7);
    EXPECT_EQ(w.list.rows.last().rule.ListStart, " <ul> ");
    EXPECT_EQ(w.list.rows.last().key, "网站7");
}

// Needs no fixture, as the page is built from the two sets of values alone.
TEST(RuleCompare, PageShowsValuesAsTypedAndMarksDifferences)
{
    CompareValues o, n;
    // The two values differ only in letter case, and that must count as a difference, so the new
    // one is shown in red.
    o[1] = "<div>";
    n[1] = "<DIV>";
    // Equal values stay unmarked. The typed "&" is escaped while the typed space becomes a
    // non-breaking one, so "&nbsp;a b" is written as "&amp;nbsp;a&nbsp;b" and the reader sees what
    // was typed.
    o[2] = n[2] = "&nbsp;a b";
    n[3] = "x";
    const QString page = frmSiteSignCompare::BuildPage(o, n);
    EXPECT_TRUE(page.contains("<td>&lt;div&gt;</td><td><font color=red>&lt;DIV&gt;</font></td>"));
    EXPECT_TRUE(page.contains("<td>&amp;nbsp;a&nbsp;b</td><td>&amp;nbsp;a&nbsp;b</td>"));
    EXPECT_TRUE(page.contains("分卷开始标志</td><td></td><td><font color=red>x</font></td>"));
    // Only three rows have a value on either side, so pairs that are empty on both sides must be
    // listed too.
    EXPECT_EQ(page.count("<tr><td align=center>"), 17);
}

TEST_F(RuleWindowsTest, OnlineUpdateMergesWhatTheServerSends)
{
    testsupport::FixtureServer server;
    ctx.settings.NovelConnTimeOut = "5";
    // The setting holds only the server's root; the manager adds the path /book/down/sitesign.xml
    // to it.
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    testsupport::FixtureResponse answer;
    answer.body = core::charset::toGbk("<?xml version=\"1.0\" encoding=\"gb2312\"?><MESSAGE><SiteSign><a>新站</a>"
                                       "<b>http://www.new.com/</b><c/><d/><e/><f/></SiteSign></MESSAGE>");
    // The delay keeps the answer back for several ticks of the 5 ms timer below; without it the
    // fetch could finish between two ticks and the disabled button go unseen.
    answer.delayMs = 50;
    server.add("/book/down/sitesign.xml", answer);
    frmSiteSign w(ctx, nam, QString());
    bool disabledWhileFetching = false;
    QTimer poll;
    // The flag only ever turns true, so one tick that sees the button disabled is enough. The
    // timer is declared after the window and is destroyed before it, so no tick can reach a window
    // that is gone.
    QObject::connect(&poll, &QTimer::timeout, [&] { disabledWhileFetching |= !w.cmdRefresh->isEnabled(); });
    poll.start(5);
    w.cmdRefresh->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
    EXPECT_TRUE(disabledWhileFetching);
    EXPECT_TRUE(w.cmdRefresh->isEnabled());
    EXPECT_EQ(sink.messages, QStringList({"在线信息下载完毕"}));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 7);
    EXPECT_EQ(w.ListView1->topLevelItem(6)->text(1), "新站");
    EXPECT_EQ(w.lblSum->text(), "共计：7");
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_FALSE(server.requests().last().headers.contains("referer")); // asked as from nowhere

    // A failed fetch says why, in the words every other fetch gives it.
    server.addStatus("/book/down/sitesign.xml", 503);
    w.cmdRefresh->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
    // The reason in brackets comes from the HTTP status, and the list still has the rules merged
    // before.
    EXPECT_EQ(sink.messages.last(), "更新失败：网站出错（HTTP 503）");
    {
        // Through the desktop's proxy, which wants a login the settings do not give: the proxy is named, not the
        // network connection.
        testsupport::ProxyEnvironment env;
        // Starts from an empty proxy environment, so settings of the machine running the test
        // cannot change the route.
        env.clear();
        testsupport::RelayProxy relay;
        relay.requireLogin("walker", "secret");
        env.set("http_proxy", relay.address().toLatin1());
        // The host name in the rule address is mapped to the loopback address by hand, so no real
        // name lookup is involved.
        update::LeanHttpClient::of(nam).setHostAddresses({{testsupport::kSiteName, QStringLiteral("127.0.0.1")}});
        home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + testsupport::named(server.root()) + "\r\n").toUtf8());
        frmSiteSign proxied(ctx, nam, QString());
        proxied.cmdRefresh->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return proxied.cmdRefresh->isEnabled(); }, 30000));
        EXPECT_EQ(sink.messages.last(), "更新失败：代理服务器需要登录（HTTP 407）");
        // One request means that the 407 was taken as final and not tried again.
        EXPECT_EQ(relay.requests().size(), 1);
        // Puts the direct address back for the size checks that follow outside this block.
        home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    }

    // An answer over the cap fails with its own message, whether its size is announced or only seen as it arrives.
    for (bool announced : {true, false}) {
        testsupport::FixtureResponse huge;
        huge.body = QByteArray(3 * 1024 * 1024, ' ');
        // When the connection is closed to mark the end of the body, no length is given
        // beforehand, so the 3 MB can only be noticed as they arrive.
        huge.closeConnection = !announced;
        server.add("/book/down/sitesign.xml", huge);
        w.cmdRefresh->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
        EXPECT_EQ(sink.messages.last(), "更新失败：在线正文标志文件超过 2 MB，未读取") << announced;
        EXPECT_EQ(w.ListView1->topLevelItemCount(), 7);
    }
}

// The rule server and 导入 read a rule file alike, by the one charset decision: its byte-order mark, else its XML
// declaration (unless it plainly lies), else UTF-8 where it reads so, else GB; a file that does not read cleanly, or
// names an encoding nobody knows, is refused before anything is merged, and the list stays as it was.
TEST_F(RuleWindowsTest, UpdateAndImportReadARuleFileInItsOwnEncoding)
{
    testsupport::FixtureServer server;
    ctx.settings.NovelConnTimeOut = "5";
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    // A new site and a changed rule of a listed one: the name shows in the list, the marker in the 覆盖 question.
    const auto document = [](const QString& declaration) {
        // The marker contains 镕, which GBK has and plain GB2312 lacks. A file declared as gb2312
        // therefore comes out right only when it is read with the wider set.
        return declaration + "<MESSAGE><SiteSign><a>甲站规则</a><b>http://www.new.com/</b><c/><d/><e/><f/></SiteSign>"
                             "<SiteSign><a>站1</a><b>http://www.s1.com/</b><c>〈目录开始〉镕</c><d/><e/><f/></SiteSign>"
                             "</MESSAGE>";
    };
    const QString utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    const QString gb = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";
    const QString none = "<?xml version=\"1.0\"?>";
    // Each case is the same document in another encoding, so the expected texts are the same for
    // all the readable ones. Big5 has no code for some of these simplified characters; they are
    // written as numeric entities, which the XML parser turns back into characters.
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"UTF-8 declared", document(utf8).toUtf8(), true},
        {"UTF-8 declared in single quotes", document("<?xml version='1.0' encoding='UTF-8'?>").toUtf8(), true},
        {"GB declared", core::charset::toGbk(document(gb)), true},
        {"GB, nothing declared", core::charset::toGbk(document(none)), true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + document(none).toUtf8(), true},
        {"UTF-16 with its mark",
         core::charset::toUtf16LeWithBom(document("<?xml version=\"1.0\" encoding=\"utf-16\"?>")), true},
        {"Big5 declared",
         core::charset::encode(document("<?xml version=\"1.0\" encoding=\"big5\"?>"), QStringLiteral("big5"),
                               core::charset::Unencodable::NumericEntity),
         true},
        // The declaration plainly lies (UTF-8 breaks the bytes throughout): they read as GB, cleanly.
        {"GB bytes declared UTF-8", core::charset::toGbk(document(utf8)), true},
        // Nothing declared and no mark: XML's own default, UTF-8, where the bytes read so.
        {"UTF-8, nothing declared", document(none).toUtf8(), true},
        {"an encoding nobody knows", document("<?xml version=\"1.0\" encoding=\"x-no-such\"?>").toUtf8(), false},
    };
    for (const auto& c : cases) {
        for (bool online : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (online ? " online" : " imported"));
            // A new window loads the six rules afresh. OK is not pressed in this test, so what one
            // pass merges is not saved and cannot reach the next.
            frmSiteSign w(ctx, nam, QString());
            sink.messages.clear();
            QStringList compared;
            w.compare = [&](int, const CompareValues&, const CompareValues& n, bool&) {
                // Index 1 is the first marker after the name, the <c> element of the record, and
                // so shows whether the rule was decoded properly before it was compared.
                compared << n[1];
                return 1;
            };
            if (online) {
                server.addBytes("/book/down/sitesign.xml", c.bytes, "text/xml");
                w.cmdRefresh->click();
                ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
            } else {
                home.write("import.xml", c.bytes);
                w.chooseImportFile = [&](const QString&) { return home.file("import.xml"); };
                w.cmdGet_Click();
            }
            if (!c.readable) {
                // A refused file is said as a failed update, never as a finished download.
                EXPECT_EQ(sink.messages, QStringList{online ? "更新失败：文件为空或文件格式不对" : "文件为空或文件格式不对"});
                // No comparison may have been offered: the refusal has to come before the first
                // record is merged.
                EXPECT_TRUE(compared.isEmpty());
                EXPECT_EQ(w.ListView1->topLevelItemCount(), 6);
                continue;
            }
            // A successful import says nothing, while a successful update reports that the
            // download is finished.
            EXPECT_EQ(sink.messages, online ? QStringList{"在线信息下载完毕"} : QStringList());
            ASSERT_EQ(w.ListView1->topLevelItemCount(), 7);
            EXPECT_EQ(w.ListView1->topLevelItem(6)->text(1), "甲站规则");
            EXPECT_EQ(compared, QStringList{"〈目录开始〉镕"});
            // The answer 1 overwrote row 0, so the new marker has taken the place of m2.
            EXPECT_EQ(w.ListView1->topLevelItem(0)->text(3), "〈目录开始〉镕");
        }
    }
}

TEST_F(RuleWindowsTest, ClosingDuringTheOnlineUpdateEndsItQuietly)
{
    testsupport::FixtureServer server;
    // A higher limit than in the other update tests, so that closing the window is what ends the
    // fetch and not the timeout.
    ctx.settings.NovelConnTimeOut = "20";
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/book/down/sitesign.xml", never);
    frmSiteSign w(ctx, nam, QString());
    w.show();
    w.cmdRefresh->click();
    // The window stays live while the rule file is fetched; closing it ends the fetch at once.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.hits("/book/down/sitesign.xml") == 1; }, 30000));
    EXPECT_FALSE(w.cmdRefresh->isEnabled());
    // Everything below is checked without a wait, so the fetch must be over when reject() returns:
    // the button is enabled again, no failure is reported and the list is untouched.
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(w.cmdRefresh->isEnabled());
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 6);
}

// The window has three answers: 1 for OK, 2 for Escape and 0 when it is closed. The import hook in
// the tests above returns the same numbers.
TEST(RuleCompare, AnswersOfTheDialog)
{
    CompareValues o, n;
    n[0] = "新";
    frmSiteSignCompare overwrite(o, n);
    overwrite.chkAll->setChecked(true);
    overwrite.cmdOK->click();
    EXPECT_EQ(overwrite.CompareResult, 1);
    // The ticked box is reported apart from the answer, so a caller can use the same answer for
    // the remaining rules.
    EXPECT_TRUE(overwrite.applyAll());

    frmSiteSignCompare escape(o, n);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&escape, &esc);
    // Escape has an answer of its own and must not be mixed up with closing the window, which
    // gives 0.
    EXPECT_EQ(escape.CompareResult, 2);

    frmSiteSignCompare closed(o, n);
    closed.show();
    closed.close();
    EXPECT_EQ(closed.CompareResult, 0);
}

// Every byte form of a rule file, fetched by 在线更新 and read by 导入: a new rule whose name shows as the file wrote
// it; a file with a broken character anywhere is refused whole with the file-format message (a misread marker would
// reach every novel of the site), and the list stays as it was.
TEST_F(RuleWindowsTest, EveryByteFormOfARuleFileIsMergedOrRefusedWhole)
{
    namespace bf = testsupport::byteforms;
    testsupport::FixtureServer server;
    ctx.settings.NovelConnTimeOut = "5";
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    // The head ends just inside the name element and the tail begins by closing it, so the sample
    // text of each row becomes the rule's name.
    const auto head = [](const QString& declared) {
        return bf::xmlDeclaration(declared) + "<MESSAGE><SiteSign><a>";
    };
    const QString tail = "</a><b>http://www.new.com/</b><c>目次</c><d/><e/><f/></SiteSign></MESSAGE>";
    for (const bf::Row& row : bf::rows()) {
        for (bool online : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (online ? " online" : " imported"));
            frmSiteSign w(ctx, nam, QString());
            sink.messages.clear();
            // Built anew for each route from the same row, so the update and the import are given
            // the same bytes.
            const QByteArray bytes = bf::bytesOf(row, head, tail);
            if (online) {
                server.addBytes("/book/down/sitesign.xml", bytes, bf::contentType(row, "text/xml"));
                w.cmdRefresh->click();
                ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
            } else {
                home.write("import.xml", bytes);
                w.chooseImportFile = [&](const QString&) { return home.file("import.xml"); };
                w.cmdGet_Click();
            }
            // A broken character sits in the name only, yet the whole file is refused: the row
            // count stays at 6 and no partly read rule is added.
            if (bf::isBroken(row)) {
                EXPECT_EQ(sink.messages, QStringList{online ? "更新失败：文件为空或文件格式不对" : "文件为空或文件格式不对"});
                EXPECT_EQ(w.ListView1->topLevelItemCount(), 6);
                continue;
            }
            EXPECT_EQ(sink.messages, online ? QStringList{"在线信息下载完毕"} : QStringList());
            ASSERT_EQ(w.ListView1->topLevelItemCount(), 7);
            EXPECT_EQ(w.ListView1->topLevelItem(6)->text(1), bf::kSample);
            // The field after the sample must be right as well, which shows that decoding did not
            // lose its place in the bytes that follow the name.
            EXPECT_EQ(w.ListView1->topLevelItem(6)->text(3), "目次");
        }
    }
}

// A rule file that is no text (a picture, compressed or random bytes, NULs) is refused by 在线更新 and 导入 with
// "网页内容不是文本" ("文件内容不是文本" for the file imported), never as a finished download, and nothing is merged;
// one in UTF-16 without a mark is read.
TEST_F(RuleWindowsTest, ARuleFileThatIsNoTextIsRefusedWithItsReason)
{
    namespace nt = testsupport::nottext;
    testsupport::FixtureServer server;
    ctx.settings.NovelConnTimeOut = "5";
    home.write("book.ini", ("[Main]\r\nSiteSignUpdateUrl=" + server.root() + "\r\n").toUtf8());
    const QString rules = "<MESSAGE><SiteSign><a>甲站规则</a><b>http://www.new.com/</b><c/><d/><e/><f/></SiteSign></MESSAGE>";
    // The second document declares UTF-16, for the rows that carry the rules in that encoding; the
    // first has no declaration at all.
    for (const nt::Answer& row : nt::answers(rules, "<?xml version=\"1.0\" encoding=\"utf-16\"?>" + rules)) {
        for (bool online : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (online ? " online" : " imported"));
            frmSiteSign w(ctx, nam, QString());
            sink.messages.clear();
            if (online) {
                // The content type is the row's own, so it may claim something other than the
                // bytes turn out to be.
                server.addBytes("/book/down/sitesign.xml", row.bytes, row.contentType);
                w.cmdRefresh->click();
                ASSERT_TRUE(testsupport::waitFor([&] { return w.cmdRefresh->isEnabled(); }, 30000));
            } else {
                home.write("import.xml", row.bytes);
                w.chooseImportFile = [&](const QString&) { return home.file("import.xml"); };
                w.cmdGet->click();
            }
            // Rows that are text after all must be merged as usual, so the check for other content
            // may not refuse too much.
            if (row.kind == nt::Kind::Text) {
                EXPECT_EQ(sink.messages, online ? QStringList{"在线信息下载完毕"} : QStringList());
                ASSERT_EQ(w.ListView1->topLevelItemCount(), 7);
                EXPECT_EQ(w.ListView1->topLevelItem(6)->text(1), "甲站规则");
                continue;
            }
            // Both routes give a reason but word it differently: the update speaks of the page's
            // content after its usual failure words, the import of the file's content after the
            // file-format message.
            EXPECT_EQ(sink.messages,
                      QStringList{online ? "更新失败：" + nt::kReason : "文件为空或文件格式不对：" + nt::kFileReason});
            EXPECT_EQ(w.ListView1->topLevelItemCount(), 6);
        }
    }
}
