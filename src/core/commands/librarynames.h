// The library's commands: novels, categories, their order and moves, the list files and the novel list's
// batch popup.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuBookOrder{"mnuBookOrder"};
// The string repeats the identifier letter for letter. Nothing compares the two at compile time,
// so a rename has to change both.
inline constexpr CommandName mnuBookGo{"mnuBookGo"};
inline constexpr CommandName mnuLB{"mnuLB"};
// A menu, two letters short of the command mnuLBMoveTo. Both are CommandName, so the compiler
// accepts one in place of the other.
inline constexpr CommandName mnuLBMove{"mnuLBMove"};

// Commands
inline constexpr CommandName mnuNew{"mnuNew"};
inline constexpr CommandName mnuEdit{"mnuEdit"};
inline constexpr CommandName mnuDelete{"mnuDelete"};
// Separate from mnuFind in editornames.h, which names the find-and-replace tool.
inline constexpr CommandName mnuBookFind{"mnuBookFind"};
inline constexpr CommandName mnuBookOrderByTitle{"mnuBookOrderByTitle"};
inline constexpr CommandName mnuBookOrderByDate{"mnuBookOrderByDate"};
inline constexpr CommandName mnuBookUp{"mnuBookUp"};
inline constexpr CommandName mnuBookDown{"mnuBookDown"};
inline constexpr CommandName mnuMoveToType{"mnuMoveToType"};
inline constexpr CommandName mnuNovelFolder{"mnuNovelFolder"};
inline constexpr CommandName mnuLBAdd{"mnuLBAdd"};
inline constexpr CommandName mnuLBEdit{"mnuLBEdit"};
inline constexpr CommandName mnuLBUp{"mnuLBUp"};
inline constexpr CommandName mnuLBDown{"mnuLBDown"};
inline constexpr CommandName mnuLBMoveTo{"mnuLBMoveTo"};
inline constexpr CommandName mnuImportList{"mnuImportList"};
inline constexpr CommandName mnuExportList{"mnuExportList"};
inline constexpr CommandName mnuChangeListUrl{"mnuChangeListUrl"};
// Two more batch names, mnuVolumeBatchReNew and mnuOtherInfoBatchReNew, stand in runnames.h; a
// change to the batch commands may have to cover both headers.
inline constexpr CommandName mnuBatchNotReNew{"mnuBatchNotReNew"};
inline constexpr CommandName mnuBatchReNew{"mnuBatchReNew"};
inline constexpr CommandName mnuBatchSiteSign{"mnuBatchSiteSign"};
inline constexpr CommandName mnuBatchBookReNew{"mnuBatchBookReNew"};
inline constexpr CommandName mnuBatchDelete{"mnuBatchDelete"};

} // namespace core::cmd
