// 导入chm文件 of a collection e-book the program made: each of its novels comes into the tree.
#include "ebooksjoinfixture.h"

#include "../awaitoutcome.h"
#include "core/commands/ebooksnames.h"
#include "ebooks/chmcollection.h"

namespace cmd = core::cmd;

// Makes the collection with the program's own builder before the test runs, out of novels 000001
// and 000002 with three chapters each. Both stay in the database, so the import has to give its
// novels the next numbers, 000003 and 000004.
class CollectionImportJoin : public EbooksJoinFixture
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        ebooksIntoOut();
        for (int n = 1; n <= 2; ++n) {
            const QString id = QString("00000%1").arg(n);
            novel(id, QString("第%1部").arg(n));
            // Only chapter 1 of a novel names the volume; chapters 2 and 3 pass an empty one. The
            // test still expects 2-1, 2-2 and 2-3 to come back under 卷, so a blank volume
            // continues the one before it.
            for (int i = 1; i <= 3; ++i)
                chapter(id, QString("%1-%2").arg(n).arg(i), i, i == 1 ? "卷" : "");
        }
        ebooks::ChmCollection collection(*ctx, {}, {});
        // A failed assertion here returns before joinCommands, and gtest then skips the test body.
        ASSERT_EQ(ebookstest::awaitOutcome([&](auto done) {
                      collection.Build("两部", QString(), false, {"000001", "000002"}, home.file("out/两部.chm"), done);
                  }),
                  ebooks::ChmBuild::Outcome::Done)
            << qPrintable(sink.messages.join("|"));
        joinCommands();
    }
};

TEST_F(CollectionImportJoin, EachNovelOfTheCollectionBecomesANovelOfTheTree)
{
    join->chooseFile = [this](const QString&, const QString&) { return home.file("out/两部.chm"); };
    run(cmd::mnuGetchm);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join("|"));
    for (const auto& [id, name] : {std::pair{"000003", "第1部"}, std::pair{"000004", "第2部"}}) {
        const int node = book->tree().indexOfKey(QStringLiteral("栏目") + id);
        ASSERT_GT(node, 0) << id;
        EXPECT_TRUE(book->tree().node(node).text.startsWith(QString::fromUtf8(name))) << id;
    }
    EXPECT_EQ(book->tree().selectedKey(), "栏目000003");
    EXPECT_EQ(book->list().count(), 3);
    EXPECT_EQ(book->statusText(1), "chm文件导入完成");
    EXPECT_EQ(column("select Title || '|' || ifnull(Volume,'') from book_novelcontent where NovelID='000004' "
                     "order by Displayorder"),
              QStringList({"2-1|卷", "2-2|卷", "2-3|卷"}));
}
