// What a run shows goes to the screen in batches: the latest state of each kind always arrives, nothing is lost
// when the run ends, and list changes reach the views over the right rows.
#include "mainwindow/booklistmodel.h"
#include "mainwindow/displaypacer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using mainwindow::BookListModel;
using mainwindow::DisplayPacer;

TEST(DisplayPacer, ChangesCloseTogetherShowOnceWithTheLatestStateOfEachKind)
{
    DisplayPacer pacer(100);
    pacer.setActive(true);
    QStringList shown;
    pacer.post(1, [&] { shown << "status 1"; }); // the screen was quiet: at once
    EXPECT_EQ(shown, QStringList{"status 1"});
    pacer.post(1, [&] { shown << "status 2"; });
    pacer.post(2, [&] { shown << "cells"; });
    pacer.post(1, [&] { shown << "status 3"; });
    EXPECT_EQ(shown.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, 20000));
    EXPECT_EQ(shown, (QStringList{"status 1", "status 3", "cells"}));
    QTest::qWait(250);
    EXPECT_EQ(shown.size(), 3);

    // The end of a run shows what is still waiting, at once; afterwards every change goes straight through.
    pacer.post(1, [&] { shown << "status 4"; });
    pacer.post(1, [&] { shown << "status 5"; });
    pacer.setActive(false);
    EXPECT_EQ(shown.last(), QStringLiteral("status 5"));
    pacer.post(1, [&] { shown << "status 6"; });
    pacer.post(1, [&] { shown << "status 7"; });
    EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{"status 6", "status 7"}));
}

TEST(DisplayPacer, DeferredListChangesReachTheViewsOverTheRowsTouched)
{
    BookListModel list;
    list.setColumns({{"a", "", 0}, {"b", "", 0}, {"c", "", 0}, {"d", "", 0}, {"e", "", 0}, {"f", "", 0}});
    std::vector<mainwindow::ListRow> rows(10);
    for (int i = 0; i < 10; ++i)
        rows[i].key = QStringLiteral("章节%1").arg(i + 1);
    list.setRows(rows);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy pending(&list, &BookListModel::changesPending);

    list.setDeferChanges(true);
    list.setCell(3, 6, "100");
    list.setCell(7, 6, "200");
    list.setBold(5, false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(pending.count(), 1);
    EXPECT_EQ(list.row(7).cells[4], QStringLiteral("200")); // the model itself is current at once

    // An insert first tells the views of the pending rows at their old positions.
    list.insertListRow(1, mainwindow::ListRow{QStringLiteral("章节0"), {}, {}, true});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 6);

    list.setCell(11, 6, "300");
    list.setDeferChanges(false); // the run ended
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 10);
    list.setCell(2, 6, "400");
    EXPECT_EQ(changed.count(), 3);
}
