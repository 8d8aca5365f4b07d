// The e-books' commands: the bookcase, the compiled, text and collected e-books, the volume and contents
// pages, the imports, the decompiler and the overview.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuInOut{"mnuInOut"};

// Commands
inline constexpr CommandName mnuMyBooks{"mnuMyBooks"};
inline constexpr CommandName mnuBook{"mnuBook"};
inline constexpr CommandName mnuBookTxt{"mnuBookTxt"};
inline constexpr CommandName mnuVolumeText{"mnuVolumeText"};
inline constexpr CommandName mnuBookDoc{"mnuBookDoc"};
inline constexpr CommandName mnuBookText2{"mnuBookText2"};
inline constexpr CommandName mnuVolText2{"mnuVolText2"};
inline constexpr CommandName mnuListAgain{"mnuListAgain"};
inline constexpr CommandName extBooks{"extBooks"};
inline constexpr CommandName extVolumeFileGen{"extVolumeFileGen"};
inline constexpr CommandName extListFileGen{"extListFileGen"};
inline constexpr CommandName mnuGetchm{"mnuGetchm"};
inline constexpr CommandName mnuGetFolder{"mnuGetFolder"};
inline constexpr CommandName mnuGetDownNovel{"mnuGetDownNovel"};
inline constexpr CommandName mnuChm2Htm{"mnuChm2Htm"};
inline constexpr CommandName mnuGetLocalFile{"mnuGetLocalFile"};
inline constexpr CommandName mnuTotalView{"mnuTotalView"};

} // namespace core::cmd
