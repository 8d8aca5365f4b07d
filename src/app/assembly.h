// The application's assembly of the main window: the engines and their joins around frmBook, made once, each
// declaring its commands and the hooks it needs in the window's command set. The program and the window tests build
// the window through here:
//
//   mainwindow::frmBook window(ctx, registry, app::Assembly::assemble);
#pragma once

#include "app/handoff.h"

#include <QObject>

namespace core {
class CommandSet;
}
namespace mainwindow {
class frmBook;
}

namespace app {

class InstanceGuard;
class RunJoin;

class Assembly : public QObject
{
    Q_OBJECT
public:
    // The window's assembler (frmBook::Assembler).
    static void assemble(mainwindow::frmBook& window, core::CommandSet& set);
    // The assembly of a window built through assemble().
    static Assembly& of(const mainwindow::frmBook& window);

    RunJoin& runs() { return *runs_; }
    // The hand-off field a later start writes into.
    HandOff& handOff() { return handOff_; }
    // A later start's hand-off arrives in the hand-off field; a later start alone brings the window forward.
    void listen(InstanceGuard& guard);
    // Writes the contents pages of these novels again from their rows, one novel a turn of the event loop (what a
    // killed run left behind them, found by the start-up sweep). A page that cannot be written is named.
    void bringContentsPagesUp(const QStringList& NovelIDs);

private:
    explicit Assembly(mainwindow::frmBook& window);
    void build(core::CommandSet& set);

    mainwindow::frmBook& window_;
    RunJoin* runs_ = nullptr;
    HandOff handOff_;
};

} // namespace app
