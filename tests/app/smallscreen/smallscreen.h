// The screen the tests of this folder run on (see main.cpp): 1024×600, the smallest a laptop of today has, unless
// PELVORA_TEST_SCREEN names another ("1280x1024").
#pragma once

namespace smallscreen {

inline int width = 1024;
inline int height = 600;
// False when no X server of that size could be started: the tests skip.
inline bool serverStarted = false;

} // namespace smallscreen
