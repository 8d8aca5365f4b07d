// Recovery of chapter folders left by deleted novels, and the library overview page.
#include "ebooks/downnovelrecovery.h"
#include "ebooks/totalview.h"

#include "core/storage/fileroutines.h"
#include "core/text/charset.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "download/pagetemplates.h"
#include "ebooksdb.h"

#include <QDir>

using ebooks::DownNovelRecovery;
using ebooks::TotalView;

// Fixture for the recovery and overview tests, both of which look at the chm folder below the
// test's home folder and compare it with the rows in the database.
class RecoveryTest : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        // The style folder is there before each test begins, so the scan for orphans has a folder
        // beside the novels that it must pass over.
        QDir().mkpath(home.file("chm/style"));
    }
    // Pages are stored as GBK bytes and none of those written here declares a charset, so the code
    // under test has to recognise the encoding when it reads them.
    void writePage(const QString& relative, const QString& text) { home.write(relative, core::charset::toGbk(text)); }
};

TEST_F(RecoveryTest, OnlyUnownedSixDigitFoldersWithATitleAreOffered)
{
    DownNovelRecovery recovery(*ctx);
    EXPECT_TRUE(recovery.OrphanFolders().isEmpty()); // a style folder only

    exec("insert into book_novel(NovelID,NovelName,Displayorder) values('000001','在',1)");
    // Of the five folders, 000001 still has its row and "12" and "1234567" are not six digits
    // long, which leaves 000002 and 000003. The entity in the title must come back decoded, as
    // "名&字".
    for (const char* f : {"000001", "000002", "000003", "12", "1234567"})
        writePage(QStringLiteral("chm/%1/List.htm").arg(f), "<CENTER><b>名&amp;字</b></CENTER>");
    // A six-digit folder without a contents page is offered as well; its title just reads as
    // empty.
    QDir().mkpath(home.file("chm/000004"));
    EXPECT_EQ(recovery.OrphanFolders(), QStringList({"000002", "000003", "000004"}));
    EXPECT_EQ(recovery.GetListPageTitle("000002"), "名&字");
    EXPECT_EQ(recovery.GetListPageTitle("000004"), "");
    // The two actions check the folder for themselves instead of relying on the offered list: "12"
    // fails on its form and 000001 because a novel owns it. A refused deletion must leave the
    // folder on disk.
    EXPECT_FALSE(recovery.RestoreNovel("12", "名"));
    EXPECT_FALSE(recovery.RestoreNovel("000001", "名"));
    EXPECT_FALSE(recovery.DeleteFolder("000001"));
    EXPECT_TRUE(QDir(home.file("chm/000001")).exists());
}

