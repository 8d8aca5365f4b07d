/*
 * Runs whole updates of a novel against a local HTTP server and a test database, and checks which
 * chapters come out as new, what is written back and what the user is told. A test serves its
 * pages, adds the novel's row and any stored chapters, and calls run(), which returns how the
 * update ended. The outcome is read from the shared state, from the database and from what the
 * view and the dialog recorded. Tests that change hosts or the site arrays call makeUpdater()
 * before going on. A few tests call single steps directly, such as cutting the list.
 */
#include "core/data/sitesignrecord.h"
#include "core/library/novelqueries.h"
#include "core/text/charset.h"
#include "support/markupforms.h"
#include "support/scopedhook.h"
#include "update/contentslist.h"
#include "update/listdigest.h"
#include "update/updatefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace update;
using namespace updatetest;
namespace markupforms = testsupport::markupforms;

namespace {

QByteArray gbk(const QString& text)
{
    return core::charset::toGbk(text);
}

class NovelUpdaterTest : public UpdateTest
{
protected:
    void serveSite() { server.serveFolder(testsupport::fixturePath(QStringLiteral("update/site"))); }
    QString u(const QString& path) const { return server.url(path); }

    // The chapters the fixture contents page yields when nothing is stored.
    QList<NewChapter> siteChapters() const
    {
        // The page gives nine chapters, four in the first volume and five in the second. Their
        // addresses include a folder outside /book/, a query, a trailing semicolon and another
        // host, each of which must come through unharmed.
        const QString v1 = QStringLiteral("第一卷 初入江湖"), v2 = QStringLiteral("第二卷 风云际会");
        return {{u("/book/1.htm"), QStringLiteral("第一章 开始"), v1},
                {u("/book/2.htm"), QStringLiteral("第二章 出发"), v1},
                {u("/other/3.htm"), QStringLiteral("第三章 远行"), v1},
                {u("/book/4.htm"), QStringLiteral("第四章 归来"), v1},
                {u("/book/5.htm?x=1&y=2"), QStringLiteral("第五章 镕鬥"), v2},
                {u("/book/vip/12.html;"), QStringLiteral("第六章 秘"), v2},
                {u("/book/7.htm"), QStringLiteral("第七章 月"), v2},
                {QStringLiteral("http://other.example/abs/9.htm"), QStringLiteral("第九章 外站"), v2},
                {u("/book/10.htm"), QStringLiteral("第十章 终"), v2}};
    }
};

TEST_F(NovelUpdaterTest, ContentsPageWithMarkersGivesExactlyTheNewChapters)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    EXPECT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), siteChapters());
    // Indexes stay stable: dropped links keep their places, and AllLinkUrls is the cleaned list.
    EXPECT_EQ(state.LinkUrls.size(), state.LinkTitles.size());
    EXPECT_EQ(state.AllLinkUrls.size(), state.LinkUrls.size());
    // With nothing stored the list is the bare separator; each stored address would add itself and
    // one more separator.
    EXPECT_EQ(state.StoredAddressList, QStringLiteral("||"));
    EXPECT_FALSE(state.ListHtml.contains(QLatin1String("<script")));
    EXPECT_EQ(state.CurNovel.VolumeStart, QStringLiteral("vcss")); // guessed
    EXPECT_EQ(state.CurNovel.VolumeEnd, QStringLiteral("<"));
    EXPECT_TRUE(view.statuses.contains(QStringLiteral("《测试小说》目录下载完毕，正在取出目录内容...")));
    // The fetch carried the cache-busting parameter.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_TRUE(server.requests().first().target.contains("?tempafd="));
}

TEST_F(NovelUpdaterTest, WithoutMarkersTheWholePageIsReadAndNavigationDropped)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"));
    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    // 首页, 排行榜 and 关于我们 are captions of the stop-list; "测试小说目录" is the novel's own contents link.
    EXPECT_EQ(newChapters(), siteChapters());
}

TEST_F(NovelUpdaterTest, StoredChaptersSkipListAndUserFiltersAreLeftOut)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    // Only the scheme stays in lower case, so chapter 1 is recognised as stored only if the
    // comparison ignores case in the rest of the address.
    storeChapter("000001", u("/book/1.htm").toUpper().replace("HTTP://", "http://"), "第一章", 1);
    storeChapter("000001", u("/book/10"), "不同的地址", 2); // only a part of an address: no match
    // Entries are separated by || and each is an address followed by a caption in brackets. The
    // plain address of chapter 2 matches, the pattern [[/VIP/]] takes chapter 6 under /book/vip/
    // despite the case, and /BOOK/7.htm takes nothing, because a plain entry is compared with its
    // case.
    exec("update book_novel set NeedDelUrl=? where NovelID='000001'",
         {QStringLiteral("||") + u("/book/2.htm") + QStringLiteral("(第二章)||[[/VIP/]](收费章节)||") +
          u("/BOOK/7.htm") + QStringLiteral("(大小写不同)")});
    // The title filter takes chapter 4 and the address pattern takes chapter 9, at /abs/9.htm. The
    // empty pattern [[]] must match nothing: if it matched every title, no chapter would be left.
    ctx->FilterTitles = QStringLiteral("第四章 归来||[[]]||");
    ctx->FilterUrls = QStringLiteral("[[abs/\\d]]");

    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    QStringList titles;
    for (const NewChapter& c : newChapters())
        titles << c.title;
    // Of the nine chapters, 1 is stored and 2, 4, 6 and 9 are filtered, which leaves 3, 5, 7 and
    // 10.
    EXPECT_EQ(titles, QStringList({"第三章 远行", "第五章 镕鬥", "第七章 月", "第十章 终"}));
    EXPECT_EQ(state.StoredAddressList, QStringLiteral("||") + u("/book/1.htm").toUpper().replace("HTTP://", "http://") +
                                           QStringLiteral("||") + u("/book/10") + QStringLiteral("||"));
    // AllLinkUrls was taken before the stored links were dropped.
    EXPECT_TRUE(state.AllLinkUrls.contains(u("/book/1.htm")));
}

TEST_F(NovelUpdaterTest, UnreadableStoredRowsEndTheUpdateWithTheFailureStatus)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    // Renaming the table makes the read of the stored rows fail. That must not pass for an empty
    // list, since every chapter would then look new and be fetched again.
    exec("alter table book_novelcontent rename to broken");
    bool downloaded = false;
    updater->setDownloadPhase([&] { downloaded = true; });
    EXPECT_EQ(run("000001"), UpdateResult::Failed);
    EXPECT_FALSE(downloaded);
    EXPECT_TRUE(view.statuses.last().contains(QStringLiteral("失败")));
    EXPECT_FALSE(sink.messages.isEmpty()); // the database layer told the user
}

TEST_F(NovelUpdaterTest, BaseHrefAndCharsetInTheHeaderOnly)
{
    // All three links resolve against the base address and not against the page's own: 1.htm under
    // /b/c/, ../2.htm one folder up at /b/2.htm, and /3.htm at the root of the mirror.
    const QString page = QStringLiteral(
        "<html><head><base href='http://mirror.example/b/c/' /></head><body>"
        "<a href=\"1.htm\">第一章</a><a href=\"../2.htm\">第二章</a><a href=\"/3.htm\">第三章</a></body></html>");
    server.addBytes("/utf8/list.htm", page.toUtf8(), "text/html; charset=utf-8");
    addNovel("000002", u("/utf8/list.htm"));
    ASSERT_EQ(run("000002"), UpdateResult::Selected);
    EXPECT_EQ(state.CurCharset, QStringLiteral("utf-8"));
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{"http://mirror.example/b/c/1.htm", "第一章", ""},
                                                {"http://mirror.example/b/2.htm", "第二章", ""},
                                                {"http://mirror.example/3.htm", "第三章", ""}}));
}

