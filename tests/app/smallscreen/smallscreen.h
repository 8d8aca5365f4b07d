// The small screen the tests of this folder run on (see main.cpp).
#pragma once

namespace smallscreen {

inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 600;
// False when no X server of that size could be started: the tests skip.
inline bool serverStarted = false;

} // namespace smallscreen
