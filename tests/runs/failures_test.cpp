// What an update tells about what failed, on both download paths: local contents files, late chapters taking their
// place, each failed chapter's own reason (progress page, status, the failed-chapter log), markers that match
// nothing, and links left out after failing at too many updates in a row.
#include "runsfixture.h"

#include "core/net/fetchfailure.h"
#include "core/net/httpanswer.h"
#include "core/net/leanhttpclient.h"
#include "download/downloadlogpages.h"
#include "support/oddanswers.h"
#include "support/relayproxy.h"
#include "update/failurereport.h"

#include <QMetaEnum>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslError>
#include <QTcpServer>

using namespace runstest;

namespace {

class FailuresTest : public RunsTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        RunsTest::SetUp();
        ctx->settings.MultGetNums = QString::number(GetParam());
        ctx->settings.NovelConnTimeOut = QStringLiteral("2");
    }

    // The novel's chapter titles in display order.
    QStringList titlesInOrder(const QString& novel)
    {
        QStringList out;
        core::Recordset rs;
        rs.open(ctx->DBConnection, "select Title from book_novelcontent where NovelID=? order by displayorder, id",
                {novel});
        for (; !rs.atEnd(); rs.MoveNext())
            out << rs.field(0).toString();
        return out;
    }

    QString failedLog()
    {
        service->logPages().mnuDownError();
        return core::charset::fromGbk(data.read("recentdown.htm"));
    }

    void everyOddAnswerIsReadAlike(bool proxied);
};

QString chapterTitles(int from, int to)
{
    QStringList t;
    for (int i = from; i <= to; ++i)
        t << "第" + QString::number(i) + "章";
    return t.join(',');
}

// A novel kept on disk: its contents file and the chapters it links are read from the folder, with one slot or
// several, and so is a chapter added by hand in that folder; one outside it fails and says why.
TEST_P(FailuresTest, ALocalContentsFileIsReadFromDiskOnEveryPath)
{
    const QString folder = data.file("local");
    QDir().mkpath(folder);
    QString contents = "<html><head><meta charset=gbk><title>目录</title></head><body><!--LIST START-->";
    for (int i = 1; i <= 4; ++i) {
        contents += "<a href=\"c" + QString::number(i) + ".htm\">第" + QString::number(i) + "章</a><br>";
        QFile page(folder + "/c" + QString::number(i) + ".htm");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(core::charset::toGbk("<html><head><meta charset=gbk></head><body><div id=content>第" +
                                        QString::number(i) + "章的正文，本地文件。</div></body></html>"));
    }
    contents += "<!--LIST END--></body></html>";
    QFile list(folder + "/index.htm");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(core::charset::toGbk(contents));
    list.close();
    addNovel("000041", folder + "/index.htm");
    update("000041");

    EXPECT_EQ(count("NovelID='000041' and WordNums>0"), 4);
    EXPECT_EQ(count("NovelID='000041'"), 4);
    EXPECT_TRUE(data.read("chm/000041/" + QString::number(idOf("000041", "第3章")) + ".htm").contains(
        core::charset::toGbk("第3章的正文")));

    // Chapters added by hand: one beside the contents file, one elsewhere on the machine.
    QFile extra(folder + "/extra.htm");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("<html><body><div id=content>Extra text by hand.</div></body></html>");
    extra.close();
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder) values('000041','补充',?,5)",
         {folder + "/extra.htm"});
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder) values('000041','外部',?,6)",
         {data.file("elsewhere.htm")});
    if (GetParam() == 1) {
        // One slot queues no waiting chapter: the empty-chapter re-download fills them.
        selectNovel("000041");
        service->reDownloader().mnuReNewEmpty_Click();
        EXPECT_EQ(count("NovelID='000041' and Title='补充' and WordNums>0"), 1);
    } else {
        update("000041");
        EXPECT_EQ(count("NovelID='000041' and Title='补充' and WordNums>0"), 1);
        EXPECT_TRUE(state.DownListHtml.contains("文件没有找到"));
        EXPECT_TRUE(view.statuses.last().contains("1个章节下载失败：文件没有找到")) << view.statuses.last().toStdString();
    }
    for (const QString& s : view.statuses)
        EXPECT_FALSE(s.contains("网络")) << s.toStdString();
}

// A chapter that failed and answers at a later update, and one deleted and fetched again, take their places among
// the stored chapters; chapters new at the end of the list still follow the last one, and the contents page opens
// each volume once.
TEST_P(FailuresTest, AChapterThatArrivesLateTakesItsPlaceInTheContentsOrder)
{
    QList<SiteChapter> site = chaptersOf("/late", 1, 6, 3);
    serve("/late", site);
    server.addStatus("/late/c2.htm", 404);
    addNovel("000042", url("/late/list.htm"));
    update("000042");
    ASSERT_EQ(count("NovelID='000042' and WordNums>0"), 5);

    // Chapter 5 deleted (its row and page), chapter 2 answers now, and two chapters are new.
    exec("delete from book_novelcontent where NovelID='000042' and Title='第5章'");
    server.addBytes("/late/c2.htm", chapterPage("第2章"), "text/html; charset=utf-8");
    site += chaptersOf("/late", 7, 8, 3);
    serve("/late", site);
    update("000042");

    EXPECT_EQ(titlesInOrder("000042").join(','), chapterTitles(1, 8));
    QStringList listed; // the chapter list of the selected novel, as the run left it
    for (int r = 0; r < list.rowCount(); ++r)
        listed << list.rowTitle(r);
    EXPECT_EQ(listed.join(','), chapterTitles(1, 8));
    EXPECT_EQ(count("NovelID='000042' and WordNums>0"), 8);
    const QString listPage = core::charset::fromGbk(data.read("chm/000042/List.htm"));
    EXPECT_EQ(listPage.count("第1卷"), 1);
    EXPECT_EQ(listPage.count("第2卷"), 1);
    EXPECT_LT(listPage.indexOf("第2章"), listPage.indexOf("第3章"));
}

