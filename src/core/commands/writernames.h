// The writing workspace's command.
#pragma once

#include "core/commands/commandname.h"

namespace core::cmd {

inline constexpr CommandName mnuWriter{"mnuWriter"};

} // namespace core::cmd
