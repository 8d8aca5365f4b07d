// The editor's commands in the main window: the chapter menu's 编辑 and the find-and-replace tool.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName extEdit{"extEdit"};

// Commands
inline constexpr CommandName mnuFind{"mnuFind"};

} // namespace core::cmd
