// Contents pages written the way today's sites write them, updated through the window from a loopback site: the
// chapter list afterwards shows every chapter once, under its volume, with its title as the page shows it.
#include "libraryfixture.h"

#include "app/assembly.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/storage/dbaccess.h"
#include "core/text/charset.h"
#include "mainwindow/ui/frmbook.h"
#include "support/fixtureserver.h"
#include "support/oddanswers.h"
#include "support/runend.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTreeView>

namespace cmd = core::cmd;

using mainwindow::frmBook;
using testsupport::LibraryFixture;

namespace {

QByteArray gbk(const QString& text)
{
    return core::charset::toGbk(text, core::charset::Unencodable::Fail);
}

} // namespace

class SiteLinks : public LibraryFixture
{
protected:
    void addNovel(const QString& id, const QString& name, const QString& listPath, const QString& volumeStart = {},
                  const QString& volumeEnd = {})
    {
        ASSERT_TRUE(core::ExecuteSQL(ctx->DBConnection,
                                     "insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, "
                                     "ContentStart, ContentEnd, VolumeStart, VolumeEnd, bIsEnd, Displayorder) values "
                                     "(?, ?, ?, '<!--LIST START-->', '<!--LIST END-->', '<div id=content>', '</div>', "
                                     "?, ?, '0', 1)",
                                     {id, name, server.url(listPath), volumeStart, volumeEnd}));
        ctx->settings.NovelConnTimeOut = "5";
        ctx->settings.DelayTime = "0";
        ctx->settings.bIsNovelPicDown = "0";
    }
    // A chapter page in GBK that names its charset only in its meta tag.
    void addChapter(const QString& path, int number)
    {
        server.addBytes(path,
                        gbk(QStringLiteral("<html><head><meta http-equiv=Content-Type content=\"text/html; "
                                           "charset=gbk\"></head><body><div id=content>第%1章的正文：秦羽望着远方。"
                                           "</div></body></html>")
                                .arg(number)),
                        "text/html");
    }

    void start(frmBook& form)
    {
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.book().bIsLoading; }, 30000));
    }
    void select(frmBook& form, const QString& novelId, int rows)
    {
        form.tvwBar->setCurrentIndex(form.book().tree().indexOf(form.book().tree().indexOfKey("栏目" + novelId)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.book().list().count() == rows; }, 30000))
            << novelId.toStdString();
    }
    // The chapter list as it stands in the window: one "title|volume" per row, in the list's order.
    static QStringList shownRows(frmBook& form)
    {
        const QAbstractItemModel* m = form.ListView1->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 1).data().toString() + QLatin1Char('|') + m->index(r, 4).data().toString();
        return rows;
    }
    int storedRows(const QString& novelId, const QString& condition = QStringLiteral("1=1"))
    {
        core::Recordset rs;
        rs.open(ctx->DBConnection,
                "select count(*) from book_novelcontent where NovelID='" + novelId + "' and " + condition);
        return rs.field(0).toInt();
    }

    testsupport::FixtureServer server;
};

TEST_F(SiteLinks, EveryLinkFormReachesItsChapterAndANewestBlockStoresNothingTwice)
{
    // A GBK page that declares utf-8, with CR LF line ends and no charset in the header; its "newest chapters" block
    // links absolutely, the full list in every relative form, one chapter on another host name of the same site.
    const QString port = QString::number(server.port());
    const QString page =
        QStringLiteral("<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                       "<title>星辰变</title></head><body>\r\n<!--LIST START-->\r\n<dl><dt>最新章节</dt>\r\n"
                       "<dd><a href=\"http://127.0.0.1:%1/b1/7.htm\">第7章 坏GBK</a></dd>\r\n"
                       "<dd><a href=\"http://127.0.0.1:%1/b1/6.htm\">第6章 夜归</a></dd>\r\n"
                       "<dt>正文</dt>\r\n"
                       "<dd><a href=\"1.htm\">第1章 出门</a></dd>\r\n"
                       "<dd><a href=\"./2.htm\">第2章&nbsp;&nbsp;拜师</a></dd>\r\n"
                       "<dd><a href=\"/b1/3.htm\">第3章 入山</a></dd>\r\n"
                       "<dd><a href=\"//localhost:%1/b1/4.htm\">第4章 练剑</a></dd>\r\n"
                       "<dd><a href=\"sub/../5.htm?from=list\">第5章 下山&hellip;</a></dd>\r\n"
                       "<dd><a href=\"6.htm\">第6章 夜归</a></dd>\r\n"
                       "<dd><a href=\"7.htm\">第7章 坏GBK</a></dd>\r\n"
                       "<dd><a href=\"file:///etc/passwd\">第8章 秘密</a></dd>\r\n"
                       "</dl>\r\n<!--LIST END-->\r\n</body></html>\r\n")
            .arg(port);
    server.addBytes("/b1/index.htm", gbk(page), "text/html");
    for (int i = 1; i <= 7; ++i)
        addChapter(QStringLiteral("/b1/%1.htm").arg(i), i);
    addNovel("000001", QStringLiteral("星辰变"), "/b1/index.htm");

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    select(form, "000001", 7);
    // The newest block's chapters stand once, where the full list has them.
    EXPECT_EQ(shownRows(form), QStringList({"第1章 出门|", "第2章 拜师|", "第3章 入山|", "第4章 练剑|", "第5章 下山…|",
                                            "第6章 夜归|", "第7章 坏GBK|"}));
    // Every chapter came, the one on the other host name included; nothing was asked outside the site.
    EXPECT_EQ(storedRows("000001", "WordNums>0"), 7);
    EXPECT_EQ(server.hits("/b1/4.htm"), 1);
    EXPECT_EQ(server.hits("/b1/6.htm"), 1);
    for (const auto& r : server.requests())
        EXPECT_FALSE(r.target.contains("passwd")) << r.target.constData();

    // Synchronising with the same page adds and deletes nothing.
    sink.messages.clear();
    ASSERT_TRUE(form.command(cmd::mnuEqual) && form.command(cmd::mnuEqual)->isEnabled());
    form.command(cmd::mnuEqual)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink.messages.contains(QStringLiteral("同步书目完成")); }, 30000))
        << sink.messages.join(u'\n').toStdString();
    EXPECT_EQ(storedRows("000001"), 7);
    EXPECT_EQ(shownRows(form).size(), 7);
}

