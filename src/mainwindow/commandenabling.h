// Which commands are enabled for what the tree has selected and whether an update or a build runs.
#pragma once

#include <QStringList>

namespace mainwindow {

class CommandTable;

class CommandEnabling
{
public:
    enum class Node { Root, Category, Novel };
    enum class State { NovelIdle, NovelBusy, OtherEmpty, OtherBusy, OtherIdle };

    static State stateFor(Node node, int treeCount, bool busy);
    // Applies the table for the state; build: an e-book or page build runs.
    static void apply(CommandTable& table, Node node, int treeCount, bool busy, bool build);
    // The commands and buttons the table sets.
    static QStringList rowNames();
};

} // namespace mainwindow
