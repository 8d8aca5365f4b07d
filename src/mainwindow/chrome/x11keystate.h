// Stands in for the platform's "is this key held down now" while the window is hidden: the X server's key map
// (XQueryKeymap), read without grabbing any key. Elsewhere (offscreen, Wayland without XWayland) it falls back to
// the keys this program's own windows saw pressed.
#pragma once

namespace mainwindow {

class X11KeyState
{
public:
    // qtKey: a Qt key code (Qt::Key_A …, Qt::Key_Shift).
    static bool isDown(int qtKey);
    // True when the key map of an X server is being read.
    static bool available();
};

} // namespace mainwindow