// Each failed chapter keeps its own reason: on its progress cell, in the novel's list of failures, on the status
// bar and in the failed-chapter log (never "无内容"); only a failure where no connection was made names the network.
TEST_P(FailuresTest, EachFailedChapterKeepsItsOwnReason)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/c.htm").arg(closed.serverPort());
    closed.close();

    testsupport::FixtureResponse garbage;
    garbage.raw = "HELLO THERE\r\n\r\n";
    garbage.closeConnection = true;
    testsupport::FixtureResponse badGzip;
    badGzip.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\n"
                  "not gzipped!";
    testsupport::FixtureResponse huge;
    huge.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 99999999999\r\n\r\n";
    huge.closeConnection = true;
    testsupport::FixtureResponse mute;
    mute.neverAnswer = true;
    server.addBytes("/r/c10.htm", garbledPage(), "text/html"); // garbled text is no chapter
    testsupport::FixtureServer stranger(testsupport::FixtureServer::Scheme::HttpsUntrusted);
    stranger.addBytes("/r/c9.htm", chapterPage("第9章"), "text/html; charset=utf-8");
    server.addStatus("/r/c2.htm", 404);
    server.addStatus("/r/c3.htm", 503);
    server.add("/r/c4.htm", garbage);
    server.add("/r/c5.htm", badGzip);
    server.add("/r/c6.htm", huge);
    server.add("/r/c7.htm", mute);
    server.addBytes("/r/c1.htm", chapterPage("第1章"), "text/html; charset=utf-8");
    const struct
    {
        QString title;
        QString address;
        QString reason;
    } cases[] = {
        {"第1章", url("/r/c1.htm"), QString()},
        {"第2章", url("/r/c2.htm"), "网页不存在（HTTP 404）"},
        {"第3章", url("/r/c3.htm"), "网站出错（HTTP 503）"},
        {"第4章", url("/r/c4.htm"), "网站的回答格式错误（回答的开头不是状态行）"},
        {"第5章", url("/r/c5.htm"), "网页内容无法解码"},
        {"第6章", url("/r/c6.htm"), "网页内容超过 64 MB，已停止下载"},
        {"第7章", url("/r/c7.htm"), "网站没有响应（超时），请查看网络连接"},
        {"第8章", refused, "网站拒绝连接，请查看网络连接"},
        // Qt's own words for what is wrong with the certificate follow.
        {"第9章", stranger.url("/r/c9.htm"), "网站的安全证书不受信任（"},
        {"第10章", url("/r/c10.htm"), "网页的字符编码无法识别"},
    };
    QString contents = "<html><body><!--LIST START-->";
    for (const auto& c : cases)
        contents += "<a href=\"" + c.address + "\">" + c.title + "</a><br>";
    contents += "<!--LIST END--></body></html>";
    server.addBytes("/r/list.htm", contents.toUtf8(), "text/html; charset=utf-8");
    addNovel("000043", url("/r/list.htm"));
    update("000043");

    const QString& page = state.DownListHtml;
    const QString finalStatus = view.statuses.last();
    const QString log = failedLog();
    EXPECT_FALSE(log.contains("无内容"));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.title.toStdString());
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(log.contains(c.title));
            continue;
        }
        // The cell of the chapter, the list at the top of the page, and the log: each with this chapter's reason.
        const QString cell = "id=downloadview" + QString::number(i) + ">" + update::ProgressPage::failedText() +
                             "<br>" + c.reason.toHtmlEscaped();
        EXPECT_TRUE(page.contains(cell)) << page.mid(page.indexOf("failedchapters"), 900).toStdString();
        EXPECT_TRUE(page.contains("<tr><td>" + c.title + "</td><td>" + c.reason.toHtmlEscaped()));
        EXPECT_TRUE(log.contains(c.title) && log.contains(c.reason.toHtmlEscaped()));
    }
    EXPECT_LT(page.indexOf(update::FailureReport::chaptersHeading()), page.indexOf("id=downloadview0"));
    EXPECT_EQ(stranger.hits("/r/c9.htm"), 0);
    EXPECT_EQ(count("NovelID='000043' and Title='第10章' and WordNums>0"), 0);
    const QString end = GetParam() == 1 ? "《测试小说》更新完毕，9个章节下载失败：" : "更新完成，9个章节下载失败：";
    EXPECT_TRUE(finalStatus.startsWith(end)) << finalStatus.toStdString();
}

