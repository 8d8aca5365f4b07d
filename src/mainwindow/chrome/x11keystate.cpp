/*
 * Answers whether a key is held at this moment. With an X11 display, isDown asks the server for
 * its key map, which also covers keys pressed in other programs' windows; without one it asks
 * core::widgets::IsKeyDown.
 */
#include "mainwindow/chrome/x11keystate.h"

#include "core/widgets/keystate.h"

#include <QGuiApplication>

#ifdef PELVORA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace mainwindow {

namespace {

#ifdef PELVORA_HAVE_X11
Display* display()
{
    // Null without an application object or on a platform other than X11, which sends isDown to
    // its fallback.
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

bool keysymDown(Display* dpy, const char keys[32], KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    // The map has one bit per key code: code 50 is byte 6, bit 2. Code 0 means that no key carries
    // the keysym.
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}
#endif

} // namespace

bool X11KeyState::available()
{
#ifdef PELVORA_HAVE_X11
    return display() != nullptr;
#else
    return false;
#endif
}

bool X11KeyState::isDown(int qtKey)
{
#ifdef PELVORA_HAVE_X11
    if (Display* dpy = display()) {
        char keys[32] = {};
        XQueryKeymap(dpy, keys);
        if (qtKey == Qt::Key_Shift)
            return keysymDown(dpy, keys, XK_Shift_L) || keysymDown(dpy, keys, XK_Shift_R);
        // Qt's codes of printable keys are their Latin-1 characters, letters in upper case; X names both cases.
        if (qtKey >= 0x20 && qtKey <= 0xFF)
            return keysymDown(dpy, keys, static_cast<KeySym>(qtKey)) ||
                   keysymDown(dpy, keys, static_cast<KeySym>(QChar(qtKey).toLower().unicode()));
        // Other keys, Ctrl for instance, count as up here; the fallback is not asked once there is
        // a display.
        return false;
    }
#endif
    return core::widgets::IsKeyDown(qtKey);
}

} // namespace mainwindow