TEST_F(NovelUpdaterTest, Big5PageIsConvertedToSimplified)
{
    // The third link has 書 in both its address and its title, so a single link shows that only the
    // title is converted.
    const QString page = QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=big5\">"
                                        "<a href=\"1.htm\">第一章 開始</a><a href=\"2.htm\">第二章 書</a>"
                                        "<a href=\"書3.htm\">第三章 書</a>");
    server.addBytes("/big5/list.htm", core::charset::encode(page, "BIG5", core::charset::Unencodable::Fail));
    addNovel("000003", u("/big5/list.htm"));
    ASSERT_EQ(run("000003"), UpdateResult::Selected);
    EXPECT_EQ(state.CurCharset.toLower(), QStringLiteral("big5"));
    ASSERT_EQ(newChapters().size(), 3);
    EXPECT_EQ(newChapters()[0].title, QStringLiteral("第一章 开始"));
    EXPECT_EQ(newChapters()[1].title, QStringLiteral("第二章 书"));
    // An address is no text to convert: it stays the site's.
    EXPECT_TRUE(QUrl::fromPercentEncoding(newChapters()[2].url.toUtf8()).endsWith(QStringLiteral("/big5/書3.htm")))
        << newChapters()[2].url.toStdString();
}

TEST_F(NovelUpdaterTest, LocalContentsPageIsReadFromDisk)
{
    // The contents address is a path on disk, so the links resolve to paths beside that file and
    // no request reaches the server.
    dir.write("saved/book/list.htm", gbk(QStringLiteral("<a href=\"1.htm\">第一章</a><a href=\"2.htm\">第二章</a>")));
    addNovel("000014", dir.file("saved/book/list.htm"));
    ASSERT_EQ(run("000014"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{dir.file("saved/book/1.htm"), "第一章", ""},
                                                {dir.file("saved/book/2.htm"), "第二章", ""}}));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(updater->fetcher().localFolder(), dir.file("saved/book"));

    // A web novel allows no local reads.
    serveSite();
    // The same updater has just served a local novel, so loading a web novel's rule has to clear
    // the folder left behind by it.
    addNovel("000001", u("/book/list.htm"));
    ASSERT_TRUE(updater->LoadNovelRule("000001"));
    EXPECT_TRUE(updater->fetcher().localFolder().isEmpty());
}

TEST_F(NovelUpdaterTest, VolumesByTheNovelsMarkers)
{
    const QString page = QStringLiteral("<div class=juan>[正文 卷一]</div><a href=1.htm>一</a><a href=2.htm>二</a>"
                                        "<div class=juan>卷二</div><a href=3.htm>三</a>");
    server.addBytes("/v/list.htm", gbk(page));
    addNovel("000004", u("/v/list.htm"));
    // Sets the markers on every row, which is enough with one novel here. A chapter takes the last
    // heading before it, and the square brackets around the first heading don't become part of the
    // volume name.
    exec("update book_novel set VolumeStart='<div class=juan>', VolumeEnd='</div>'");
    ASSERT_EQ(run("000004"), UpdateResult::Selected);
    QStringList volumes;
    for (const NewChapter& c : newChapters())
        volumes << c.volume;
    EXPECT_EQ(volumes, QStringList({"正文 卷一", "正文 卷一", "卷二"}));
}

TEST_F(NovelUpdaterTest, PageWithoutLinksEndsWithTheStatus)
{
    // The two pages end in the same result but with different statuses: the first has no anchor at
    // all, the second only one that points into the page itself.
    server.addBytes("/empty/list.htm", gbk(QStringLiteral("<html><body>暂无章节</body></html>")));
    server.addBytes("/anchors/list.htm", gbk(QStringLiteral("<a href=\"#top\">顶部</a>")));
    addNovel("000005", u("/empty/list.htm"));
    addNovel("000006", u("/anchors/list.htm"));
    EXPECT_EQ(run("000005"), UpdateResult::NoChapters);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("该目录页没有章节"));
    // Only in-page anchors: the harvester finds no link.
    EXPECT_EQ(run("000006"), UpdateResult::NoChapters);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("无目录内容"));

    // Anchors the parser reads as a comment's or a textarea's text are none: the list holds no chapter.
    server.addBytes("/hidden/list.htm",
                    gbk(QStringLiteral("<html><body><div id=list><!-- <a href=\"1.htm\">第一章</a> --><textarea>"
                                       "<a href=\"2.htm\">第二章</a></textarea><!--><title><a href=3.htm>第三章</a>"
                                       "</title></div></body></html>")));
    // Of the three anchors above, the first stands in a comment, the second in a textarea and the
    // third in a title. The short comment in front of the title is already complete to an HTML
    // parser, so it is the title that hides the third anchor, not the comment.
    addNovel("000009", u("/hidden/list.htm"), "<div id=list>", "</div>");
    EXPECT_EQ(run("000009"), UpdateResult::NoChapters);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("该目录页没有章节"));
}

// A list in every form sites write markup in, in every encoding a contents page comes in, gives the chapters a
// browser shows, in their order: none lost to a comment that ends early, none taken from a textarea, a title, a
// script or a style.
TEST_F(NovelUpdaterTest, ListsInEveryMarkupFormAndEncodingGiveTheChaptersABrowserShows)
{
    // The markup and the expected links grow side by side, starting with a plain chapter, so the
    // expected order is the order on the page.
    QString list = QStringLiteral("<ul><li><a href=\"0.html\">第零章</a></li>");
    QList<markupforms::Link> links{{QStringLiteral("0.html"), QStringLiteral("第零章")}};
    for (const markupforms::Form& f : markupforms::forms()) {
        list += f.markup;
        links += f.links;
    }
    list += QStringLiteral("</ul>");
    // The base address in the head is commented out. If it were read, the links would resolve to
    // old.example and none of the expected addresses would match.
    const QString page = QStringLiteral("<html><head><meta http-equiv=Content-Type content=\"text/html; charset=%1\">"
                                        "<title>目录</title><!-- <base href=\"http://old.example/\"> --></head>"
                                        "<body><div id=list>%2</div></body></html>");
    const struct
    {
        const char* folder;
        // The page is filled by the form of arg() that takes both texts at once, so a percent sign
        // with a digit inside the list isn't replaced. For UTF-16 the bytes are the string's own
        // code units, two bytes each, behind the mark FF FE. That mark says little-endian, so the
        // row presumes a little-endian machine.
        QByteArray bytes;
    } rows[] = {
        {"gb", gbk(page.arg(QStringLiteral("gbk"), list))},
        {"utf8", page.arg(QStringLiteral("utf-8"), list).toUtf8()},
        {"utf16", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(page.arg("utf-16", list).utf16()),
                                                      page.arg("utf-16", list).size() * 2)},
    };
    int n = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString path = QStringLiteral("/%1/list.htm").arg(QLatin1String(row.folder));
        server.addBytes(path, row.bytes);
        const QString id = QStringLiteral("0000%1").arg(n++);
        addNovel(id, u(path), "<div id=list>", "</div>");
        ASSERT_EQ(run(id), UpdateResult::Selected);
        QList<NewChapter> expected;
        for (const markupforms::Link& l : links)
            expected.append({u(QStringLiteral("/%1/").arg(QLatin1String(row.folder)) + l.href), l.title, QString()});
        EXPECT_EQ(newChapters(), expected);
    }
}

