// The site rules' and the novel search's commands.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

inline constexpr CommandName mnuSite{"mnuSite"};
inline constexpr CommandName mnuSiteSignSet{"mnuSiteSignSet"};
inline constexpr CommandName mnuLastSearch{"mnuLastSearch"};

} // namespace core::cmd