TEST_F(RecoveryTest, RestoreRelinksEveryChapterToItsOwnText)
{
    // Chapter files named like the ids the new rows get: no file may be overwritten before it is moved.
    exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('x','x',1)");
    // The deleted row has used up id 1, so the restored rows start at 2. The chapters' files 3, 1
    // and 13 then have to become 2, 3 and 4. 3.htm is the source of the first chapter and the
    // target of the second: filling it before it has been moved would lose the first chapter's
    // text.
    exec("delete from book_novelcontent");
    // The list mixes unquoted and quoted links. vol1.htm is a volume page and must not become a
    // chapter, and 9.htm is linked but has no file.
    writePage("chm/000007/List.htm",
              "<CENTER>一部很长的书名一部很长的书名一部很长的书名一部很长的书名一部很长的书名一部很长的书名</CENTER>"
              "<a href=vol1.htm>分卷阅读</a><a href=\"3.htm\">第一章</a><a href=\"1.htm\">第二章</a>"
              "<a href=\"13.htm\">第三章</a><a href=\"9.htm\">丢失</a>");
    writePage("chm/000007/3.htm", "一的正文");
    writePage("chm/000007/1.htm", "二的正文");
    writePage("chm/000007/13.htm", "三的正文");
    DownNovelRecovery recovery(*ctx);
    const QString title = recovery.GetListPageTitle("000007");
    ASSERT_TRUE(recovery.RestoreNovel("000007", title));
    EXPECT_EQ(column("select NovelName from book_novel"), QStringList{title.left(50)});
    // The volume link gets no row. WordNums is 4 for the three texts of four characters, while the
    // chapter without a file keeps its row with a null count.
    EXPECT_EQ(column("select ID||'|'||Title||'|'||Displayorder||'|'||ifnull(WordNums,'null') from book_novelcontent "
                     "order by ID"),
              QStringList({"2|第一章|2|4", "3|第二章|3|4", "4|第三章|4|4", "5|丢失|5|null"}));
    // Ids alone would not show a mix-up, so the text under each new name is compared: 3.htm, which
    // held the first chapter, must now hold the second.
    for (const auto& [id, text] : {std::pair{2, "一的正文"}, {3, "二的正文"}, {4, "三的正文"}})
        EXPECT_EQ(core::ReadTextFile(home.file(QStringLiteral("chm/000007/%1.htm").arg(id))), text) << id;
    const QString list = core::ReadTextFile(home.file("chm/000007/List.htm"));
    // The contents page has to follow the renamed files, or its links would open other chapters.
    // The volume link stays as it was written, without quotes.
    EXPECT_TRUE(list.contains("<a href=\"2.htm\">第一章</a><a href=\"3.htm\">第二章</a><a href=\"4.htm\">第三章</a>"))
        << qPrintable(list);
    EXPECT_TRUE(list.contains("href=vol1.htm"));
}

TEST_F(RecoveryTest, AFolderThisProgramWroteIsFoundByItsNameAndComesBackWithItsTitles)
{
    // The contents page and chapter pages as the program's own writers and shipped templates write them.
    ctx->ArticleTemplate = download::PageTemplates::ReadModelTemplate("vbArticle1.htm");
    exec("insert into book_novel(NovelID,NovelName,Displayorder) values('000021','天 下 <书>',1)");
    QDir().mkpath(home.file("chm/000021"));
    download::ChapterPageWriter pages(*ctx);
    // The double space in the second title must survive the way through HTML and back, as must the
    // angle brackets in the novel's name.
    for (const char* title : {"第1章 开始", "第2章  再 来"}) {
        const qint64 id = ctx->DBConnection
                              .exec("insert into book_novelcontent(NovelID,Title,Displayorder) values('000021',?,1)",
                                    {QString::fromUtf8(title)})
                              .insertId;
        QString novelId = "000021", charset;
        ASSERT_TRUE(pages.WriteNovelFile(id, "正文", QString::fromUtf8(title), novelId, charset));
    }
    core::NovelRecord rec;
    ASSERT_TRUE(core::LoadNovelRecord(*ctx, "000021", rec));
    ASSERT_TRUE(download::NovelPageWriter(*ctx, pages).WriteListPage(rec));
    // With both tables emptied the folder has no owner, and the names can come only from the pages
    // written above.
    exec("delete from book_novelcontent");
    exec("delete from book_novel");

    DownNovelRecovery recovery(*ctx);
    EXPECT_EQ(recovery.OrphanFolders(), QStringList({"000021"}));
    const QString title = recovery.GetListPageTitle("000021");
    EXPECT_EQ(title, "天 下 <书>");
    ASSERT_TRUE(recovery.RestoreNovel("000021", title));
    EXPECT_EQ(column("select Title from book_novelcontent order by Displayorder"),
              QStringList({"第1章 开始", "第2章  再 来"}));
}