// Every odd answer, and its second asking behind a redirect, is read alike with one slot or several, over http and
// https, straight or through the desktop's proxy, on every fetch of an update: a contents page behind interim
// answers arrives whole; a chapter whose answer is malformed, cut short, empty, a challenge or a redirect to no web
// address fails with its reason, never stored as a page of wrong bytes, and its address is asked no more than the
// table says; a redirect loop says so at its eleventh hop. Pictures answered so are not kept as files: the page keeps
// their web addresses (never a local file that is not there), the run names each with its reason, and 缺图章节 finds
// the chapter. The sites are named, as a proxy is never asked for a loopback address.
TEST_P(FailuresTest, EveryOddAnswerIsReadAlikeWithOneSlotOrSeveral)
{
    everyOddAnswerIsReadAlike(false);
}

TEST_P(FailuresTest, EveryOddAnswerIsReadAlikeThroughAProxy)
{
    everyOddAnswerIsReadAlike(true);
}

void FailuresTest::everyOddAnswerIsReadAlike(bool proxied)
{
    ctx->settings.NovelConnTimeOut = QStringLiteral("60"); // a time-out would stall the test, not pass it
    testsupport::ProxyEnvironment env;
    env.clear();
    testsupport::RelayProxy relay;
    if (proxied)
        env.set("http_proxy", relay.address().toLatin1());
    update::LeanHttpClient::of(nam).setHostAddresses({{testsupport::kSiteName, QStringLiteral("127.0.0.1")}});
    testsupport::FixtureServer tls(testsupport::FixtureServer::Scheme::Https);
    const QByteArray gif =
        QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                          "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;");
    const QList<testsupport::OddAnswer> odd = testsupport::oddAnswers(
        ("<html><body><div id=content>正文甲乙丙。<img src=\"/o/pic.gif\"></div></body></html>"));
    const QList<testsupport::OddAnswer> pictures = testsupport::oddAnswers(gif, "image/gif");
    struct Row
    {
        testsupport::FixtureServer* site;
        QString path;
        const testsupport::OddAnswer* odd;
    };
    QList<Row> chapters, pics;
    QString contents = "<html><body><!--LIST START-->";
    QString pictureChapter = "<html><body><div id=content>图文并茂。";
    for (testsupport::FixtureServer* site : {&server, &tls}) {
        site->add("/o/pic.gif", testsupport::afterInterimAnswers(gif, "image/gif"));
        for (qsizetype i = 0; i < odd.size(); ++i) {
            chapters.append({site, "/o/c" + QString::number(i + 1) + ".htm", &odd[i]});
            testsupport::serveOdd(*site, chapters.last().path, odd[i]);
            contents += "<a href=\"" + testsupport::named(site->url(chapters.last().path)) + "\">第" +
                        QString::number(chapters.size()) + "章</a><br>";
            pics.append({site, "/p/p" + QString::number(i + 1) + ".gif", &pictures[i]});
            testsupport::serveOdd(*site, pics.last().path, pictures[i]);
            pictureChapter += "<img src=\"" + testsupport::named(site->url(pics.last().path)) + "\">";
        }
    }
    server.addBytes("/o/pictures.htm", (pictureChapter + "</div></body></html>").toUtf8(), "text/html; charset=utf-8");
    contents += "<a href=\"/o/pictures.htm\">图片章</a><br><!--LIST END--></body></html>";
    // The contents page itself comes after interim answers too.
    server.add("/o/list.htm", testsupport::afterInterimAnswers(contents.toUtf8(), "text/html; charset=utf-8"));
    addNovel("000046", testsupport::named(url("/o/list.htm")));
    update("000046");
    if (proxied) {
        QStringList asked;
        for (const testsupport::FixtureRequest& r : relay.requests())
            asked << QString::fromLatin1(r.method + ' ' + r.target);
        // The contents page with its cache-busting query, and a tunnel to the https site.
        const QString list = "GET " + testsupport::named(url("/o/list.htm")) + "?";
        EXPECT_TRUE(std::any_of(asked.cbegin(), asked.cend(), [&](const QString& a) { return a.startsWith(list); }))
            << asked.join('\n').toStdString();
        EXPECT_TRUE(asked.contains("CONNECT " + testsupport::kSiteName + ":" + QString::number(tls.port())));
    } else {
        EXPECT_TRUE(relay.requests().isEmpty());
    }

    const QString& page = state.DownListHtml;
    int stored = 0;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const Row& row = chapters[i];
        SCOPED_TRACE(row.site->root().toStdString() + " " + row.odd->name);
        const QString title = "第" + QString::number(i + 1) + "章";
        EXPECT_EQ(row.site->hits(row.path), row.odd->asked);
        const QByteArray file = data.read("chm/000046/" + QString::number(idOf("000046", title)) + ".htm");
        if (row.odd->reason.isEmpty()) {
            ++stored;
            EXPECT_TRUE(core::charset::fromGbk(file).contains("正文甲乙丙")) << file.toStdString();
            continue;
        }
        EXPECT_TRUE(file.isEmpty()) << file.left(200).toStdString();
        EXPECT_EQ(count("NovelID='000046' and Title=? and WordNums>0", {title}), 0);
        const bool viaHttpProxy = proxied && row.site != &tls;
        EXPECT_TRUE(page.contains("<tr><td>" + title + "</td><td>" +
                                  testsupport::reasonFor(*row.odd, "网页", viaHttpProxy).toHtmlEscaped() + "</td>"))
            << page.mid(page.indexOf("failedchapters"), 1500).toStdString();
    }
    // Only the pages behind interim answers are stored, and the picture chapter.
    EXPECT_EQ(count("NovelID='000046' and WordNums>0"), stored + 1);
    EXPECT_EQ(stored, 4);

    const qint64 id = idOf("000046", "图片章");
    const QString text = core::charset::fromGbk(data.read("chm/000046/" + QString::number(id) + ".htm"));
    int lost = 0;
    for (const Row& row : std::as_const(pics)) {
        SCOPED_TRACE("picture " + row.site->root().toStdString() + " " + row.odd->name);
        EXPECT_EQ(row.site->hits(row.path), row.odd->asked);
        const QString address = testsupport::named(row.site->url(row.path));
        if (row.odd->reason.isEmpty()) {
            EXPECT_FALSE(text.contains(address));
            continue;
        }
        ++lost;
        EXPECT_TRUE(text.contains("src=\"" + address + "\" data-pelvora-lost=\"000046_" + QString::number(id) + "_"))
            << text.toStdString();
        EXPECT_TRUE(page.contains("<tr><td>图片章</td><td>" + address.toHtmlEscaped() + "</td><td>" +
                                  testsupport::reasonFor(*row.odd, "图片", proxied && row.site != &tls).toHtmlEscaped() +
                                  "</td></tr>"))
            << page.mid(page.indexOf("lostpictures"), 1500).toStdString();
    }
    // Every local picture the page names is there; the others are named by the mark beside their web address.
    const QStringList files = QDir(data.file("chm/000046")).entryList({"000046_" + QString::number(id) + "_*"});
    EXPECT_EQ(files.size(), pics.size() - lost);
    for (const QString& name : files)
        EXPECT_TRUE(text.contains("src=\"" + name + "\"")) << name.toStdString();
    EXPECT_EQ(text.count("data-pelvora-lost="), lost);
    EXPECT_TRUE(page.contains(update::ProgressPage::doneCell(
        GetParam() == 1 ? update::ProgressPage::doneText() : update::ProgressPage::queueDoneText(), lost)));
    EXPECT_TRUE(view.statuses.last().contains(QString::number(lost) + "张图片没有下载："))
        << view.statuses.last().toStdString();

    // 缺图章节 finds the chapter whose pictures did not come, and asks for it again.
    const int before = server.hits("/o/pictures.htm");
    selectNovel("000046");
    service->reDownloader().mnuLackPicReNew_Click();
    EXPECT_EQ(server.hits("/o/pictures.htm"), before + 1);
    EXPECT_FALSE(sink.messages.contains("没有缺图章节"));
}