TEST_F(NovelUpdaterTest, FeedAsContentsAddressRenamesANamelessNovel)
{
    server.addBytes("/feed/rss.xml", testsupport::fixture("update/site/feed/rss.xml"), "text/xml");
    server.addBytes("/feed/atom.xml", testsupport::fixture("update/site/feed/atom.xml"), "text/xml");
    // The feed's own title replaces the name 新小说2. The change has to reach the novel's row, its
    // node in the view and the state of the running update, and the checks below look at each of
    // them.
    addNovel("000007", u("/feed/rss.xml"), QString(), QString(), QStringLiteral("新小说2"));
    addNovel("000008", u("/feed/atom.xml"));

    ASSERT_EQ(run("000007"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{"http://feeds.example/n/3.htm", "第三章 最新", ""},
                                                {"http://feeds.example/n/2.htm", "第二章", ""},
                                                {"http://feeds.example/n/1.htm", "第一章", ""}}));
    EXPECT_EQ(value("select NovelName from book_novel where NovelID='000007'").toString(), QStringLiteral("订阅小说"));
    EXPECT_EQ(view.refreshedNodes, QStringList({"000007"}));
    EXPECT_EQ(state.CurNovel.NovelName, QStringLiteral("订阅小说")); // the run's page and report name it so too

    EXPECT_EQ(run("000008"), UpdateResult::NoChapters);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("该目录页没有章节"));

    // A feed after a comment, without a declaration, its titles in CDATA: read as the XML it is.
    QByteArray commented = testsupport::fixture("update/site/feed/rss.xml");
    // Everything before the rss element is cut off, the XML declaration with it, so the text
    // starts with a comment and the feed has to be recognised by its root element.
    commented = "<!-- 生成 -->\n" + commented.mid(commented.indexOf("<rss"));
    commented.replace("<title>第二章</title>", "<title><![CDATA[第二章]]></title>");
    server.addBytes("/feed/commented.xml", commented, "text/xml");
    addNovel("000012", u("/feed/commented.xml"));
    ASSERT_EQ(run("000012"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{"http://feeds.example/n/3.htm", "第三章 最新", ""},
                                                {"http://feeds.example/n/2.htm", "第二章", ""},
                                                {"http://feeds.example/n/1.htm", "第一章", ""}}));
}

TEST_F(NovelUpdaterTest, ModeOneRewritesStoredVolumesAndModeThreeStopsWithTheList)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    // No volume is given here, so the name found afterwards has to come from the run in mode
    // VolumeNames.
    storeChapter("000001", u("/book/7.htm"), "第七章 月", 1);
    bool downloaded = false;
    updater->setDownloadPhase([&] { downloaded = true; });

    EXPECT_EQ(run("000001", VolumeNames), UpdateResult::VolumesUpdated);
    EXPECT_EQ(value("select Volume from book_novelcontent where NovelID='000001'").toString(),
              QStringLiteral("第二卷 风云际会"));
    EXPECT_EQ(view.listVolumes.value(u("/book/7.htm")), QStringLiteral("第二卷 风云际会"));
    EXPECT_EQ(view.statuses.last(), QStringLiteral("分卷名已重新取得"));

    // Both special modes end before the download phase, so the flag must still be false after this
    // run. The list of this mode is the full one, which is why the two address lists agree and
    // chapter 7 is still in them.
    EXPECT_EQ(run("000001", ListOnly), UpdateResult::ListReady);
    EXPECT_EQ(state.AllLinkUrls, state.LinkUrls);
    EXPECT_TRUE(state.LinkUrls.contains(u("/book/7.htm"))); // stored links are not dropped in mode 3
    EXPECT_FALSE(downloaded);

    EXPECT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_TRUE(downloaded);
    EXPECT_FALSE(state.LinkUrls.contains(u("/book/7.htm")));
}

TEST_F(NovelUpdaterTest, ManualChoiceTakesTheChosenChaptersInTheChosenOrder)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    ctx->settings.bIsManualSelect = QStringLiteral("1");
    // The numbers are places in the full list, dropped links included. Chapter 10 is the ninth new
    // chapter but has place 14, since six of the fourteen places before it hold dropped links. The
    // order of the choice, not that of the page, decides the order of the result.
    choice.pick = {14, 0}; // the tenth chapter, then the first
    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_EQ(choice.calls, 1);
    EXPECT_EQ(choice.shownNovel, QStringLiteral("000001"));
    EXPECT_EQ(ctx->CurrentNovelID, QStringLiteral("000001"));
    EXPECT_EQ(choice.offered.size(), state.LinkUrls.size());
    QStringList titles;
    for (const NewChapter& c : newChapters())
        titles << c.title;
    EXPECT_EQ(titles, QStringList({"第十章 终", "第一章 开始"}));

    // An empty choice counts as cancelling. The run still ends as Selected, so ContentSelCancelled
    // and the empty list of new chapters are what tells the two outcomes apart.
    choice.pick.clear(); // cancelled
    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_TRUE(state.ContentSelCancelled);
    EXPECT_TRUE(newChapters().isEmpty());

    // Nothing new: no dialog.
    for (const NewChapter& c : siteChapters())
        storeChapter("000001", c.url, c.title, 1);
    // The manual setting is still on, and the count starts again from zero because the runs above
    // did open the dialog.
    choice.calls = 0;
    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_EQ(choice.calls, 0);
}

TEST_F(NovelUpdaterTest, WithoutTheDialogEveryNewChapterIsChosenAndTheStatusSaysSo)
{
    serveSite();
    addNovel("000001", u("/book/list.htm"), "<!--LIST START-->", "<!--LIST END-->");
    ctx->settings.bIsManualSelect = QStringLiteral("1");
    // This chooser opens no dialog and takes each new chapter. The updater is given its chooser on
    // construction, so it has to be built anew here. The status must name the nine chapters of the
    // fixture page.
    ChooseEveryChapter every(view);
    updater = std::make_unique<NovelUpdater>(*ctx, arrays, state, nam, view, every, hosts);
    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), siteChapters());
    EXPECT_TRUE(view.statuses.contains(ChooseEveryChapter::statusText(9)));
}

TEST_F(NovelUpdaterTest, SitePrefetchReadsTheListFromTheScriptFile)
{
    // Site A: the page loads a ".txt" script that writes the list.
    hosts.TxtListHost = server.hostPort();
    // The test server's own host and port are entered as site A, so that the contents address
    // below counts as one of that site. The updater is rebuilt after the change.
    makeUpdater();
    // The page has no link of its own, so both chapters can only come from the script file. One of
    // the links there ends in an escaped closing tag, as script strings write it, and must be read
    // like the other.
    server.addBytes("/a/list.htm", gbk(QStringLiteral("<html><script src=\"/a/list.txt\"></script></html>")));
    server.addBytes("/a/list.txt",
                    gbk(QStringLiteral("document.write('<a href=1.htm>第一章</a><a href=2.htm>第二章<\\/a>');")),
                    "text/plain");
    addNovel("000009", u("/a/list.htm"));
    ASSERT_EQ(run("000009"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{u("/a/1.htm"), "第一章", ""}, {u("/a/2.htm"), "第二章", ""}}));
}

