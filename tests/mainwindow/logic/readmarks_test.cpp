/*
 * Marks chapters read or unread through the window's commands and checks that the database flag,
 * list row, tree node and status bar agree. Every test starts with a novel of four unread chapters
 * open in the list. The selected-row commands act on the list selection, the whole-novel commands
 * on the novel being shown.
 */
#include "libraryfixture.h"

using testsupport::LibraryFixture;

class ReadMarks : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addNovel("000001", "甲", QVariant());
        addNovel("000002", "空", QVariant(), "0", 2);
        for (int i = 0; i < 4; ++i)
            ids << addChapter("000001", QStringLiteral("第%1章").arg(i + 1), "0");
        // The tree must be filled before the click, which finds the novel by its node key.
        ASSERT_TRUE(window->FillNavTree());
        click("栏目000001");
    }
    // Chapter ids in list order: ids[0] belongs to row 1, as rows count from one.
    QList<qint64> ids;
};

TEST_F(ReadMarks, SelectedRowsAreMarkedOneByOne)
{
    int recounts = 0;
    QObject frame; // the window outlives this test's body: the connection goes with it
    QObject::connect(&window->tree(), &QAbstractItemModel::dataChanged, &frame, [&] { ++recounts; });
    window->selectRow(1, true);
    window->selectRow(3, true);
    window->extLogRead_Click();
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("1"));
    EXPECT_EQ(readFlag(ids[1]), QStringLiteral("0"));
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("1"));
    EXPECT_EQ(window->list().row(1).picture, QStringLiteral("Read"));
    EXPECT_FALSE(window->list().row(1).bold);
    EXPECT_TRUE(window->list().row(2).bold);
    EXPECT_EQ(window->tree().node(node("栏目000001")).text, QStringLiteral("甲(2)"));
    EXPECT_GE(recounts, 2); // the node text follows each row
    EXPECT_EQ(window->statusText(4), QStringLiteral("4篇章节,2篇未读"));

    // Marking keeps the selection, so dropping row 1 leaves row 3 as the only target of the next
    // command.
    window->selectRow(1, false);
    window->extLogNotRead_Click(); // row 3 only
    EXPECT_EQ(readFlag(ids[2]), QStringLiteral("0"));
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("1"));
    EXPECT_EQ(window->list().row(3).picture, QStringLiteral("NotRead"));
    EXPECT_TRUE(window->list().row(3).bold);
}

TEST_F(ReadMarks, WholeNovelAndItsNode)
{
    window->extLogAllRead_Click();
    for (qint64 id : ids)
        EXPECT_EQ(readFlag(id), QStringLiteral("1"));
    const int n = node("栏目000001");
    EXPECT_EQ(window->tree().node(n).text, QStringLiteral("甲"));
    EXPECT_FALSE(window->tree().node(n).bold);
    for (int p = 1; p <= 4; ++p)
        EXPECT_EQ(window->list().row(p).picture, QStringLiteral("Read"));
    window->extLogAllNotRead_Click();
    EXPECT_EQ(window->tree().node(n).text, QStringLiteral("甲(4)"));
    EXPECT_TRUE(window->list().row(4).bold);
}

TEST_F(ReadMarks, NothingHappensWithoutANovelOrASelection)
{
    window->extLogRead_Click(); // no row selected
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("0"));
    // With the root selected no novel is open, so the whole-novel command has nothing to mark.
    click("栏目"); // the root
    window->extLogAllRead_Click();
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("0"));
}

TEST_F(ReadMarks, AFailedStatementLeavesTheRowAsItWas)
{
    window->selectRow(2, true);
    // Asking for the row also loads it while the connection is open, since the list reads its
    // cells on demand.
    ASSERT_EQ(window->list().row(2).picture, QStringLiteral("NotRead")); // as the list shows it
    // A closed connection makes the update fail; the row must keep its unread look and the user
    // must get a message.
    ctx->DBConnection.close();
    window->extLogRead_Click();
    EXPECT_EQ(window->list().row(2).picture, QStringLiteral("NotRead"));
    EXPECT_TRUE(window->list().row(2).bold);
    EXPECT_FALSE(sink.messages.isEmpty());
}