// A 100 Continue that claims a length, before a chapter's or a contents page's answer: what follows its head is the
// page (as curl reads it), and the answer its server wrote behind that, which comes on the same connection in front
// of the next answer, is never taken for another chapter's page nor for the next novel's contents page: 更新所有小说
// over http and https, with one slot and four.
TEST_P(FailuresTest, AnAnswerLeftBehindOnAConnectionIsNeverTakenForTheNextOne)
{
    testsupport::FixtureServer tls(testsupport::FixtureServer::Scheme::Https);
    const QByteArray type = "Content-Type: text/html; charset=utf-8\r\n";
    const auto outOfStep = [&](const QByteArray& page) {
        const QByteArray answer = testsupport::answerOf("HTTP/1.1 200 OK", type, page);
        testsupport::FixtureResponse r;
        r.raw = "HTTP/1.1 100 Continue\r\nContent-Length: " + QByteArray::number(answer.size()) + "\r\n\r\n" + answer;
        r.owed = testsupport::answerOf("HTTP/1.1 200 OK", type,
                                       "<html><body><div id=content>STALE 上一个回答</div></body></html>");
        return r;
    };
    struct Novel
    {
        QString id;
        testsupport::FixtureServer* site;
        QString folder;
    };
    // In the order of the update: the first novel on each site answers out of step, the next one on the same site
    // comes after it.
    const QList<Novel> novels{{"000048", &server, "/s"}, {"000049", &server, "/t"}, {"000050", &tls, "/s"}};
    constexpr int kChapters = 6;
    for (qsizetype n = 0; n < novels.size(); ++n) {
        const Novel& novel = novels[n];
        QString contents = "<html><body><!--LIST START-->";
        for (int i = 1; i <= kChapters; ++i) {
            const QString title = "第" + QString::number(i) + "章";
            const QString path = novel.folder + "/c" + QString::number(i) + ".htm";
            const QByteArray page = chapterPage(title);
            if (i % 2)
                novel.site->add(path, outOfStep(page));
            else
                novel.site->addBytes(path, page, "text/html; charset=utf-8");
            contents += "<a href=\"" + path + "\">" + title + "</a><br>";
        }
        contents += "<!--LIST END--></body></html>";
        if (novel.id == "000049")
            novel.site->addBytes(novel.folder + "/list.htm", contents.toUtf8(), "text/html; charset=utf-8");
        else
            novel.site->add(novel.folder + "/list.htm", outOfStep(contents.toUtf8()));
        addNovel(novel.id, novel.site->url(novel.folder + "/list.htm"), QString(), int(n + 1));
    }
    view.selectedKey = "栏目";
    runner->mnuAllReNew_Click();

    for (const Novel& novel : novels) {
        for (int i = 1; i <= kChapters; ++i) {
            const QString title = "第" + QString::number(i) + "章";
            SCOPED_TRACE(novel.id.toStdString() + " " + title.toStdString());
            const QString text = core::charset::fromGbk(
                data.read("chm/" + novel.id + "/" + QString::number(idOf(novel.id, title)) + ".htm"));
            EXPECT_TRUE(text.contains(title + "的正文")) << text.toStdString();
            EXPECT_FALSE(text.contains("STALE"));
        }
    }
    EXPECT_EQ(count("WordNums>0"), novels.size() * kChapters);
    EXPECT_EQ(view.statuses.last(), "共有" + QString::number(novels.size() * kChapters) + "个新章节")
        << view.statuses.last().toStdString();
}