TEST_F(NovelUpdaterTest, SitePrefetchTakesTheSitesOwnScriptWhole)
{
    // Site B: the list is a script on the site's own domain; it is read whole.
    hosts.OwnScriptListHost = QStringLiteral("ownscript.test");
    makeUpdater();
    // The local server has another host, so the site's name stands in the path of the addresses,
    // which is enough for the site to be recognised.
    server.addBytes("/b.ownscript.test/list.htm",
                    gbk(QStringLiteral("<script src=\"/js/ad.js\"></script>"
                                       "<script src='/b.ownscript.test/list.js'></script>")));
    server.addBytes("/b.ownscript.test/list.js",
                    gbk(QStringLiteral("<a href=1.htm>第一章<\\/a><a href=2.htm>第二章</a>;")),
                    "application/x-javascript");
    addNovel("000013", u("/b.ownscript.test/list.htm"));
    ASSERT_EQ(run("000013"), UpdateResult::Selected);
    // Of the page's two scripts only the one under the site's name is fetched; the other must
    // cause no request at all.
    EXPECT_EQ(server.hits("/js/ad.js"), 0);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{u("/b.ownscript.test/1.htm"), "第一章", ""},
                                                {u("/b.ownscript.test/2.htm"), "第二章", ""}}));
}

TEST_F(NovelUpdaterTest, SitePrefetchBuildsTheListFromPrintListCalls)
{
    // Site C: scripts under /list/ call a list function once per chapter.
    hosts.PrintListHost = QStringLiteral("printlist.test");
    makeUpdater();
    const QString page =
        QStringLiteral("<script language=\"JavaScript\" type=\"text/JavaScript\"  src=\"/list/1.js\"></script>");
    server.addBytes("/.printlist.test/book/list.htm", gbk(page));
    // A chapter call has nine arguments. The sixth is the file name and the eighth the title, so
    // '1001' becomes 1001.html in the folder of the contents page. The first call, with 'head',
    // and the last, with too few arguments, must give no chapter.
    server.addBytes("/list/1.js",
                    gbk(QStringLiteral("printlist_m('head',1,2,3,4,'x',6,'目录',0);\n"
                                       "printlist_m('a',1,2,3,4,'1001',6,'第一章',0);\n"
                                       "printlist_m('a',1,2,3,4,'1002',6,'第二章',0);\n"
                                       "printlist_m('short',1);")),
                    "application/x-javascript");
    // The site's form stands in the list address.
    addNovel("000010", u("/.printlist.test/book/list.htm"));
    ASSERT_EQ(run("000010"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{u("/.printlist.test/book/1001.html"), "第一章", ""},
                                                {u("/.printlist.test/book/1002.html"), "第二章", ""}}));
}

TEST_F(NovelUpdaterTest, AuthorSynopsisAndCoverWithTheRulesMarkers)
{
    core::SiteSignRecord rule;
    rule.name = QStringLiteral("测试站");
    // The novel's address lies under this root, which ties the rule to it. Each pair of markers
    // encloses one piece: the first pair, on the contents page, the link to the information page;
    // the others, on that page, the author, the synopsis and the cover.
    rule.url = server.root() + QStringLiteral("/");
    rule.BriefUrlStart = QStringLiteral("<span class=info>");
    rule.BriefUrlEnd = QStringLiteral("</span>");
    rule.AuthorStart = QStringLiteral("作者：");
    rule.AuthorEnd = QStringLiteral("</p>");
    rule.BriefStart = QStringLiteral("<div id=intro>");
    rule.BriefEnd = QStringLiteral("</div>");
    rule.BookImgUrlStart = QStringLiteral("<div id=cover>");
    rule.BookImgUrlEnd = QStringLiteral("</div>");
    arrays.SiteSigns = {rule};
    makeUpdater();

    server.addBytes("/info/list.htm",
                    gbk(QStringLiteral("<span class=info><a href=\"info.htm\" target=_blank>简介</a></span>"
                                       "<a href=1.htm>第一章</a>")));
    // The markup would mislead a plain search for angle brackets: one stands in a quoted
    // attribute, one in a comment, and a line break stands inside a script string. Of the synopsis
    // only three paragraphs may remain, each indented by two full-width spaces, with the spaces
    // around the ampersand gone.
    server.addBytes("/info/info.htm",
                    gbk(QStringLiteral("<p>作者：<b title=\"a>b\">张三</b><!-- 旧名 > 李四 --></p><div id=intro>"
                                       "第一段<BR/>第二段&nbsp;<!-- <br>广告 --><script>var a = \"<br>x\";</script>"
                                       "<p>第三段 &amp; 尾</div><div id=cover><img src=\"/img/1.htm\" alt=x></div>")));
    server.addBytes("/img/1.htm", QByteArray("GIF89a-picture"), "image/gif");
    addNovel("000011", u("/info/list.htm"));
    exec("insert into pri_mynovel(MC,ZZ,WJLJ) values('测试小说','旧作者',?)",
         {core::BookcasePath(*ctx, QStringLiteral("000011"))});
    ctx->settings.bIsJudgePicExt = QStringLiteral("1");

    // Without the one-shot flag the full update does not read the information page.
    ASSERT_EQ(run("000011"), UpdateResult::Selected);
    EXPECT_EQ(server.hits("/info/info.htm"), 0);

    // The flag holds for one run: the updater clears it, so the test has to set it again before
    // the second run of this mode.
    ctx->bIsGetOtherInfo = true;
    EXPECT_EQ(run("000011", OtherInfo), UpdateResult::InfoDone);
    EXPECT_FALSE(ctx->bIsGetOtherInfo);
    EXPECT_EQ(state.CurNovel.Author, QStringLiteral("张三"));
    EXPECT_EQ(value("select Author from book_novel where NovelID='000011'").toString(), QStringLiteral("张三"));
    // Read as the page shows them: a quoted ">", a comment or a script leaves nothing, a paragraph and a line break
    // break the synopsis, a reference is its character.
    EXPECT_EQ(value("select Brief from book_novel").toString(),
              QStringLiteral("\u3000\u3000第一段\r\n\u3000\u3000第二段\r\n\u3000\u3000第三段&尾"));
    // The cover's name would have been a chapter file's: it is renamed, and its real type gives the extension.
    EXPECT_EQ(value("select BookImg from book_novel").toString(), QStringLiteral("cover_1.gif"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("chm/000011/cover_1.gif")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("chm/000011/1.htm")));
    EXPECT_EQ(value("select ZZ from pri_mynovel").toString(), QStringLiteral("张三"));
    EXPECT_EQ(view.statuses.last(), QStringLiteral("作者等信息已取得"));

    // A rule without the information-page markers: nothing fetched, "无相关信息".
    arrays.SiteSigns[0].BriefUrlStart.clear();
    makeUpdater();
    const int hits = server.hits("/info/info.htm");
    ctx->bIsGetOtherInfo = true;
    EXPECT_EQ(run("000011", OtherInfo), UpdateResult::InfoDone);
    EXPECT_EQ(view.statuses.last(), QStringLiteral("无相关信息"));
    EXPECT_EQ(server.hits("/info/info.htm"), hits);
}

TEST_F(NovelUpdaterTest, StopDuringTheContentsFetchEndsWithinOneTurn)
{
    testsupport::FixtureResponse slow;
    // The answer takes far longer than three turns of the loop, so only the stop can end the fetch
    // that early.
    slow.delayMs = 5000;
    server.add("/slow/list.htm", slow);
    addNovel("000012", u("/slow/list.htm"));
    ASSERT_TRUE(updater->LoadNovelRule("000012"));
    int turns = 0;
    const testsupport::ScopedHook stopAtTheThirdTurn(ctx->yieldHook, [&] {
        if (++turns == 3)
            state.bIsStop = true;
    });
    state.bIsStop = false;
    state.bIsGetFail = false;
    EXPECT_TRUE(updater->HttpGetBytes(state.CurNovel.ListUrl).isEmpty());
    // No turn may follow the one that set the flag. A stop must also leave bIsGetFail false, so
    // that it isn't taken for a failed fetch.
    EXPECT_EQ(turns, 3);
    EXPECT_FALSE(state.bIsGetFail);
}

