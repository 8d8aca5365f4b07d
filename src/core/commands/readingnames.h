// The reading commands: bookmarks, full text, conversions, reading style, full screen and the pane's commands.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuTranContent{"mnuTranContent"};

// Commands
inline constexpr CommandName mnuBookmarkList{"mnuBookmarkList"};
inline constexpr CommandName mnuBookmarkManage{"mnuBookmarkManage"};
inline constexpr CommandName mnuBookmark{"mnuBookmark"};
inline constexpr CommandName mnuBookmarkEnter{"mnuBookmarkEnter"};
inline constexpr CommandName mnuAllText{"mnuAllText"};
inline constexpr CommandName mnuSetGood{"mnuSetGood"};
// Letter case varies in this group: mnubig5 is lower case, mnuGB2312 is not. Copy the spelling
// exactly, in the string as well as in the identifier.
inline constexpr CommandName mnubig5{"mnubig5"};
inline constexpr CommandName mnuGB2312{"mnuGB2312"};
inline constexpr CommandName mnubig5charset{"mnubig5charset"};
// Differs from mnuGB2312 in letter case as well as in the suffix, so adding charset to that name
// does not give this one.
inline constexpr CommandName mnugb2312charset{"mnugb2312charset"};
inline constexpr CommandName mnuAutoTypeset{"mnuAutoTypeset"};
// Three names in this header share the ending SetGood. Each has its own string, so search for the
// full name, not the ending.
inline constexpr CommandName mnuAllSetGood{"mnuAllSetGood"};
inline constexpr CommandName extContentSetGood{"extContentSetGood"};
inline constexpr CommandName mnuContentSet{"mnuContentSet"};
inline constexpr CommandName mnuAllScreen{"mnuAllScreen"};
inline constexpr CommandName extIEOpen{"extIEOpen"};
inline constexpr CommandName extContentEdit{"extContentEdit"};
inline constexpr CommandName mnuModel{"mnuModel"};
inline constexpr CommandName mnuNovelArray{"mnuNovelArray"};

} // namespace core::cmd