TEST_F(SiteLinks, ACharsetNameInATitleStaysTheTitles)
{
    // The header and the page name the charset "GBK"; only the declaration comes to name the charset pages are
    // written in.
    server.addBytes("/b2/index.htm",
                    gbk(QStringLiteral("<meta charset=GBK><!--LIST START--><a href=1.htm>第1章 坏GBK</a>"
                                       "<!--LIST END-->")),
                    "text/html; charset=GBK");
    addChapter("/b2/1.htm", 1);
    addNovel("000005", QStringLiteral("坏书"), "/b2/index.htm");

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    select(form, "000005", 1);
    EXPECT_EQ(shownRows(form), QStringList({"第1章 坏GBK|"}));
}

TEST_F(SiteLinks, VolumeHeadingsWithMarkupNameTheirOwnChapters)
{
    // A large site's layout: each heading holds a reading link with an icon, the name, references and blanks; the
    // chapters link scheme-relatively without an extension.
    const QString host = QStringLiteral("//127.0.0.1:%1").arg(server.port());
    QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><!--LIST START-->"
                                  "<div class=\"volume-wrap\">");
    const struct
    {
        const char16_t* heading;
        QList<int> chapters;
    } volumes[] = {{u"作品相关<i>&#183;</i>共1章", {1}}, {u"正文卷<i>&#183;</i>共2章", {2, 3}}};
    int vol = 0;
    for (const auto& v : volumes) {
        page += QStringLiteral("<div class=\"volume\"><h3>\r\n      <a class=\"subscri\" href=\"%1/hankread/%2\">"
                               "<em class=\"btn\"><b class=\"iconfont\">&#xe636;</b>分卷阅读</em></a>\r\n\r\n      %3"
                               "<span class=free>&nbsp;免费</span></h3><ul class=\"cf\">")
                    .arg(host)
                    .arg(++vol)
                    .arg(QString::fromUtf16(v.heading));
        for (int c : v.chapters) {
            page += QStringLiteral("<li><a href=\"%1/chapter/c%2\" title=\"章节字数：3612\">第%2章 天黑</a></li>")
                        .arg(host)
                        .arg(c);
            addChapter(QStringLiteral("/chapter/c%1").arg(c), c);
        }
        page += QStringLiteral("</ul></div>");
    }
    page += QStringLiteral("</div><!--LIST END--></body></html>");
    server.addBytes("/info/1009704712", page.toUtf8(), "text/html");
    addNovel("000002", QStringLiteral("牧神记"), "/info/1009704712", "<h3>", "</h3>");

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    form.command(cmd::Toolbar1::AllReNew)->trigger();
    ASSERT_TRUE(testsupport::waitForRuns());

    select(form, "000002", 3);
    EXPECT_EQ(shownRows(form), QStringList({"第1章 天黑|作品相关·共1章 免费", "第2章 天黑|正文卷·共2章 免费",
                                            "第3章 天黑|正文卷·共2章 免费"}));
    EXPECT_EQ(storedRows("000002", "WordNums>0"), 3);
}