TEST_F(NovelUpdaterTest, LargeContentsPagesKeepEveryLink)
{
    for (int count : {20000, 40000}) {
        QString page = QStringLiteral("<html><body><div id=list>");
        for (int i = 0; i < count; ++i)
            page += QStringLiteral("<dd><a href=\"%1.html\">第%1章 长长的标题文字用来把页面撑大</a></dd>\n").arg(i);
        page += QStringLiteral("</div>");
        // Spaces behind the list fill the smaller page up to 5242880 characters, so one page is
        // large by its text and the other by its number of links.
        if (count == 20000)
            page += QString(5 * 1024 * 1024 - page.size(), QLatin1Char(' ')); // a 5 MB page
        const QString path = QStringLiteral("/large%1/list.htm").arg(count);
        server.addBytes(path, page.toUtf8(), "text/html; charset=utf-8");
        const QString id = QStringLiteral("1%1").arg(count, 5, 10, QLatin1Char('0'));
        addNovel(id, u(path), QStringLiteral("<div id=list>"), QStringLiteral("</div>"));
        ASSERT_EQ(run(id), UpdateResult::Selected) << count;
        const QList<NewChapter> chapters = newChapters();
        ASSERT_EQ(chapters.size(), count);
        EXPECT_EQ(chapters.last().url, u(QStringLiteral("/large%1/%2.html").arg(count).arg(count - 1)));
    }
}

// A long page's text is the megabytes the last update of a novel had: its copy without script blocks takes the
// storage the last page's copy had, and the list it gives is read as on a first update.
TEST_F(NovelUpdaterTest, TheNextUpdateTakesTheLastPagesBuffer)
{
    // The script block gives the updater something to remove, so the text kept in ListHtml is a
    // shortened copy and not the page as it came.
    QString page = QStringLiteral("<html><head><script>var ad = 1;</script></head><body><div id=list>");
    for (int i = 0; i < 3000; ++i)
        page += QStringLiteral("<dd><a href=\"%1.html\">第%1章 长长的标题文字用来把页面撑大</a></dd>\n").arg(i);
    page += QStringLiteral("</div></body></html>");
    server.addBytes(QStringLiteral("/long/list.htm"), core::charset::toGbk(page), "text/html; charset=gbk");
    addNovel("000001", u("/long/list.htm"), QStringLiteral("<div id=list>"), QStringLiteral("</div>"));

    ASSERT_EQ(run("000001"), UpdateResult::Selected);
    const QList<NewChapter> first = newChapters();
    ASSERT_EQ(first.size(), 3000);
    EXPECT_FALSE(state.ListHtml.contains(QLatin1String("<script")));
    // Only the pointer is kept. A second QString would share the storage, and the next write to
    // ListHtml would then have to move to a new block, which would spoil the comparison below.
    const QChar* storage = state.ListHtml.constData();

    ASSERT_EQ(run("000001"), UpdateResult::Selected);
#ifndef PELVORA_SANITIZE
    // (AddressSanitizer's allocator moves every block it resizes.)
    EXPECT_EQ(state.ListHtml.constData(), storage);
#else
    (void)storage;
#endif
    EXPECT_EQ(newChapters(), first);
    EXPECT_FALSE(state.ListHtml.contains(QLatin1String("<script")));
    EXPECT_TRUE(state.ListHtml.endsWith(QLatin1String("</div></body></html>")));
}

// The same list in every form a site may send it (GBK named by the header or only by the page, UTF-8; short, and
// long enough to be read beside the window in ranges) gives the same new chapters: markers matched whatever their
// case, relative links resolved, a "newest chapters" block and a repeat dropped, stored chapters left out and
// renamed to the address the page gives now, the skip list applied.
TEST_F(NovelUpdaterTest, EveryFormOfAListGivesTheSameNewChapters)
{
    // Placeholder 1 takes the meta element and 2 the book's path, which appears in both links to
    // chapter 4, the second with a fragment. Chapters 2 and 3 stand first in the newest block,
    // before any volume heading, and again in the list, so the volume they come out with tells
    // which place was kept.
    const QString head = QStringLiteral(
        "<html><head><title>目录</title>%1</head><body><a href=/>首页</a><!--LIST START--><div class=\"Latest\">"
        "<a href=\"c/3.htm\">第三章 新</a><a href=\"c/2.htm\">第二章</a></div><dl>\n"
        "<dt class=\"vcss\">第一卷 开端</dt>\n"
        "<dd><a href=\"c/1.htm\">第一章 开始</a></dd>\n"
        "<dd><a href=\"./c/2.htm\">第二章</a></dd>\n"
        "<dd><a href=\"../book/c/3.htm\">第三章 新new</a></dd>\n"
        "<dd><a href=\"%2c/4.htm\">第四章</a></dd>\n"
        "<dd><a href=\"%2c/4.htm#top\">第四章 又一次</a></dd>\n"
        "<DD><A HREF=\"c/5.htm\" title=\"x\">第五章 &amp; 终</A></DD>\n"
        "<dd><a href=\"c/6.htm\">第六章 跳过</a></dd>\n"
        "<dd><a href=\"c/7.htm\">第七章</a></dd>\n"
        "<dt class=\"vcss\">第二卷 续</dt>\n");
    const QString v1 = QStringLiteral("第一卷 开端"), v2 = QStringLiteral("第二卷 续");
    const struct
    {
        const char* name;
        QString meta;
        QByteArray contentType;
        bool utf8;
    } forms[] = {
        {"gbk by the header", QString(), "text/html; charset=gbk", false},
        {"gb2312 by the page", QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">"),
         "text/html", false},
        {"utf-8", QString(), "text/html; charset=utf-8", true},
    };
    int novel = 40;
    for (const auto& form : forms) {
        for (int extra : {0, 4500}) {
            // The path uses novel + 1 because the counter goes up only when the id is made below.
            // In the first round the folder, the id and the page's address thus all carry 41.
            const QString book = QStringLiteral("/f%1/book/").arg(novel + 1);
            QString page = head.arg(form.meta, book);
            for (int i = 0; i < extra; ++i)
                page += QStringLiteral("<dd><a href=\"g/%1.htm\">第%1节</a></dd>\n").arg(i);
            page += QStringLiteral("</dl><!--LIST END--><a href=/about.htm>关于我们</a></body></html>");
            const QString id = QStringLiteral("0000%1").arg(++novel);
            const QString path = QStringLiteral("/f%1/book/list.htm").arg(novel);
            server.addBytes(path, form.utf8 ? page.toUtf8() : gbk(page), form.contentType);
            addNovel(id, u(path), QStringLiteral("<!--list start-->"), QStringLiteral("<!--List End-->"));
            // Chapter 1 is stored with a ./ segment and chapter 7 in upper case. Both have to be
            // matched to the page's links and their rows rewritten, which the count of 2 at the
            // end of the round confirms.
            storeChapter(id, u(book + QStringLiteral("./c/1.htm")), QStringLiteral("第一章"), 1);
            storeChapter(id, u(book.toUpper() + QStringLiteral("C/7.HTM")), QStringLiteral("第七章"), 2);
            exec("update book_novel set NeedDelUrl=? where NovelID=?",
                 {u(book + QStringLiteral("c/6.htm")) + QStringLiteral("(第六章)"), id});

            ASSERT_EQ(run(id), UpdateResult::Selected) << form.name << " " << extra;
            // Chapters 1 and 7 are stored, 6 is on the skip list and the second link to 4 is a
            // repeat, which leaves 2 to 5. The extra chapters follow the second heading and so
            // belong to the second volume.
            QList<NewChapter> expected = {{u(book + "c/2.htm"), QStringLiteral("第二章"), v1},
                                          {u(book + "c/3.htm"), QStringLiteral("第三章 新"), v1},
                                          {u(book + "c/4.htm"), QStringLiteral("第四章"), v1},
                                          {u(book + "c/5.htm"), QStringLiteral("第五章 & 终"), v1}};
            for (int i = 0; i < extra; ++i)
                expected.append({u(book + QStringLiteral("g/%1.htm").arg(i)), QStringLiteral("第%1节").arg(i), v2});
            EXPECT_EQ(newChapters(), expected) << form.name << " " << extra;
            EXPECT_EQ(state.AllLinkUrls.size(), state.LinkUrls.size());
            EXPECT_EQ(state.AllLinkUrls.count(u(book + "c/1.htm")), 1);
            // The stored chapters take the addresses the page gives now.
            EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID=? and ComeFrom in (?, ?)",
                            {id, u(book + "c/1.htm"), u(book + "c/7.htm")})
                          .toInt(),
                      2)
                << form.name << " " << extra;
        }
    }
}

