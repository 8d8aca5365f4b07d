/*
 * Feeds hand-written chapter-list pages to the decoder and checks the kind it reports and the
 * lists it leaves behind. A test fills the shared page, seeds the parallel title, url and volume
 * lists as if plain links had already been collected, and then calls DecodeScriptLists, which
 * edits those lists in place. Page fields persist between calls within a test, so a later case
 * inherits whatever it does not reassign.
 */
#include "update/scriptlistdecoder.h"

#include <gtest/gtest.h>

using namespace update;

namespace {

class ScriptListDecoderTest : public ::testing::Test
{
protected:
    // Must stay above decoder: members are initialized in declaration order, and decoder is built
    // from hosts.
    SiteHosts hosts;
    ScriptListDecoder decoder{hosts};
    ScriptPage page;
    QStringList titles, urls, volumes;

    void SetUp() override
    {
        page.SiteRoot = QStringLiteral("http://h/");
        page.BaseUrl = QStringLiteral("http://h/b");
        // A neutral address: ForumLists keeps it, so there the page text has to decide the kind.
        page.ListUrl = QStringLiteral("http://h/b/list.htm");
    }
    // Seeds n entries with numbered urls, so a test can tell surviving entries from decoded ones.
    // Titles and volumes stay null strings. Call it again before a further decode, since the
    // previous one may have rewritten the lists.
    void harvested(int n)
    {
        titles = urls = volumes = QStringList(n);
        for (int i = 0; i < n; ++i)
            urls[i] = QStringLiteral("http://h/b/%1.htm").arg(i);
    }
};

TEST_F(ScriptListDecoderTest, ArrayTable)
{
    page.ListUrl = QStringLiteral("http://www.cgilist.example/cgi-bin/list?id=1");
    harvested(2);
    // Without script blocks the test fails and the later kinds are tried.
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::None);

    // Only this test sets the flag; the other kinds are recognized without it.
    page.hadScripts = true;
    // Counting from 0, entry 2 becomes chapterid, 3 workid, 4 the title and 7 the chapter number,
    // so the first array gives chapter 8 with chapterid=3 and workid=4. The links start from
    // SiteRoot, not from the host of ListUrl.
    page.scripts = {QStringLiteral("<script>var c=new Array(\"1\",\"2\",\"3\",\"4\",\"开始\",\"6\",\"7\",\"8\");"
                                   "var d=new Array(\"1\",\"5\",\"9\",\"4\",\"继续\",\"6\",\"7\",\"9\");</script>")};
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::ArrayTable);
    EXPECT_EQ(titles, QStringList({"第8章：开始", "第9章：继续"}));
    EXPECT_EQ(urls, QStringList({"http://h/cgi-bin/disp_chapter?workid=4&chapterid=3",
                                 "http://h/cgi-bin/disp_chapter?workid=4&chapterid=9"}));
    EXPECT_EQ(volumes, QStringList({"第 1 卷", "第 1 卷"}));

    // Block 0 without a table: the arrays stay and no other kind runs.
    harvested(2);
    page.scripts = {QStringLiteral("<script>var x;</script>")};
    // This text would select LeadBbs on a neutral address, as in ForumLists; here the list address
    // takes precedence.
    page.pageText = QStringLiteral("class=TBBGbody");
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::ArrayTable);
    EXPECT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0], QStringLiteral("http://h/b/0.htm"));
}