// A loose end marker (a script tag: scripts go before the cut) lets the footer's links in as chapters, and content
// markers that match nothing keep whole pages: both are said once. A footer link that failed at the set number of
// updates in a row is no longer fetched, and the progress page says so.
TEST_P(FailuresTest, MarkersThatMatchNothingAreToldAndFooterLinksAreLeftOut)
{
    ctx->settings.MaxFailedUpdates = "2";
    QString contents = "<html><body><!--LIST START--><ul>";
    for (int i = 1; i <= 3; ++i)
        contents += "<li><a href=\"/m/c" + QString::number(i) + ".htm\">第" + QString::number(i) + "章</a></li>";
    contents += "</ul><script type=\"text/javascript\">showAd();</script>"
                "<div class=footer><a href=\"/m/about.htm\">读者留言甲</a> <a href=\"/m/contact.htm\">读者留言乙</a>"
                "</div></body></html>";
    server.addBytes("/m/list.htm", contents.toUtf8(), "text/html; charset=utf-8");
    for (int i = 1; i <= 3; ++i)
        server.addBytes("/m/c" + QString::number(i) + ".htm",
                        ("<html><body><p>导航</p><p>第" + QString::number(i) + "章的正文。</p></body></html>").toUtf8(),
                        "text/html; charset=utf-8");
    server.addStatus("/m/about.htm", 404);
    server.addStatus("/m/contact.htm", 404);
    exec("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,ContentStart,ContentEnd,bIsEnd,"
         "Displayorder) values('000044','标志',?,'<!--LIST START-->','<script type=\"text/javascript\">',"
         "'<div id=text>','</div>','0',1)",
         {url("/m/list.htm")});
    QDir().mkpath(data.file("chm/000044"));
    update("000044");

    const QString& page = state.DownListHtml;
    EXPECT_EQ(page.count(update::FailureReport::listEndMissed()), 1);
    EXPECT_EQ(page.count(update::FailureReport::contentMarkersMissed()), 1);
    EXPECT_TRUE(view.statuses.last().contains(update::FailureReport::listEndMissed())) << view.statuses.last().toStdString();
    EXPECT_TRUE(view.statuses.last().contains(update::FailureReport::contentMarkersMissed()));
    EXPECT_EQ(count("NovelID='000044' and WordNums>0"), 3);

    update("000044"); // the second update in a row at which the footer fails
    EXPECT_EQ(server.hits("/m/about.htm"), 2);
    update("000044");
    EXPECT_EQ(server.hits("/m/about.htm"), 2);
    EXPECT_EQ(server.hits("/m/contact.htm"), 2);
    EXPECT_TRUE(state.DownListHtml.contains("2个章节连续2次更新都下载失败，不再下载：")) << state.DownListHtml.toStdString();
    EXPECT_TRUE(state.DownListHtml.contains("读者留言甲"));
}

