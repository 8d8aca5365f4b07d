// The main window's own menus, popups and commands: the menu bar, the popups every subsystem fills, the
// chapter marks, the bars and skins of the view menu and the tray's 退出.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus and popups
inline constexpr CommandName mnuNovel{"mnuNovel"};
inline constexpr CommandName extmnuTitle{"extmnuTitle"};
inline constexpr CommandName mnuView{"mnuView"};
inline constexpr CommandName mnuInfo{"mnuInfo"};
inline constexpr CommandName mnuMusic{"mnuMusic"};
inline constexpr CommandName mnuH{"mnuH"};
inline constexpr CommandName extBookBatch{"extBookBatch"};
inline constexpr CommandName mnuTray{"mnuTray"};
inline constexpr CommandName mnuBookMore{"mnuBookMore"};
inline constexpr CommandName extLog{"extLog"};
inline constexpr CommandName mnuSkin{"mnuSkin"};
// The line above 退出 in the novel menu, hidden with it in the tree's popup.
inline constexpr CommandName N19{"N19"};

// Commands
inline constexpr CommandName mnuExit{"mnuExit"};
inline constexpr CommandName extLogRead{"extLogRead"};
inline constexpr CommandName extLogNotRead{"extLogNotRead"};
inline constexpr CommandName extLogAllRead{"extLogAllRead"};
inline constexpr CommandName extLogAllNotRead{"extLogAllNotRead"};
inline constexpr CommandName mnuToolbar{"mnuToolbar"};
inline constexpr CommandName mnuStatusBar{"mnuStatusBar"};
inline constexpr CommandName mnuNav{"mnuNav"};
inline constexpr CommandName mnuCellLine{"mnuCellLine"};
inline constexpr CommandName mnuSkin1{"mnuSkin1"};
inline constexpr CommandName mnuSkin2{"mnuSkin2"};
inline constexpr CommandName mnuExitTray{"mnuExitTray"};

} // namespace core::cmd
