// The tools' commands: options, the environment check and the music player.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

// Menus
inline constexpr CommandName mnuMusicVolume{"mnuMusicVolume"};

// Commands
inline constexpr CommandName mnuProp{"mnuProp"};
inline constexpr CommandName mnuCheck{"mnuCheck"};
inline constexpr CommandName mnuMusicList{"mnuMusicList"};
inline constexpr CommandName mnuMusicPlay{"mnuMusicPlay"};
inline constexpr CommandName mnuMusicPrev{"mnuMusicPrev"};
inline constexpr CommandName mnuMusicNext{"mnuMusicNext"};
inline constexpr CommandName mnuMusicPause{"mnuMusicPause"};
inline constexpr CommandName mnuMusicStop{"mnuMusicStop"};
// The volume levels, loudest first.
inline constexpr CommandName mnuMusicVol[] = {CommandName{"mnuMusicVol1"}, CommandName{"mnuMusicVol2"},
                                              CommandName{"mnuMusicVol3"}, CommandName{"mnuMusicVol4"},
                                              CommandName{"mnuMusicVol5"}};

} // namespace core::cmd