// 空白章节 where every chapter answers 404 asks each of them, with one slot as with several, and names what failed
// and why in the same words, not the network; the failed-chapter log keeps each reason.
TEST_P(FailuresTest, ReDownloadingBlankChaptersThatAllFailNamesWhatFailed)
{
    addNovel("000045", url("/b/list.htm"));
    for (int i = 1; i <= 3; ++i) {
        exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder) values('000045',?,?,?)",
             {"第" + QString::number(i) + "章", url("/b/c" + QString::number(i) + ".htm"), i});
        server.addStatus("/b/c" + QString::number(i) + ".htm", 404);
    }
    selectNovel("000045");
    service->reDownloader().mnuReNewEmpty_Click();
    const QString finalStatus = view.statuses.last();
    EXPECT_EQ(finalStatus, "更新失败，3个章节下载失败：网页不存在（HTTP 404）");
    EXPECT_TRUE(state.DownListHtml.contains("<tr><td>第3章</td><td>网页不存在（HTTP 404）</td></tr>"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(server.hits("/b/c" + QString::number(i) + ".htm"), 1);
    const QString log = failedLog();
    EXPECT_TRUE(log.contains("第1章") && log.contains("网页不存在（HTTP 404）"));
    EXPECT_FALSE(log.contains("无内容"));
}

// Chapters that failed before and wait for their text are asked again by 更新所有小说 with one slot as with several,
// after the new ones; one that comes now counts as new, one that fails again is named with its reason.
TEST_P(FailuresTest, ChaptersWaitingForTheirTextAreAskedAgainOnEverySlotCount)
{
    serve("/w", chaptersOf("/w", 1, 4));
    server.addStatus("/w/c3.htm", 404);
    addNovel("000047", url("/w/list.htm"));
    exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,bIsRead,WordNums,DownDate,DownTime) "
         "values('000047','第1章',?,1,'0',10,'2024-01-01','10:00:00')",
         {url("/w/c1.htm")});
    data.write("chm/000047/" + QString::number(idOf("000047", "第1章")) + ".htm", "<html>第1章</html>");
    for (int i : {2, 3})
        exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder) values('000047',?,?,?)",
             {"第" + QString::number(i) + "章", url("/w/c" + QString::number(i) + ".htm"), i});
    view.selectedKey = "栏目";
    runner->mnuAllReNew_Click();

    EXPECT_EQ(server.hits("/w/c1.htm"), 0);
    EXPECT_EQ(server.hits("/w/c2.htm"), 1);
    EXPECT_EQ(server.hits("/w/c3.htm"), 1);
    EXPECT_EQ(server.hits("/w/c4.htm"), 1);
    EXPECT_EQ(count("NovelID='000047' and WordNums>0"), 3);
    EXPECT_TRUE(core::charset::fromGbk(data.read("chm/000047/" + QString::number(idOf("000047", "第2章")) + ".htm"))
                    .contains("第2章的正文"));
    EXPECT_EQ(view.statuses.last(), "共有2个新章节；1本小说更新失败，双击此处查看");
    EXPECT_TRUE(state.DownListHtml.contains("<tr><td>测试小说</td><td>第3章</td><td>网页不存在（HTTP 404）</td></tr>"))
        << state.DownListHtml.toStdString();
}

// The new-chapter popup tells of chapters stored for the first time, on both paths; a re-download of stored chapters
// is no news.
TEST_P(FailuresTest, OnlyNewChaptersAreAnnounced)
{
    ctx->settings.bIsNewMessageView = "1";
    int shown = 0;
    service->contentStore().showNewChapterMessage = [&shown] { ++shown; };
    serve("/n", chaptersOf("/n", 1, 3));
    addNovel("000048", url("/n/list.htm"));
    update("000048");
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(ctx->MessageTitle.startsWith("《测试小说》出新章节")) << ctx->MessageTitle.toStdString();

    selectNovel("000048");
    for (auto& row : list.rows)
        row.selected = true;
    service->reDownloader().extContentReNew_Click();
    EXPECT_EQ(view.statuses.last(), "更新完成");
    EXPECT_EQ(server.hits("/n/c2.htm"), 2);
    EXPECT_EQ(shown, 3);
}

// A contents page that fails leaves none of an earlier run's rows on the progress page, nor in the pane: it shows
// the failure, for one novel as for a run over many.
TEST_P(FailuresTest, AFailedContentsPageShowsNoRowsOfAnEarlierRun)
{
    serve("/f", chaptersOf("/f", 1, 2));
    addNovel("000049", url("/f/list.htm"));
    update("000049");
    ASSERT_TRUE(update::ProgressPage::text(state).contains(
        "downloadview1>" +
        (GetParam() == 1 ? update::ProgressPage::doneText() : update::ProgressPage::queueDoneText())));
    ASSERT_TRUE(view.isShowingPage(update::ProgressPage::title()));

    server.addRedirect("/f/list.htm", "?again"); // for ever
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "更新所有小说" : "更新小说");
        if (all) {
            view.selectedKey = "栏目";
            runner->mnuAllReNew_Click();
        } else {
            update("000049");
        }
        for (const QString& shown : {state.DownListHtml, view.shown}) {
            EXPECT_FALSE(shown.contains("downloadview")) << shown.toStdString();
            EXPECT_TRUE(shown.contains("<td>目录页</td><td>目录页重定向次数过多，无法打开</td>"))
                << shown.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, FailuresTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneSlot") : std::string("FourSlots");
                         });

