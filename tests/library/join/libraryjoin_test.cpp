#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"
#include "mainwindow/bookwindow.h"

#include "library/core/librarydb.h"

#include <QHash>
#include <QTreeView>
#include <QWidget>

using namespace library;

using LibraryJoinTest = LibraryDb;

TEST_F(LibraryJoinTest, EveryCommandIsJoinedAndRuns)
{
    category("01", "玄幻");
    novel("000001", "甲", "01", 1);
    mainwindow::BookWindow book(*ctx);
    ASSERT_TRUE(book.FillNavTree());
    QWidget window;
    QTreeView tree, list;
    QHash<QString, std::function<void()>> joined;
    QStringList triggered;
    LibraryJoin join(
        *ctx, book, &window, &tree, &list,
        [&](const QString& name, std::function<void()> handler) { joined.insert(name, std::move(handler)); },
        [&](const QString& name) { triggered << name; });
    const QStringList names = LibraryJoin::commandNames();
    EXPECT_EQ(QSet<QString>(joined.keyBegin(), joined.keyEnd()), QSet<QString>(names.begin(), names.end()));

    // Delete with the tree unfocused hands over to the chapter deletion of the window.
    book.selectAndShowNode(book.tree().indexOfKey("栏目000001"));
    joined.value("mnuDelete")();
    EXPECT_EQ(triggered, QStringList({"extTitleDel"}));
    // Edit on a category: the message only.
    book.selectAndShowNode(book.tree().indexOfKey("组别01"));
    joined.value("mnuEdit")();
    EXPECT_EQ(sink.messages, QStringList({"请选择具体的小说"}));
    joined.value("mnuLBUp")();
    EXPECT_EQ(sink.messages.size(), 1); // first category: nothing, no message
}