TEST_F(SiteLinks, AContentsPageThatCannotBeReadSaysWhyAndStoresNothing)
{
    // Bytes no charset reads, and a page over the size cap.
    QByteArray noise("<html><head><meta charset=utf-8></head><body><!--LIST START-->");
    for (int i = 0; i < 400; ++i)
        noise += QByteArray("\xFF\x80\xFE <a href=1.htm>\xC3\x28\xFF</a>\r\n");
    server.addBytes("/bad/index.htm", noise + "<!--LIST END--></body></html>", "text/html");
    addNovel("000003", QStringLiteral("乱码"), "/bad/index.htm");
    testsupport::FixtureResponse huge;
    huge.body = QByteArray(65 * 1024 * 1024, 'x');
    server.add("/huge/index.htm", huge);
    addNovel("000004", QStringLiteral("巨页"), "/huge/index.htm");

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    const struct
    {
        const char* id;
        const char16_t* says;
    } cases[] = {{"000003", u"网页的字符编码无法识别"}, {"000004", u"网页内容超过 64 MB"}};
    for (const auto& c : cases) {
        select(form, QString::fromLatin1(c.id), 0);
        ASSERT_TRUE(form.command(cmd::mnuReNew) && form.command(cmd::mnuReNew)->isEnabled());
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());
        EXPECT_TRUE(form.panels[0]->text().contains(QString::fromUtf16(c.says)))
            << form.panels[0]->text().toStdString();
        EXPECT_TRUE(form.panels[0]->text().contains(QStringLiteral("失败"))) << c.id;
        EXPECT_EQ(storedRows(QString::fromLatin1(c.id)), 0) << c.id;
    }
}

// 更新小说 from the window, with one slot and with four, over a site that answers every odd way (each behind a 302
// too, a challenge, a redirect to no web address): the same chapters stored, each address asked as often as the
// table says, and the same count of failures on the status bar.
TEST_F(SiteLinks, OddAnswersStoreTheSameThroughTheWindowWithOneSlotAndFour)
{
    const QList<testsupport::OddAnswer> odd =
        testsupport::oddAnswers("<html><body><div id=content>第一章的正文：秦羽望着远方。</div></body></html>");
    qsizetype failing = 0;
    for (const testsupport::OddAnswer& o : odd)
        failing += !o.reason.isEmpty();
    const auto folderOf = [](const char* lanes) { return "/odd" + QString::fromLatin1(lanes); };
    const auto idOf = [](const char* lanes) { return "00007" + QString::fromLatin1(lanes); };
    for (const char* lanes : {"1", "4"}) {
        QString contents = "<html><body><!--LIST START-->";
        for (qsizetype i = 0; i < odd.size(); ++i) {
            testsupport::serveOdd(server, folderOf(lanes) + "/c" + QString::number(i) + ".htm", odd[i]);
            contents += "<a href=c" + QString::number(i) + ".htm>第" + QString::number(i + 1) + "章</a><br>";
        }
        server.addBytes(folderOf(lanes) + "/index.htm", (contents + "<!--LIST END--></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
        addNovel(idOf(lanes), QStringLiteral("怪站") + QString::fromLatin1(lanes), folderOf(lanes) + "/index.htm");
    }
    ctx->settings.NovelConnTimeOut = "60"; // a time-out would stall the test, not pass it

    frmBook form(*ctx, *registry, app::Assembly::assemble);
    start(form);
    QStringList stored[2];
    for (const char* lanes : {"1", "4"}) {
        SCOPED_TRACE(lanes);
        ctx->settings.MultGetNums = QString::fromLatin1(lanes);
        select(form, idOf(lanes), 0);
        ASSERT_TRUE(form.command(cmd::mnuReNew) && form.command(cmd::mnuReNew)->isEnabled());
        form.command(cmd::mnuReNew)->trigger();
        ASSERT_TRUE(testsupport::waitForRuns());

        for (qsizetype i = 0; i < odd.size(); ++i) {
            SCOPED_TRACE(odd[i].name);
            EXPECT_EQ(server.hits(folderOf(lanes) + "/c" + QString::number(i) + ".htm"), odd[i].asked);
            const bool kept = storedRows(idOf(lanes), "WordNums>0 and Title='第" + QString::number(i + 1) + "章'") == 1;
            EXPECT_EQ(kept, odd[i].reason.isEmpty());
            if (kept)
                stored[lanes[0] == '4'] << QString::fromStdString(odd[i].name);
        }
        EXPECT_TRUE(form.panels[0]->text().contains(QString::number(failing) + QStringLiteral("个章节下载失败")))
            << form.panels[0]->text().toStdString();
    }
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_FALSE(stored[0].isEmpty());
}
