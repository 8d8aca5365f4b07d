#include "core/commands/commandset.h"
#include "core/commands/librarynames.h"
#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"
#include "mainwindow/bookwindow.h"

#include "library/core/librarydb.h"

#include <QHash>
#include <QTreeView>
#include <QWidget>

namespace cmd = core::cmd;

using namespace library;

using LibraryJoinTest = LibraryDb;

TEST_F(LibraryJoinTest, EveryCommandIsJoinedAndRuns)
{
    category("01", "玄幻");
    novel("000001", "甲", "01", 1);
    chapter("000001", "第1章");
    mainwindow::BookWindow book(*ctx);
    ASSERT_TRUE(book.FillNavTree());
    QWidget window;
    QTreeView tree, list;
    core::CommandSet set;
    QStringList triggered;
    LibraryJoin join(*ctx, book, &window, &tree, &list, set,
                     [&](core::CommandName name) { triggered << name.toString(); });
    // The moves of a novel sit with the other novel commands, the batch commands in the list's popup.
    EXPECT_TRUE(set.find(cmd::mnuBookUp)->menus.contains("mnuBookGo"));
    EXPECT_TRUE(set.find(cmd::mnuBatchDelete)->menus.contains("extBookBatch"));
    EXPECT_EQ(set.find(cmd::mnuDelete)->shortcut, "Del");

    // Delete with the tree unfocused and a row chosen hands over to the chapter deletion of the window.
    book.selectAndShowNode(book.tree().indexOfKey("栏目000001"));
    book.selectRow(1, true);
    set.trigger(cmd::mnuDelete);
    EXPECT_EQ(triggered, QStringList({"extTitleDel"}));
    // Edit on a category: the message only.
    book.selectAndShowNode(book.tree().indexOfKey("组别01"));
    set.trigger(cmd::mnuEdit);
    EXPECT_EQ(sink.messages, QStringList({"请选择具体的小说"}));
    set.trigger(cmd::mnuLBUp);
    EXPECT_EQ(sink.messages.size(), 1); // first category: nothing, no message
}
