// The commands of the update and download runs: updates, stop, re-downloads, synchronisation, the download
// list and logs, the chapter deletion.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuReNewMenu{"mnuReNewMenu"};
// A menu, unlike the other mnuDown names in this header, which are commands.
inline constexpr CommandName mnuDownLog{"mnuDownLog"};

// Commands
inline constexpr CommandName mnuReNew{"mnuReNew"};
inline constexpr CommandName mnuReNewLB{"mnuReNewLB"};
inline constexpr CommandName mnuAllReNew{"mnuAllReNew"};
// Both toolbars have a Stop of their own (tbrWeb.Stop and Toolbar1.Stop), and mnuMusicStop in
// toolsnames.h belongs to the music player. None of them shares this string.
inline constexpr CommandName mnuStop{"mnuStop"};
inline constexpr CommandName mnuDownList{"mnuDownList"};
inline constexpr CommandName extTitleDel{"extTitleDel"};
inline constexpr CommandName extContentReNew{"extContentReNew"};
inline constexpr CommandName mnuReNewEmpty{"mnuReNewEmpty"};
inline constexpr CommandName mnuLackPicReNew{"mnuLackPicReNew"};
inline constexpr CommandName mnuPic2TxtReNew{"mnuPic2TxtReNew"};
inline constexpr CommandName mnuVolumeReNew{"mnuVolumeReNew"};
inline constexpr CommandName mnuOtherInfoReNew{"mnuOtherInfoReNew"};
inline constexpr CommandName mnuEqual{"mnuEqual"};
inline constexpr CommandName mnuDownToday{"mnuDownToday"};
inline constexpr CommandName mnuDownYesterday{"mnuDownYesterday"};
inline constexpr CommandName mnuDownBefDay{"mnuDownBefDay"};
// One constant for each number, where toolsnames.h keeps the volume levels in an array. There is
// no array to loop over here, so a further number needs its own constant.
inline constexpr CommandName mnuDown100{"mnuDown100"};
inline constexpr CommandName mnuDown200{"mnuDown200"};
inline constexpr CommandName mnuDown500{"mnuDown500"};
inline constexpr CommandName mnuDown1000{"mnuDown1000"};
inline constexpr CommandName mnuDownWait{"mnuDownWait"};
inline constexpr CommandName mnuDownError{"mnuDownError"};
// The word Batch is all that parts this name from mnuVolumeReNew; the next one differs from
// mnuOtherInfoReNew in the same way.
inline constexpr CommandName mnuVolumeBatchReNew{"mnuVolumeBatchReNew"};
inline constexpr CommandName mnuOtherInfoBatchReNew{"mnuOtherInfoBatchReNew"};

} // namespace core::cmd
