/*
 * Runs SiteList against a context whose folder is temporary and whose site table is rebuilt before
 * each test, so saving, importing and deleting stay inside that folder. Ticks go in as one bool
 * per row of ctx.arrays.Sites and reach book.ini as a comma-separated list of 1-based positions,
 * while sites marked as the user's own go to book.dat. Feeding both to BuildDefaultSiteList again
 * shows what survives a restart. The checks and the import answer with a text, where an empty one
 * means accepted.
 */
#include "core/storage/inifile.h"
#include "core/programcontext.h"
#include "core/data/sitetable.h"
#include "sites/sitelist.h"
#include "support/tempdatadir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace sites;

namespace {

class SiteListTest : public ::testing::Test
{
protected:
    // Must stay above ctx: members are built in this order, and ctx takes the folder's path.
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    SiteList list{ctx};

    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        core::BuildDefaultSiteList(ctx.arrays, ctx.ProgramFolder, QString());
    }
    void addUserSite(const QString& name)
    {
        // A copy of the eighth row, so fields not set below hold ordinary values; the table needs
        // at least eight rows.
        core::SiteRecord s = ctx.arrays.Sites.at(7);
        s.name = name;
        s.url = "http://" + name + ".example";
        s.bIsUserSite = true;
        s.bIsSelect = true;
        s.iType = 5;
        s.ReplaceStr = "list.html";
        ctx.arrays.Sites.append(s);
    }
    // Positions count from 1, as in DownSiteStr: ticks({1}) sets element 0. The size is taken at
    // the call, so add sites first.
    QList<bool> ticks(std::initializer_list<int> positions)
    {
        QList<bool> t(ctx.arrays.Sites.size(), false);
        for (int p : positions)
            t[p - 1] = true;
        return t;
    }
};

} // namespace

TEST_F(SiteListTest, SaveStoresTicksAndUserSitesAndTheyComeBack)
{
    // Taken before the user's site is added, so it is also that site's zero-based row, which
    // DeleteSite gets below.
    const int builtIn = int(ctx.arrays.Sites.size());
    addUserSite("user");
    ASSERT_TRUE(list.Save(ticks({1, builtIn + 1})));
    core::IniFile ini;
    ASSERT_TRUE(ini.load(home.file("book.ini")));
    EXPECT_EQ(ini.value("Main", "DownSiteStr"), QString("1,%1").arg(builtIn + 1));
    ASSERT_TRUE(QFile::exists(home.file("book.dat")));

    // Fresh arrays, so the user's site can only have come from the saved file.
    core::RecordArrays again;
    core::BuildDefaultSiteList(again, ctx.ProgramFolder, ctx.settings.DownSiteStr);
    ASSERT_EQ(again.Sites.size(), builtIn + 1);
    EXPECT_TRUE(again.Sites[0].bIsSelect);
    EXPECT_TRUE(again.Sites.last().bIsSelect);
    EXPECT_EQ(again.Sites.last().name, "user");
    EXPECT_EQ(again.Sites.last().iType, 5);
    EXPECT_EQ(again.Sites.last().ReplaceStr, "list.html");

    EXPECT_TRUE(list.Save(ticks({})));
    EXPECT_EQ(ctx.settings.DownSiteStr, "");

    list.DeleteSite(builtIn);
    ASSERT_TRUE(list.Save(ticks({})));
    EXPECT_FALSE(QFile::exists(home.file("book.dat")));
}

TEST_F(SiteListTest, EditAndDeleteRefusals)
{
    addUserSite("u");
    EXPECT_EQ(list.CheckEdit(-1), "请点选具体自增项进行修改");
    EXPECT_EQ(list.CheckEdit(0), "系统项不能修改");
    EXPECT_EQ(list.CheckDelete(-1), "请点选具体自增项进行删除");
    EXPECT_EQ(list.CheckDelete(0), "系统项不能删除");
    EXPECT_EQ(list.CheckDelete(int(ctx.arrays.Sites.size()) - 1), "");
}

TEST_F(SiteListTest, ImportChecksSizeAndContent)
{
    addUserSite("imported");
    const QByteArray valid = core::SiteFileText(ctx.arrays.Sites).toLatin1();
    // Taken out again, so that its return below proves the import.
    ctx.arrays.Sites.removeLast();

    EXPECT_EQ(list.ImportSiteFile(home.file("missing.dat")), "无此文件");
    home.write("big.dat", QByteArray(SiteList::MaxImportSize + 1, 'a'));
    EXPECT_EQ(list.ImportSiteFile(home.file("big.dat")), "文件格式有误");
    home.write("bad.dat", "<MESSAGE></MESSAGE>");
    EXPECT_EQ(list.ImportSiteFile(home.file("bad.dat")), "文件格式有误");
    EXPECT_FALSE(QFile::exists(home.file("book.dat")));

    home.write("good.dat", valid);
    EXPECT_EQ(list.ImportSiteFile(home.file("good.dat")), "");
    EXPECT_EQ(ctx.arrays.Sites.last().name, "imported");
    EXPECT_EQ(home.read("book.dat"), valid);
    EXPECT_TRUE(list.ExportSiteFile(home.file("out.dat")));
    EXPECT_EQ(home.read("out.dat"), valid);
}