TEST_F(ScriptListDecoderTest, OpenNewLinks)
{
    // The upper-case host checks that matching ignores case.
    page.ListUrl = QStringLiteral("http://BOOK.opennew.example/list/1.htm");
    // A link in a comment is none; the others are read however their attributes are written.
    page.pageText =
        QStringLiteral("<!-- <a href=# onclick=\"opennew('http://book.opennew.example/a/0.htm')\">旧</a> -->"
                       "<a href=# onclick=\"opennew('http://book.opennew.example/a/1.htm')\">第一章</a>"
                       "<A HREF=\"javascript:opennew('http://book.opennew.example/a/2.htm')\"><b>第二章</b>"
                       " &amp; 续</A>");
    // Five seeds against two links show that the result replaces the lists instead of merging into
    // them.
    harvested(5);
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::OpenNew);
    EXPECT_EQ(titles, QStringList({"第一章", "第二章 & 续"}));
    EXPECT_EQ(urls, QStringList({"http://book.opennew.example/a/1.htm", "http://book.opennew.example/a/2.htm"}));
}

TEST_F(ScriptListDecoderTest, ShowChapterAppendsLaterBlocks)
{
    page.ListUrl = QStringLiteral("http://www.ShowChapter.example/Directory.aspx?id=7");
    // The calls sit in block 2, so their three entries follow the 40 seeds, at indexes 40 to 42.
    // The non-numeric id abc keeps its title but gets an empty url, which keeps the lists aligned.
    page.scripts = {QStringLiteral("<script>var a;</script>"), QStringLiteral("<script>x</script>"),
                    QStringLiteral("<script>showchapter('第一章',1,101);showchapter('第二章',1,102);"
                                   "showchapter('坏的',1,abc);</script>")};
    harvested(40);
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::ShowChapter);
    ASSERT_EQ(urls.size(), 43);
    EXPECT_EQ(urls[39], QStringLiteral("http://h/b/39.htm"));
    EXPECT_EQ(titles[40], QStringLiteral("第一章"));
    EXPECT_EQ(urls[40], QStringLiteral("http://www.ShowChapter.example/Chapter.aspx?id=7&chapterid=101"));
    EXPECT_EQ(titles[42], QStringLiteral("坏的"));
    EXPECT_EQ(urls[42], QString());

    // Calls in block 0 replace the arrays from index 0.
    page.scripts = {QStringLiteral("<script>showchapter('甲',1,5);</script>")};
    harvested(40);
    decoder.DecodeScriptLists(page, titles, urls, volumes);
    EXPECT_EQ(urls, QStringList({"http://www.ShowChapter.example/Chapter.aspx?id=7&chapterid=5"}));
}

TEST_F(ScriptListDecoderTest, ForumLists)
{
    page.pageText = QStringLiteral("<table class=TBBGbody>");
    // The function definition yields no entry. In the call, the second argument is the ID (55) and
    // the last one the BoardID (3). The comma inside the quoted title must not split the
    // arguments, and it comes out full-width.
    page.scripts = {QStringLiteral("<script>function leadbbs(a){}</script>"),
                    QStringLiteral("<script>leadbbs(0,55,2,\"标题,带逗号\",4,5,6,7,8,9,10,11,12,13,3);</script>")};
    harvested(3);
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::LeadBbs);
    EXPECT_EQ(titles, QStringList({"标题，带逗号"}));
    EXPECT_EQ(urls, QStringList({"http://h/b/../Announce/Announce.asp?BoardID=3&ID=55"}));

    // Replacing the text also removes the LeadBbs marker of the first half.
    page.pageText = QStringLiteral("<meta name=generator content=\"dvbbs\">");
    page.scripts.clear();
    // One topic per block, block 0 included; arg() fills both %1 places, so block 3 yields ID=3,
    // with the second quoted value, 9, as boardID.
    for (int i = 1; i <= 3; ++i)
        page.scripts
            << QStringLiteral("<script>var myShowtitle='帖子%1';\r\ndocument.write(t,'%1','9');</script>").arg(i);
    harvested(5);
    EXPECT_EQ(decoder.DecodeScriptLists(page, titles, urls, volumes), ScriptListDecoder::DvBbs);
    EXPECT_EQ(titles, QStringList({"帖子1", "帖子2", "帖子3"}));
    EXPECT_EQ(urls[2], QStringLiteral("http://h/b/dispbbs.asp?boardID=9&ID=3"));
}

} // namespace
