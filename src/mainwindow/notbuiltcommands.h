// The commands whose windows are not built yet, in one list: they show where they belong, greyed for good, and
// the README's "Not working yet" names the same. A subsystem that builds one takes it off this list and declares it
// with its handler.
#pragma once

namespace core {
class CommandSet;
}

namespace mainwindow {

void declareNotBuiltCommands(core::CommandSet& set);

} // namespace mainwindow