TEST_F(RecoveryTest, OverviewListsSectionsCountsAndSizesEscapingNames)
{
    // Section 02 gets no novels, to show that an empty section still prints its heading and column
    // row.
    category("01", "玄<幻>");
    category("02", "空");
    // Within a section Displayorder decides, so 000002 comes before 000001. A null LB and the code
    // 99, which has no category here, both end up under 未分类.
    exec("insert into book_novel(NovelID,NovelName,Author,bIsEnd,LB,Displayorder) values"
         "('000001','<b>x&y</b>','作者','1','01',2),('000002','二','','0','01',1),"
         "('000003','三',null,'0',null,1),('000004','四',null,'0','99',2)");
    exec("insert into book_novelcontent(NovelID,Title,Displayorder,WordNums) values"
         "('000001','a',1,1000),('000001','b',2,234567),('000002','c',1,1000)");
    // The size includes subfolders: 1001 + 999 bytes print as 2,000. The empty folder of 000003
    // prints 0, while novels without a folder print 不存在.
    home.write("chm/000001/1.htm", QByteArray(1001, 'x'));
    home.write("chm/000001/sub/2.htm", QByteArray(999, 'x'));
    QDir().mkpath(home.file("chm/000003"));
    ctx->settings.BgColor = "#E7F4FE";

    const QString path = TotalView(*ctx).Write();
    ASSERT_EQ(path, home.file("totalview.htm"));
    const QString page = core::ReadTextFile(path);
    const QString crlf = "\r\n";
    EXPECT_TRUE(page.contains("<body bgcolor=#E7F4FE><br><div align=center>"));
    const QString head = "<tr><td align=center>序号</td><td align=center>小说名称</td><td align=center>作者</td><td "
                         "align=center>章数</td><td align=center>连载状态</td><td align=center>字数</td><td "
                         "align=center>文件夹大小</td></tr>" + crlf;
    const QString url = "file://" + home.path() + "/chm/";
    // The sections are compared as one string, so their order, the line breaks and the doubled
    // spaces in the cells all count. Numbering restarts at 1 in each section, and the words of
    // 000001 add up to 1000 + 234567 = 235,567.
    const QString expected =
        "<TR><td bgcolor=#F6F6F6 align=center colspan=7>玄&lt;幻&gt;</td></TR>" + crlf + head +
        "<TR><td align=center>1</td><td><a href=\"" + url + "000002/List.htm\">二</a></td><td align=center></td>" +
        crlf + "<td  align=center>1</td><td  align=center>连载中</td><td  align=right>1000</td><td  " +
        "align=right>不存在</td></tr>" + crlf +
        "<TR><td align=center>2</td><td><a href=\"" + url + "000001/List.htm\">&lt;b&gt;x&amp;y&lt;/b&gt;</a></td>" +
        "<td align=center>作者</td>" + crlf + "<td  align=center>2</td><td  align=center>已全本</td><td  " +
        "align=right>235,567</td><td  align=right>2,000</td></tr>" + crlf +
        "<TR><td bgcolor=#F6F6F6 align=center colspan=7>空</td></TR>" + crlf + head +
        "<TR><td bgcolor=#F6F6F6 align=center colspan=7>未分类</td></TR>" + crlf + head +
        "<TR><td align=center>1</td><td><a href=\"" + url + "000003/List.htm\">三</a></td><td align=center></td>" +
        crlf + "<td  align=center>0</td><td  align=center>连载中</td><td  align=right>0</td><td  " +
        "align=right>0</td></tr>" + crlf +
        "<TR><td align=center>2</td><td><a href=\"" + url + "000004/List.htm\">四</a></td><td align=center></td>" +
        crlf + "<td  align=center>0</td><td  align=center>连载中</td><td  align=right>0</td><td  " +
        "align=right>不存在</td></tr>" + crlf + "</TABLE>";
    EXPECT_TRUE(page.contains(expected)) << qPrintable(page);
}

TEST(TotalViewFormat, CountsGroupThousandsAboveOneThousand)
{
    // The border is at 1000, which is still printed without a comma; 1001 is the first number to
    // get one.
    const std::pair<qint64, const char*> cases[] = {{0, "0"},          {999, "999"},         {1000, "1000"},
                                                    {1001, "1,001"},   {123456, "123,456"}, {1234567, "1,234,567"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(TotalView::FormatCount(n), text) << n;
}
