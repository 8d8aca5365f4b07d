// A move of a long novel's chapters to another novel: every chapter's row, page and picture arrive together, in list
// order, with progress after each batch, and a Stop between batches keeps each chapter whole on its side.
#include "jobsfixture.h"

#include "chapters/chaptermover.h"

class MoveTest : public JobsFixture
{
};

TEST_F(MoveTest, TwentyThousandChaptersMoveWithTheirPagesAndPictures)
{
    constexpr int kChapters = 20000;
    novel("000001", "长篇");
    novel("000002", "目标");
    const QList<qint64> ids = chapters("000001", kChapters, 10);
    QList<int> progress;
    chapters::ChapterMover::RunHooks hooks;
    hooks.progress = [&](int moved, int total) {
        EXPECT_EQ(total, kChapters);
        progress << moved;
    };
    const chapters::ChapterMover::MoveResult r = chapters::ChapterMover(*ctx).moveToNovel("000001", "000002", ids, hooks);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.moved, kChapters);
    // Progress comes once a batch, so batches of 500 (the size the stop test counts on) give 40
    // calls. The division is exact only while kBatch divides kChapters.
    EXPECT_EQ(progress.size(), kChapters / chapters::ChapterMover::kBatch);
    EXPECT_EQ(progress.last(), kChapters);
    const auto rows = expectWhole();
    for (qint64 id : ids)
        ASSERT_EQ(rows.value(id), "000002") << id;
    // The ids are consecutive, so taking off the one before the first numbers the chapters from 1:
    // for ids 7, 8, 9 the bound value is 6 and the orders are 1, 2, 3.
    EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID='000002' and Displayorder=ID-?",
                    {ids.first() - 1})
                  .toInt(),
              kChapters);
    // One chapter in ten has a picture, at indexes 9, 19, 29 and on. The file keeps its name in
    // the new folder, so pictureOf still gets the old novel's id.
    for (qsizetype k = 9; k < ids.size(); k += 10)
        ASSERT_TRUE(QFile::exists(home.file("chm/000002/" + pictureOf("000001", ids[k])))) << ids[k];
    EXPECT_TRUE(QDir(home.file("chm/000001")).entryList(QDir::Files).isEmpty());
}

TEST_F(MoveTest, StopBetweenBatchesKeepsEachChapterWholeOnItsSide)
{
    novel("000001", "长篇");
    novel("000002", "目标");
    const QList<qint64> ids = chapters("000001", 1300, 2);
    chapters::ChapterMover::RunHooks hooks;
    int batches = 0;
    hooks.progress = [&](int, int) { ++batches; };
    // The progress hook counts, so the stop holds once the second batch is reported: 1000 chapters
    // have moved and 300 stay.
    hooks.stopRequested = [&] { return batches == 2; };
    const chapters::ChapterMover::MoveResult r = chapters::ChapterMover(*ctx).moveToNovel("000001", "000002", ids, hooks);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.moved, 1000);
    const auto rows = expectWhole();
    for (qsizetype k = 0; k < ids.size(); ++k) {
        const QString side = k < 1000 ? "000002" : "000001";
        ASSERT_EQ(rows.value(ids[k]), side) << k;
        // Pictures sit at odd indexes, so both sides of the cut are checked: 999 has moved, 1001
        // has not.
        if (k % 2 == 1) {
            ASSERT_TRUE(QFile::exists(home.file("chm/" + side + "/" + pictureOf("000001", ids[k])))) << k;
        }
    }
}