// A long novel is read beside the window thread and its stored chapters row by row while the event loop turns: the
// new chapters are still exactly those not stored, with their volumes, and the stored list keeps display order.
TEST_F(NovelUpdaterTest, ALongNovelGivesOnlyItsNewChaptersWithTheirVolumesWhileTheLoopTurns)
{
    const int count = 6000;
    // Chapters 0 to 5989 are stored, so the ten from 5990 to 5999 are new. The last heading before
    // them comes at 5000, where 5000 / 1000 + 1 gives volume 6.
    const int stored = 5990;
    QString page = QStringLiteral("<html><body><div id=list><dl>");
    for (int i = 0; i < count; ++i) {
        if (i % 1000 == 0)
            page += QStringLiteral("<dt class=\"vcss\">第%1卷 风起</dt>\n").arg(i / 1000 + 1);
        page += QStringLiteral("<dd><a href=\"%1.html\" title=\"t\">第%1章 山高水长，江湖路远</a></dd>\n").arg(i);
    }
    page += QStringLiteral("</dl></div></body></html>");
    server.addBytes("/long/list.htm", page.toUtf8(), "text/html; charset=utf-8");
    addNovel("000030", u("/long/list.htm"), QStringLiteral("<div id=list>"), QStringLiteral("</div>"));
    ASSERT_TRUE(core::InTransaction(ctx->DBConnection, [&] {
        // Stored in reverse display order, so that the list's order is the query's and not the rows'.
        for (int i = stored - 1; i >= 0; --i)
            storeChapter("000030", u(QStringLiteral("/long/%1.html").arg(i)), QStringLiteral("第%1章").arg(i), i);
        return true;
    }));
    int turns = 0;
    // Held in an optional so that the hook can be taken out as soon as the run is over. It
    // processes events at each yield, so other work can come in while the update is half done, and
    // the result must not suffer from it.
    std::optional<testsupport::ScopedHook<void()>> counting;
    counting.emplace(ctx->yieldHook, [&] {
        ++turns;
        QCoreApplication::processEvents();
    });
    ASSERT_EQ(run("000030"), UpdateResult::Selected);
    counting.reset();
    QList<NewChapter> expected;
    for (int i = stored; i < count; ++i)
        expected.append({u(QStringLiteral("/long/%1.html").arg(i)), QStringLiteral("第%1章 山高水长，江湖路远").arg(i),
                         QStringLiteral("第6卷 风起")});
    EXPECT_EQ(newChapters(), expected);
    EXPECT_GT(turns, 0);
    EXPECT_TRUE(state.StoredAddressList.startsWith(QStringLiteral("||") + u("/long/0.html") + QStringLiteral("||") +
                                                   u("/long/1.html") + QStringLiteral("||")));
    EXPECT_TRUE(state.StoredAddressList.endsWith(QStringLiteral("||") + u("/long/5989.html") + QStringLiteral("||")));
    // Each address is followed by a separator and one more stands in front, so n addresses have n
    // + 1 of them: ||a||b|| has three.
    EXPECT_EQ(state.StoredAddressList.count(QStringLiteral("||")), stored + 1);
}

TEST_F(NovelUpdaterTest, LoadNovelRuleDerivesAddressesAndTakesTheSitesVolumeMarkers)
{
    core::SiteRecord site;
    site.url = QStringLiteral("http://www.example.com");
    site.VolumeStart = QStringLiteral("<h2>");
    site.VolumeEnd = QStringLiteral("</h2>");
    // A site without a host, placed first in the list. If an empty host matched every address, its
    // h3 marker would be taken instead of the h2 markers of the site that fits.
    core::SiteRecord empty;
    empty.url = QStringLiteral("http://");
    empty.VolumeStart = QStringLiteral("<h3>");
    arrays.Sites = {empty, site};
    makeUpdater();

    addNovel("000020", "http://book.example.com/b/c/index.html");
    ASSERT_TRUE(updater->LoadNovelRule("000020"));
    EXPECT_EQ(state.CurNovel.BaseUrl, QStringLiteral("http://book.example.com/b/c"));
    EXPECT_EQ(state.CurNovel.SiteRoot, QStringLiteral("http://book.example.com/"));
    EXPECT_EQ(state.CurNovel.VolumeStart, QStringLiteral("<h2>"));
    EXPECT_EQ(state.CurNovel.VolumeEnd, QStringLiteral("</h2>"));

    // A missing row: only the id changes.
    EXPECT_FALSE(updater->LoadNovelRule("999999"));
    EXPECT_EQ(state.CurNovel.NovelID, QStringLiteral("999999"));
    EXPECT_EQ(state.CurNovel.BaseUrl, QStringLiteral("http://book.example.com/b/c"));

    // A row whose id is a path (a restored foreign database) is never loaded for an update, so nothing is written
    // for it outside the novels' folders.
    for (const char* bad : {"../../../../x", "00002", "000021/..", "00002a"}) {
        // The row is added first, so the refusal comes from the form of the id and not from a
        // missing row. The ids are a path, one with five digits, a well-formed id with a path
        // behind it, and one with a letter.
        addNovel(bad, "http://book.example.com/b/c/index.html");
        EXPECT_FALSE(updater->LoadNovelRule(QString::fromLatin1(bad))) << bad;
    }
}

