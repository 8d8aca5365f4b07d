/*
 * Sends drag, drop and double-click events to a real tree widget and checks what TreeEvents makes
 * of them. The fixture connects the models of a BookWindow to two QTreeViews and lays the tree
 * out, since a drop is aimed at a point and not at a key. drop() plays the drag's entry and the
 * drop itself; the tests then read the database, the tree and the messages.
 */
#include "core/data/recordarrays.h"
#include "library/join/bookwindowview.h"
#include "library/join/treeevents.h"
#include "library/librarycommands.h"
#include "mainwindow/bookwindow.h"

#include "library/core/librarydb.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeView>

using namespace library;

class TreeEventsTest : public LibraryDb
{
protected:
    void SetUp() override
    {
        LibraryDb::SetUp();
        category("01", "玄幻");
        novel("000001", "甲", QVariant(), 1);
        novel("000002", "乙", QVariant(), 2);
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        ASSERT_TRUE(book->FillNavTree());
        view = std::make_unique<BookWindowView>(*book);
        commands = std::make_unique<LibraryCommands>(*ctx, *view, arrays);
        tree.setModel(&book->tree());
        list.setModel(&book->list());
        // A row has a valid rectangle only when its parents are expanded and the tree is laid out,
        // so this comes before any call to pointOf().
        tree.expandAll();
        tree.resize(300, 400);
        tree.show();
        tree.doItemsLayout();
        QApplication::processEvents();
        events = std::make_unique<TreeEvents>(&tree, &list, *book, *commands);
    }
    QPoint pointOf(const QString& key)
    {
        // indexOfKey() gives the position of the key in the model, and indexOf() turns that into
        // the QModelIndex the widget needs.
        const QModelIndex index = book->tree().indexOf(book->tree().indexOfKey(key));
        tree.scrollTo(index);
        const QRect rect = tree.visualRect(index);
        EXPECT_TRUE(rect.isValid()) << qPrintable(key);
        return rect.center();
    }
    void drop(const QPoint& at)
    {
        // The events keep only a pointer to the data. sendEvent() returns after delivery, so an
        // object on the stack lives long enough.
        QMimeData data;
        data.setData(TreeEvents::mimeType(), "栏目000001");
        // Qt delivers a drop only to the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    }

    // Reverse destruction takes events first, then the two widgets, and only then the book that
    // owns their models.
    core::RecordArrays arrays;
    std::unique_ptr<mainwindow::BookWindow> book;
    std::unique_ptr<BookWindowView> view;
    std::unique_ptr<LibraryCommands> commands;
    QTreeView tree;
    QTreeView list;
    std::unique_ptr<TreeEvents> events;
};

TEST_F(TreeEventsTest, ADropOnACategoryMovesTheSelectedRows)
{
    ASSERT_TRUE(view->selectNode("栏目"));
    book->selectRow(book->list().positionOfKey("栏目000001"), true);
    // A novel's node is no target: the message appears and the selected row stays selected, so the
    // second drop can still move it.
    drop(pointOf("栏目000002"));
    EXPECT_EQ(sink.messages, QStringList({"请拖到相应的分类处"}));
    drop(pointOf("组别01"));
    EXPECT_EQ(value("select LB from book_novel where NovelID='000001'").toString(), "01");
    EXPECT_EQ(view->parentKey("栏目000001"), "组别01");
    EXPECT_FALSE(events->bIsDragging);
}

TEST_F(TreeEventsTest, DoubleClickUpdatesANovelUnlessBusy)
{
    int updates = 0;
    events->updateSelected = [&] { ++updates; };
    ASSERT_TRUE(view->selectNode("栏目000002"));
    // The index is invalid on purpose, for the update goes by the selected node. The second signal
    // comes during a download and must not count, which leaves updates at 1.
    emit tree.doubleClicked(QModelIndex());
    book->bIsDownloading = true;
    emit tree.doubleClicked(QModelIndex());
    EXPECT_EQ(updates, 1);
}
