#include "mainwindow/notbuiltcommands.h"

#include "core/commands/commandset.h"

namespace mainwindow {

void declareNotBuiltCommands(core::CommandSet& set)
{
    // Every command of the window is built now. One whose window is missing goes here, for example:
    //   set.notBuilt(cmd::mnuBook, QStringLiteral("制作成电子书(chm格式)")).in(cmd::mnuNovel);
    Q_UNUSED(set);
}

} // namespace mainwindow
