#include "mainwindow/commandenabling.h"

#include "mainwindow/commandtable.h"

namespace mainwindow {

namespace {
enum V : char { On, Off, Keep, NoBuild, Cat };

struct Row
{
    const char* name;
    V v[5]; // N-idle, N-busy, O-empty, O-busy, O-idle
};

// In the order the settings are applied.
const Row kRows[] = {
    {"mnuNew", {On, Keep, On, On, On}},
    {"mnuEdit", {On, On, Off, Off, Off}},
    {"mnuReNew", {On, Off, Off, Off, Off}},
    {"mnuAllReNew", {On, Off, Off, Off, On}},
    {"mnuStop", {On, On, Off, On, On}},
    {"mnuBook", {NoBuild, Off, Off, Off, Off}},
    {"mnuBookTxt", {NoBuild, Off, Off, Off, Off}},
    {"mnuBookMore", {NoBuild, Off, Off, Off, Off}},
    {"mnuDelete", {On, On, Off, Off, Cat}},
    {"mnuBackUp", {On, Off, On, Off, On}},
    {"extContentReNew", {On, Off, Keep, Keep, On}},
    {"extNewContent", {On, Off, Keep, Keep, On}},
    {"extInsertContent", {On, Off, Keep, Keep, On}},
    {"extContentProp", {On, Off, Keep, Keep, On}},
    {"Toolbar1.New", {On, Keep, On, On, On}},
    {"Toolbar1.Edit", {On, On, Off, Off, Off}},
    {"Toolbar1.Delete", {On, On, Off, Off, Cat}},
    {"Toolbar1.Book", {NoBuild, Off, Off, Off, Off}},
    {"Toolbar1.AllReNew", {On, Off, Off, Off, On}},
    {"tbrWeb.ContentReNew", {On, Off, Off, Off, On}},
    {"tbrWeb.AddContent", {On, Off, Off, Off, On}},
    {"tbrWeb.ContentProp", {On, Off, Off, Off, On}},
    // Conversions rewrite chapter files: never while a download writes them.
    {"mnuSetGood", {On, Off, Off, Off, Off}},
    {"mnubig5", {On, Off, Off, Off, Off}},
    {"mnuGB2312", {On, Off, Off, Off, Off}},
    {"mnuAutoTypeset", {On, Off, Off, Off, Off}},
    {"mnubig5charset", {On, Off, Off, Off, Off}},
    {"mnugb2312charset", {On, Off, Off, Off, Off}},
    {"extContentSetGood", {Off, Off, Off, Off, On}},
};
} // namespace

CommandEnabling::State CommandEnabling::stateFor(Node node, int treeCount, bool busy)
{
    if (node == Node::Novel)
        return busy ? State::NovelBusy : State::NovelIdle;
    if (treeCount < 2)
        return State::OtherEmpty;
    return busy ? State::OtherBusy : State::OtherIdle;
}

QStringList CommandEnabling::rowNames()
{
    QStringList names;
    for (const Row& row : kRows)
        names << QString::fromLatin1(row.name);
    return names;
}

void CommandEnabling::apply(CommandTable& table, Node node, int treeCount, bool busy, bool build)
{
    const State state = stateFor(node, treeCount, busy);
    table.setVisible(QStringLiteral("extmnuTitle"), node == Node::Novel);
    const int column = int(state);
    for (const Row& row : kRows) {
        const QString name = QString::fromLatin1(row.name);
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
            table.setEnabled(name, !build);
            break;
        case Cat:
            table.setEnabled(name, node == Node::Category);
            break;
        }
    }
}

} // namespace mainwindow
