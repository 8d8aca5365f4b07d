/*
 * Sets the window's commands from one table, with a row per command and a column per state.
 * stateFor reduces the selected node, the size of the tree and the busy flag to a state; apply
 * reads that column of kRows and writes the results to the CommandTable. A Keep cell leaves the
 * command as it was, so the outcome can depend on the states passed through before.
 */
#include "mainwindow/commandenabling.h"

#include "core/commands/chapternames.h"
#include "core/commands/chromenames.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/readingnames.h"
#include "core/commands/runnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "mainwindow/commandtable.h"

namespace mainwindow {

namespace {

namespace cmd = core::cmd;

// On and Off are fixed answers and Keep changes nothing. NoBuild enables the command unless a
// build runs; Cat enables it when a category is selected.
enum V : char { On, Off, Keep, NoBuild, Cat };

// The number of a CommandEnabling::State is the index into v, so the cells must stay in the order
// of that enum.
struct Row
{
    core::CommandName name;
    V v[5]; // N-idle, N-busy, O-empty, O-busy, O-idle
};

// In the order the settings are applied.
const Row kRows[] = {
    {cmd::mnuNew, {On, Keep, On, On, On}},
    {cmd::mnuEdit, {On, On, Off, Off, Off}},
    {cmd::mnuReNew, {On, Off, Off, Off, Off}},
    {cmd::mnuAllReNew, {On, Off, Off, Off, On}},
    {cmd::mnuStop, {On, On, Off, On, On}},
    {cmd::mnuBook, {NoBuild, Off, Off, Off, Off}},
    {cmd::mnuBookTxt, {NoBuild, Off, Off, Off, Off}},
    {cmd::mnuBookMore, {NoBuild, Off, Off, Off, Off}},
    {cmd::mnuDelete, {On, On, Off, Off, Cat}},
    {cmd::mnuBackUp, {On, Off, On, Off, On}},
    {cmd::extContentReNew, {On, Off, Keep, Keep, On}},
    {cmd::extNewContent, {On, Off, Keep, Keep, On}},
    {cmd::extInsertContent, {On, Off, Keep, Keep, On}},
    {cmd::extContentProp, {On, Off, Keep, Keep, On}},
    {cmd::Toolbar1::New, {On, Keep, On, On, On}},
    {cmd::Toolbar1::Edit, {On, On, Off, Off, Off}},
    {cmd::Toolbar1::Delete, {On, On, Off, Off, Cat}},
    {cmd::Toolbar1::Book, {NoBuild, Off, Off, Off, Off}},
    {cmd::Toolbar1::AllReNew, {On, Off, Off, Off, On}},
    {cmd::tbrWeb::ContentReNew, {On, Off, Off, Off, On}},
    {cmd::tbrWeb::AddContent, {On, Off, Off, Off, On}},
    {cmd::tbrWeb::ContentProp, {On, Off, Off, Off, On}},
    // Conversions rewrite chapter files: never while a download writes them.
    {cmd::mnuSetGood, {On, Off, Off, Off, Off}},
    {cmd::mnubig5, {On, Off, Off, Off, Off}},
    {cmd::mnuGB2312, {On, Off, Off, Off, Off}},
    {cmd::mnuAutoTypeset, {On, Off, Off, Off, Off}},
    {cmd::mnubig5charset, {On, Off, Off, Off, Off}},
    {cmd::mnugb2312charset, {On, Off, Off, Off, Off}},
    {cmd::extContentSetGood, {Off, Off, Off, Off, On}},
};
} // namespace

// For a novel busy alone decides. For the other nodes a treeCount below 2 comes before busy: a
// category with a count of 1 gives OtherEmpty even during an update, with a count of 5 OtherBusy
// or OtherIdle.
CommandEnabling::State CommandEnabling::stateFor(Node node, int treeCount, bool busy)
{
    if (node == Node::Novel)
        return busy ? State::NovelBusy : State::NovelIdle;
    if (treeCount < 2)
        return State::OtherEmpty;
    return busy ? State::OtherBusy : State::OtherIdle;
}

// extmnuTitle has no row, so it is not listed here although apply shows and hides it.
QStringList CommandEnabling::rowNames()
{
    QStringList names;
    for (const Row& row : kRows)
        names << row.name.toString();
    return names;
}

void CommandEnabling::apply(CommandTable& table, Node node, int treeCount, bool busy, bool build)
{
    const State state = stateFor(node, treeCount, busy);
    table.setVisible(cmd::extmnuTitle, node == Node::Novel);
    const int column = int(state);
    for (const Row& row : kRows) {
        const core::CommandName name = row.name;
        // Take mnuDelete with a category selected, a count of 5 and nothing running: the state is
        // OtherIdle, column 4, and its Cat cell enables the command. With the root selected the
        // same cell disables it.
        switch (row.v[column]) {
        case On:
            table.setEnabled(name, true);
            break;
        case Off:
            table.setEnabled(name, false);
            break;
        case Keep:
            break;
        case NoBuild:
            // The rows use this for an idle novel; in the other four states the same commands are
            // off whether or not a build runs.
            table.setEnabled(name, !build);
            break;
        case Cat:
            table.setEnabled(name, node == Node::Category);
            break;
        }
    }
}

} // namespace mainwindow