TEST_F(NovelUpdaterTest, ScriptBlocksAreListedAndCutOut)
{
    // A script's content is plain text to an HTML parser, so an opening tag inside it starts no
    // second block: the block runs from the outer tag to the first closing tag. Equal blocks are
    // listed each time they occur, in the letter case of the page.
    const QString page = QStringLiteral("<a href=1.htm>一</a><SCRIPT>ad(1)</SCRIPT><a href=2.htm>二</a>"
                                        "<script>ad(1)</script><script src=x.js><script>ad(1)</script>"
                                        "<a href=3.htm>三</a><script>open(");
    QStringList scripts;
    QString rest;
    update::ContentsListReader::takeScriptBlocks(page, scripts, rest);
    // A script the page leaves open runs to its end, as the parser reads it.
    EXPECT_EQ(scripts, QStringList({"<SCRIPT>ad(1)</SCRIPT>", "<script>ad(1)</script>",
                                    "<script src=x.js><script>ad(1)</script>", "<script>open("}));
    EXPECT_EQ(rest, QStringLiteral("<a href=1.htm>一</a><a href=2.htm>二</a><a href=3.htm>三</a>"));

    // One inline script per chapter line.
    QString lines;
    for (int i = 0; i < 5000; ++i)
        lines += QStringLiteral("<a href=%1.htm>%1</a><script>ad(%1)</script>\n").arg(i);
    // The two outputs still hold the earlier result. Finding exactly 5000 blocks shows that the
    // call replaces it and doesn't add to it.
    update::ContentsListReader::takeScriptBlocks(lines, scripts, rest);
    EXPECT_EQ(scripts.size(), 5000);
    EXPECT_FALSE(rest.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(rest.endsWith(QStringLiteral("<a href=4999.htm>4999</a>\n")));
}

// The list is cut and its missed markers found in one search of the page: the same cut and the same missed markers
// as the cut and the look for missing markers each made on their own, whatever the page holds.
TEST_F(NovelUpdaterTest, TheListCutSaysWhichMarkersItMissed)
{
    struct Case
    {
        const char16_t *page, *start, *end;
        bool startMissed, endMissed;
    };
    // The end marker counts only behind the start, so in the fourth case, where it comes first, it
    // is missed. An empty marker doesn't count as missed. In the empty page only the start is
    // reported, although the end isn't there either.
    const Case cases[] = {
        {u"<html><!--LIST START-->一<!--list end-->尾", u"<!--list start-->", u"<!--LIST END-->", false, false},
        {u"<html><!--LIST START-->一二 ", u"<!--list start-->", u"<!--LIST END-->", false, true},
        {u"<html>一<!--list end-->", u"<!--list start-->", u"<!--LIST END-->", true, false},
        {u"<!--list end-->前<!--list start-->后", u"<!--list start-->", u"<!--LIST END-->", false, true},
        {u"<!--list start--><!--list end-->", u"<!--list start-->", u"<!--LIST END-->", false, false},
        {u"", u"<!--list start-->", u"<!--LIST END-->", true, false},
        {u"前<a>后<a>尾", u"<a>", u"", false, false},
        {u"前<a>后", u"", u"<b>", false, true},
        {u"前后", u"", u"", false, false},
    };
    for (const Case& c : cases) {
        const QString page = QString::fromUtf16(c.page), start = QString::fromUtf16(c.start),
                      end = QString::fromUtf16(c.end);
        // Both flags start out as the opposite of what is expected, so a call that leaves one of
        // them unwritten is noticed.
        bool startMissed = !c.startMissed, endMissed = !c.endMissed;
        const QString cut = update::ContentsListReader::cutList(page, start, end, startMissed, endMissed);
        EXPECT_EQ(cut, NovelUpdater::CutListText(page, start, end)) << page.toStdString();
        EXPECT_EQ(startMissed, c.startMissed) << page.toStdString();
        EXPECT_EQ(endMissed, c.endMissed) << page.toStdString();
        bool separateStart = false, separateEnd = false;
        update::ContentsListReader::findMissingMarkers(page, start, end, separateStart, separateEnd);
        EXPECT_EQ(std::make_pair(startMissed, endMissed), std::make_pair(separateStart, separateEnd))
            << page.toStdString();
    }
}

TEST_F(NovelUpdaterTest, NoCacheParameter)
{
    // An address that already has a query gets the parameter after an ampersand, one without a
    // query after a question mark. The number behind it lies between 0 and 99.
    const QString a = updater->AppendNoCacheParam("http://host/list.asp?id=5");
    EXPECT_TRUE(a.startsWith("http://host/list.asp?id=5&tempafd=")) << a.toStdString();
    const QString b = updater->AppendNoCacheParam("http://host/book/1.htm");
    EXPECT_TRUE(b.startsWith("http://host/book/1.htm?tempafd=")) << b.toStdString();
    const int n = b.mid(b.indexOf('=') + 1).toInt();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 99);
    // Left unchanged are an address that ends in a slash, a host that is to get no parameter and a
    // path on disk.
    EXPECT_EQ(updater->AppendNoCacheParam("http://host/book/"), QStringLiteral("http://host/book/"));
    EXPECT_EQ(updater->AppendNoCacheParam("http://x.nocache-one.example/1.htm"),
              QStringLiteral("http://x.nocache-one.example/1.htm"));
    EXPECT_EQ(updater->AppendNoCacheParam("/home/u/book/list.htm"), QStringLiteral("/home/u/book/list.htm"));
}

TEST(CutListText, MarkerCombinations)
{
    const QString page = QStringLiteral("head<S>one<E>mid<S>two<E>tail");
    // With both markers the list runs from the first start to the first end after it. With the
    // start alone the last one counts, so the cut begins at "two"; with the end alone the text
    // runs from the top of the page to the first end.
    EXPECT_EQ(NovelUpdater::CutListText(page, "<S>", "<E>"), QStringLiteral("one"));
    EXPECT_EQ(NovelUpdater::CutListText(page, "<S>", ""), QStringLiteral("two<E>tail"));
    EXPECT_EQ(NovelUpdater::CutListText(page, "", "<E>"), QStringLiteral("head<S>one"));
    EXPECT_EQ(NovelUpdater::CutListText(page, "", ""), page);
    EXPECT_EQ(NovelUpdater::CutListText(page, "<X>", "<Y>"), page);
    EXPECT_TRUE(NovelUpdater::IsFeedText("<?xml version=\"1.0\"?><rss>"));
    EXPECT_TRUE(NovelUpdater::IsFeedText("<rss version=\"2.0\">"));
    // The check for a feed minds the letter case: the same declaration in capitals isn't taken for
    // one.
    EXPECT_FALSE(NovelUpdater::IsFeedText("<?XML VERSION=\"1.0\"?>"));
}

} // namespace

namespace {

TEST_F(NovelUpdaterTest, ChaptersStoredUnderAnOlderFormOfTheirAddressStayStored)
{
    // What older joins stored for "//other-host/…", "./…" and "../../…" links, and a skip entry written the same way.
    const QString other = QStringLiteral("localhost:%1").arg(server.port());
    // From /s/list.htm the link ../../s/3.htm would climb above the root; it stops there and means
    // /s/3.htm. The first link gives only host and path and takes its scheme from the page's
    // address.
    server.addBytes(
        "/s/list.htm",
        QStringLiteral("<meta charset=utf-8><a href=\"//%1/s/1.htm\">第一章</a><a href=\"./2.htm\">第二章</a>"
                       "<a href=\"../../s/3.htm\">第三章</a><a href=\"4.htm\">第四章</a>"
                       "<a href=\"5.htm\">第五章</a>")
            .arg(other)
            .toUtf8());
    addNovel("000030", u("/s/list.htm"));
    exec("update book_novel set NeedDelUrl=? where NovelID='000030'", {u("/s/./5.htm") + QStringLiteral("(第五章)")});
    // The old form is the site's root with the whole //host link joined on behind it. It has to be
    // recognised as chapter 1 on the other host.
    storeChapter("000030", server.root() + QStringLiteral("//") + other + QStringLiteral("/s/1.htm"), "第一章", 1);
    storeChapter("000030", u("/s/./2.htm"), "第二章", 2);
    storeChapter("000030", server.root() + QStringLiteral("/../s/3.htm"), "第三章", 3);

    // Chapters 1 to 3 are stored and 5 is matched by the skip entry with the ./ segment, so only 4
    // is new.
    ASSERT_EQ(run("000030"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{u("/s/4.htm"), QStringLiteral("第四章"), ""}}));
    // The stored rows now hold the addresses the page gives, so fetching them again reaches the chapters.
    core::Recordset rs;
    ASSERT_TRUE(rs.open(ctx->DBConnection, "select ComeFrom from book_novelcontent where NovelID='000030' order by "
                                           "displayorder"));
    QStringList stored;
    for (; !rs.atEnd(); rs.MoveNext())
        stored << rs.field(0).toString();
    EXPECT_EQ(stored, QStringList({QStringLiteral("http://%1/s/1.htm").arg(other), u("/s/2.htm"), u("/s/3.htm")}));
}

} // namespace

