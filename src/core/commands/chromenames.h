// The commands of the window's chrome: help, about, the tray's 打开, the toolbar customisation and the launchers.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

inline constexpr CommandName mnuHelp{"mnuHelp"};
inline constexpr CommandName mnuDayTip{"mnuDayTip"};
inline constexpr CommandName mnuNews{"mnuNews"};
inline constexpr CommandName mnuMail{"mnuMail"};
inline constexpr CommandName mnuAbout{"mnuAbout"};
inline constexpr CommandName mnuToolbarDefine{"mnuToolbarDefine"};
inline constexpr CommandName mnuViewTray{"mnuViewTray"};
inline constexpr CommandName mnuBackUp{"mnuBackUp"};

} // namespace core::cmd