// The reason of a fetch, by kind: only a failure where no answer came asks to check the network.
TEST(FetchFailureTest, KindsAndTheirWords)
{
    using update::FetchFailure;
    auto failed = [](int status, const QString& reply, int networkError = 0) {
        update::FetchResult r;
        r.failed = true;
        r.httpStatus = status;
        r.replyError = reply;
        r.networkError = networkError;
        return r;
    };
    auto movedTo = [&failed](int status, const QString& location) {
        update::FetchResult r = failed(status, QStringLiteral("HTTP %1").arg(status));
        r.location = location;
        return r;
    };
    update::FetchResult timedOut;
    timedOut.timedOut = true;
    update::FetchResult capped;
    capped.failed = true;
    capped.errorText = update::HttpFetcher::sizeCapMessage(update::SizeCap::Page);
    const struct
    {
        update::FetchResult result;
        FetchFailure::Kind kind;
        QString words; // as the contents page
    } cases[] = {
        {failed(404, "Error transferring x - server replied: Not Found"), FetchFailure::Kind::HttpStatus,
         "目录页不存在（HTTP 404）"},
        {failed(404, "Error transferring x - server replied: Not Found", 203), FetchFailure::Kind::HttpStatus,
         "目录页不存在（HTTP 404）"},
        {failed(0, "Connection refused"), FetchFailure::Kind::Unreachable, "网站拒绝连接，请查看网络连接"},
        {failed(0, "Connection refused", 1), FetchFailure::Kind::Unreachable, "网站拒绝连接，请查看网络连接"},
        {failed(0, "not an HTTP answer"), FetchFailure::Kind::Malformed, "网站的回答格式错误（回答的开头不是状态行）"},
        {failed(200, "bad chunk size"), FetchFailure::Kind::Malformed, "网站的回答格式错误（分块长度无效）"},
        {failed(0, "Protocol error", 399), FetchFailure::Kind::Malformed, "网站的回答格式错误（协议错误）"},
        {failed(200, "corrupt compressed body"), FetchFailure::Kind::Undecodable,
         "目录页内容无法解码（压缩的内容已损坏）"},
        {timedOut, FetchFailure::Kind::TimedOut, "网站没有响应（超时），请查看网络连接"},
        {capped, FetchFailure::Kind::TooLarge, "网页内容超过 64 MB，已停止下载"},
        // The status line came, then the connection ended: the site was there, its answer was cut off.
        {failed(200, "Connection closed"), FetchFailure::Kind::CutOff,
         "网站的回答没有传完就断开了"},
        {failed(200, "Connection closed", 2), FetchFailure::Kind::CutOff,
         "网站的回答没有传完就断开了"},
        {failed(0, "Connection closed"), FetchFailure::Kind::Unreachable, "网站断开了连接"},
        {failed(0, "The certificate is self-signed, and untrusted", 6), FetchFailure::Kind::Untrusted,
         "网站的安全证书不受信任"},
        {failed(401, "Error transferring x - server replied: Unauthorized"), FetchFailure::Kind::HttpStatus,
         "目录页需要登录才能访问（HTTP 401）"},
        {failed(304, "HTTP 304 Not Modified"), FetchFailure::Kind::HttpStatus, "目录页内容为空（HTTP 304）"},
        {failed(302, "HTTP 302 Found"), FetchFailure::Kind::HttpStatus, "网站没有给出跳转后的网址（HTTP 302）"},
        {movedTo(301, "ftp://a.example/1/"), FetchFailure::Kind::HttpStatus, "目录页被转到无效的地址（HTTP 301）"},
    };
    for (const auto& c : cases) {
        const FetchFailure f = FetchFailure::of(c.result);
        EXPECT_EQ(f.kind, c.kind) << c.words.toStdString();
        EXPECT_EQ(f.text(QStringLiteral("目录页")), c.words);
    }
    EXPECT_FALSE(FetchFailure::of(update::FetchResult()).failed());
}