namespace {

TEST_F(NovelUpdaterTest, ANewestBlockAboveTheFullListLeavesEachChapterInTheFullList)
{
    // The newest chapters first, newest on top, then the whole list under its volume heading; links written alike
    // in one and absolutely in the other.
    QString page = QStringLiteral("<meta charset=utf-8><div class=\"listmain\"><dl><dt>\r\n  《书》最新章节\r\n</dt>"
                                  "<dd><a href=\"%1\">第4章</a></dd><dd><a href=\"3.html\">第3章</a></dd>"
                                  "<dt>《书》正文卷</dt>")
                       .arg(u("/n/4.html"));
    // Chapters 3 and 4 now stand on the page twice, 4 once with an absolute and once with a
    // relative address, so that repeat can be seen only after the links are resolved.
    for (int i = 1; i <= 4; ++i)
        page += QStringLiteral("<dd><a href=\"%1.html\">第%1章</a></dd>").arg(i);
    server.addBytes("/n/index.html", (page + QStringLiteral("</dl></div>")).toUtf8());
    addNovel("000031", u("/n/index.html"));
    exec("update book_novel set VolumeStart='<dt>', VolumeEnd='</dt>' where NovelID='000031'");
    storeChapter("000031", u("/n/1.html"), "第1章", 1);

    ASSERT_EQ(run("000031"), UpdateResult::Selected);
    // If the first place were kept, 4 and 3 would come before 2 and carry the heading of the
    // newest block as their volume.
    const QString volume = QStringLiteral("《书》正文卷");
    EXPECT_EQ(newChapters(), (QList<NewChapter>{{u("/n/2.html"), QStringLiteral("第2章"), volume},
                                                {u("/n/3.html"), QStringLiteral("第3章"), volume},
                                                {u("/n/4.html"), QStringLiteral("第4章"), volume}}));
}

} // namespace

// A full update reads the stored chapters on a connection of its own beside the page's phases: the same rows, in
// the same order, as the window's connection reads; a file it cannot read says so.
TEST_F(NovelUpdaterTest, StoredChaptersReadAsideMatchTheWindowsRead)
{
    addNovel("000031", u("/book/list.htm"));
    storeChapter("000031", u("/book/2.html"), QStringLiteral("第2章"), 2);
    // Stored second but with display order 1, so the rows' own order is not the display order. The
    // address differs from the one looked up below in letter case and by a ./ segment.
    storeChapter("000031", QStringLiteral("HTTP://127.0.0.1:1/Book/./1.html"), QStringLiteral("第1章"), 1);
    storeChapter("000032", u("/book/9.html"), QStringLiteral("另一本"), 1);
    const update::StoredAddresses window = update::LinkHarvester::ReadStoredAddresses(*ctx, QStringLiteral("000031"));
    const update::StoredAddresses aside =
        update::LinkHarvester::ReadStoredAddressesAt(ctx->DBPath, QStringLiteral("000031"));
    ASSERT_TRUE(aside.ok);
    EXPECT_EQ(aside.list(), window.list());
    EXPECT_EQ(aside.size(), window.size());
    for (const QString& address : {u("/book/2.html"), QStringLiteral("http://127.0.0.1:1/book/1.html")})
        EXPECT_EQ(aside.stored(address), window.stored(address)) << qPrintable(address);
    // The lookup finds the row through the tidier spelling and returns the text the row holds, not
    // the text that was asked for.
    EXPECT_EQ(aside.stored(QStringLiteral("http://127.0.0.1:1/book/1.html")),
              QStringLiteral("HTTP://127.0.0.1:1/Book/./1.html"));
    EXPECT_FALSE(aside.contains(u("/book/9.html")));
    // A file that can't be read must be told apart from a novel with nothing stored, for which
    // every chapter would be new.
    EXPECT_FALSE(
        update::LinkHarvester::ReadStoredAddressesAt(dir.file(QStringLiteral("none.mdb")), QStringLiteral("000031"))
            .ok);
}

// An update keeps a digest of the list with the novel; the next reads the unchanged head from it, and what is new
// after it comes out as ever, from a GB page as the site sends it. A chapter removed from the head since is found
// again: the digest no longer stands for the rows.
TEST_F(NovelUpdaterTest, TheNextUpdateTakesTheUnchangedHeadFromTheDigestTheLastKept)
{
    // Headings stand before chapters 1, 41 and 81, numbered i / 40 + 1. The volumes expected by
    // fresh use (i - 1) / 40 + 1 for each chapter, which gives 3 for 101 to 110.
    const auto servePage = [&](int count) {
        QString page = QStringLiteral("<html><head><meta charset=gbk></head><body><div id=list><dl>");
        for (int i = 1; i <= count; ++i) {
            if (i % 40 == 1)
                page += QStringLiteral("<dt class=\"vcss\">第%1卷 风起</dt>\n").arg(i / 40 + 1);
            page += QStringLiteral("<dd><a href=\"%1.html\">第%1章 山高水长</a></dd>\n").arg(i);
        }
        server.addBytes("/digest/list.htm", gbk(page + QStringLiteral("</dl></div></body></html>")));
    };
    // The chapter's number is also its display order, which the later delete relies on to remove
    // chapter 7.
    const auto store = [&](int from, int to) {
        ASSERT_TRUE(core::InTransaction(ctx->DBConnection, [&] {
            for (int i = from; i <= to; ++i)
                storeChapter("000033", u(QStringLiteral("/digest/%1.html").arg(i)), QStringLiteral("第%1章").arg(i), i);
            return true;
        }));
    };
    const auto digest = [&] {
        return ListDigest::fromBytes(value(QStringLiteral("select Digest from book_listdigest where NovelID=?"),
                                           {QStringLiteral("000033")})
                                         .toByteArray());
    };
    const auto fresh = [&](int from, int to) {
        QList<NewChapter> out;
        for (int i = from; i <= to; ++i)
            out.append({u(QStringLiteral("/digest/%1.html").arg(i)), QStringLiteral("第%1章 山高水长").arg(i),
                        QStringLiteral("第%1卷 风起").arg((i - 1) / 40 + 1)});
        return out;
    };
    addNovel("000033", u("/digest/list.htm"), QStringLiteral("<div id=list>"), QStringLiteral("</div>"));
    store(1, 100);
    servePage(105);
    ASSERT_EQ(run("000033"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), fresh(101, 105));
    ASSERT_TRUE(digest());
    // Only the 100 chapters stored when the list was read count. The five new ones enter the
    // digest with the next run, after the test has stored them.
    EXPECT_EQ(digest()->stored, 100);

    store(101, 105);
    servePage(110);
    ASSERT_EQ(run("000033"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), fresh(106, 110));
    ASSERT_TRUE(digest());
    EXPECT_EQ(digest()->stored, 105);

    exec(QStringLiteral("delete from book_novelcontent where NovelID='000033' and displayorder=7"));
    // The page still has 110 chapters. The head is the unbroken run of stored chapters from the
    // start of the list, so without chapter 7 the new digest covers just 1 to 6, although 8 to 105
    // are still stored.
    ASSERT_EQ(run("000033"), UpdateResult::Selected);
    EXPECT_EQ(newChapters(), fresh(7, 7) + fresh(106, 110));
    ASSERT_TRUE(digest());
    EXPECT_EQ(digest()->stored, 6);
}
