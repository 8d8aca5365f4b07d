// The chapter list's editing commands: adding, splitting and joining, ordering, moving, volumes, selecting
// and jumping.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuAddContent{"mnuAddContent"};
// CommandSet::check() accepts a menu named in in() only when a declaration of kind Menu carries
// the same text, so a constant used as a menu needs its own CommandSet::menu() call.
inline constexpr CommandName mnuApartTogether{"mnuApartTogether"};
inline constexpr CommandName mnuContentOrder{"mnuContentOrder"};
inline constexpr CommandName mnuContentGo{"mnuContentGo"};
inline constexpr CommandName mnuSelect{"mnuSelect"};
inline constexpr CommandName mnuJump{"mnuJump"};

// Commands
inline constexpr CommandName extNewContent{"extNewContent"};
// CommandName keeps just the pointer it is given, so the text must outlive every use, as a string
// literal does. Lookup and comparison go by that text and not by the constant: two constants with
// equal text would be one name, and check() would report the second declaration as declared twice.
inline constexpr CommandName extInsertContent{"extInsertContent"};
inline constexpr CommandName mnuBatchContent{"mnuBatchContent"};
inline constexpr CommandName extContentProp{"extContentProp"};
inline constexpr CommandName mnuBatchAddBook{"mnuBatchAddBook"};
inline constexpr CommandName mnuContentApart{"mnuContentApart"};
inline constexpr CommandName mnuContentTogether{"mnuContentTogether"};
inline constexpr CommandName mnuOrderByTitle{"mnuOrderByTitle"};
inline constexpr CommandName mnuOrderByTime{"mnuOrderByTime"};
inline constexpr CommandName mnuOrderByUrl{"mnuOrderByUrl"};
inline constexpr CommandName mnuUp{"mnuUp"};
inline constexpr CommandName mnuDown{"mnuDown"};
inline constexpr CommandName mnuContentMove{"mnuContentMove"};
inline constexpr CommandName mnuVolumeSet{"mnuVolumeSet"};
inline constexpr CommandName mnuSelectAll{"mnuSelectAll"};
inline constexpr CommandName mnuSelectNotReaded{"mnuSelectNotReaded"};
inline constexpr CommandName mnuSelectReaded{"mnuSelectReaded"};
inline constexpr CommandName mnuSelectOther{"mnuSelectOther"};
inline constexpr CommandName mnuSelSingleLine{"mnuSelSingleLine"};
// A different name from mnuSelectNotReaded above. Both constants exist, so the compiler does not
// notice when one is used in place of the other.
inline constexpr CommandName mnuSelectNotRead{"mnuSelectNotRead"};
inline constexpr CommandName mnuSelectFirst{"mnuSelectFirst"};
inline constexpr CommandName mnuSelectLast{"mnuSelectLast"};
inline constexpr CommandName mnuTitleWidth{"mnuTitleWidth"};

} // namespace core::cmd