// Every reason a fetch can fail with, as the user reads it: in Chinese and naming its cause, no word of English in
// it. The strict reader's are read off answers it refuses; the client's, for every way a socket fails and every way
// a certificate is not trusted. Only "HTTP" before a status, a size's "MB" and the site's own name stay in Latin
// letters.
TEST(FetchFailureTest, EveryReasonIsInChinese)
{
    using update::FetchFailure;
    using update::HttpAnswerReader;
    const auto latinLeft = [](QString said) {
        said.remove(QRegularExpression(QStringLiteral("HTTP \\d{3}|\\d+ MB|a\\.example|proxy\\.example")));
        return said.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
    };
    QStringList reasons;
    // Answers the reader refuses, each as the client hands the refusal on: their reason after "网站的回答格式错误"
    // (or what the kind says for a body cut off or undecodable).
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray gzipTwice = testsupport::FixtureServer::gzipStored(testsupport::FixtureServer::gzipStored("x"));
    const struct
    {
        QByteArray bytes;
        bool closed; // the connection ends after the bytes
        QString reason;
    } refused[] = {
        {"HELLO THERE\r\n\r\n", false, "网站的回答格式错误（回答的开头不是状态行）"},
        {ok + "X: " + QByteArray(HttpAnswerReader::kMaxHead + 10, 'x'), false, "网站的回答格式错误（回答头过长）"},
        {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, "网站的回答格式错误（不支持的传输编码）"},
        {ok + "Content-Length: 1x\r\n\r\n", false, "网站的回答格式错误（内容长度无效）"},
        {ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
         "网站的回答格式错误（给出了互相矛盾的内容长度）"},
        {ok + "Content-Encoding: gzip, gzip\r\nContent-Length: 0\r\n\r\n", false,
         "网站的回答格式错误（内容压缩了不止一层）"},
        {ok + "Content-Encoding: br\r\nContent-Length: 0\r\n\r\n", false, "网站的回答格式错误（不支持的压缩方式）"},
        {ok + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", false, "网页内容无法解码（压缩的内容已损坏）"},
        {ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzipTwice.size()) + "\r\n\r\n" +
             gzipTwice,
         false, "网页内容无法解码（内容压缩了两次，却只声明了一次）"},
        {ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, "网站的回答格式错误（分块长度无效）"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false, "网站的回答格式错误（分块结尾无效）"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray(5000, '0'), false,
         "网站的回答格式错误（分块长度行过长）"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nX: " + QByteArray(HttpAnswerReader::kMaxHead + 10, 'x'),
         false, "网站的回答格式错误（回答尾部过长）"},
        {ok + "Content-Length: 10\r\n\r\nabc", true, "网站的回答没有传完就断开了"},
    };
    for (const auto& r : refused) {
        HttpAnswerReader reader(1024 * 1024);
        reader.feed(r.bytes);
        if (r.closed)
            reader.closed();
        ASSERT_EQ(reader.state(), HttpAnswerReader::State::Failed) << r.reason.toStdString();
        update::FetchResult result;
        result.failed = true;
        result.httpStatus = reader.status();
        // As the client hands it on: the connection's end in the socket's words, else the reader's refusal.
        result.replyError = r.closed ? update::LeanHttpClient::connectionWords(QAbstractSocket::RemoteHostClosedError,
                                                                              "a.example", QString())
                                     : update::LeanHttpClient::malformedText(reader.error());
        EXPECT_EQ(FetchFailure::of(result).text(), r.reason) << reader.error();
        reasons << FetchFailure::of(result).text();
    }
    // Every way a connection fails, straight to the site and through a proxy.
    const QMetaEnum socketErrors = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    for (int i = 0; i < socketErrors.keyCount(); ++i)
        for (const QString& proxy : {QString(), QStringLiteral("proxy.example")}) {
            const auto error = QAbstractSocket::SocketError(socketErrors.value(i));
            update::FetchResult result;
            result.failed = true;
            result.replyError = update::LeanHttpClient::connectionWords(error, "a.example", proxy);
            if (result.replyError.startsWith("Proxy "))
                result.networkError = int(QNetworkReply::ProxyConnectionRefusedError);
            const QString said = FetchFailure::of(result).text();
            EXPECT_FALSE(latinLeft(said)) << socketErrors.key(i) << " → " << said.toStdString();
            reasons << said;
        }
    // Every way a certificate is not trusted.
    const QMetaEnum certificateErrors = QMetaEnum::fromType<QSslError::SslError>();
    for (int i = 0; i < certificateErrors.keyCount(); ++i) {
        update::FetchResult result;
        result.failed = true;
        result.networkError = int(QNetworkReply::SslHandshakeFailedError);
        result.replyError =
            update::LeanHttpClient::certificateWords(QSslError::SslError(certificateErrors.value(i)));
        reasons << FetchFailure::of(result).text();
    }
    // Statuses, refused addresses, redirects, the size cap, a time-out.
    for (const int status : {301, 302, 304, 401, 403, 404, 407, 500, 503}) {
        update::FetchResult result;
        result.failed = true;
        result.httpStatus = status;
        result.replyError = QStringLiteral("HTTP %1 Whatever").arg(status);
        reasons << FetchFailure::of(result).text();
    }
    update::FetchResult loop;
    loop.failed = true;
    loop.networkError = int(QNetworkReply::TooManyRedirectsError);
    loop.replyError = QStringLiteral("Too many redirects");
    update::FetchResult capped;
    capped.failed = true;
    capped.errorText = update::HttpFetcher::sizeCapMessage(update::SizeCap::Page);
    update::FetchResult timedOut;
    timedOut.timedOut = true;
    for (const update::FetchResult& r : {loop, capped, timedOut})
        reasons << FetchFailure::of(r).text();
    // The odd answers every fetch path reads alike.
    for (const testsupport::OddAnswer& odd : testsupport::oddAnswers("<html>x</html>"))
        if (!odd.reason.isEmpty()) // one that reads whole
            reasons << odd.reason;
    for (const QString& said : reasons) {
        EXPECT_FALSE(said.isEmpty());
        EXPECT_FALSE(latinLeft(said)) << said.toStdString();
    }
}

} // namespace

// The end of a novel's status names each reason once with its count, the most frequent first (ties in the order
// they came), three at most and then "等"; a reason alone stands without a count.
TEST(FailureReportTest, TheSummaryNamesEachReasonWithItsCount)
{
    const struct
    {
        QStringList reasons;
        QString said;
    } cases[] = {
        {{}, ""},
        {{"网页不存在（HTTP 404）", "网页不存在（HTTP 404）"}, "2个章节下载失败：网页不存在（HTTP 404）"},
        {{"网页内容为空", "回答格式错误", "回答格式错误", "回答格式错误"},
         "4个章节下载失败：回答格式错误（3个）；网页内容为空（1个）"},
        {{"甲", "乙", "丙", "丁", "丁"}, "5个章节下载失败：丁（2个）；甲（1个）；乙（1个）等"},
    };
    for (const auto& c : cases) {
        update::UpdateState st;
        update::FailureReport::beginNovel(st);
        for (const QString& reason : c.reasons) {
            ++st.FailedContentNums;
            if (st.ContentFailText.isEmpty())
                st.ContentFailText = reason;
            st.ChapterFailures.append({QStringLiteral("第1章"), reason});
        }
        EXPECT_EQ(update::FailureReport::summary(st), c.said) << c.reasons.join('|').toStdString();
    }
}
