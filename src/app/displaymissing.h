// Started where no window can show (no display named, or one that cannot be reached), Qt ends the program with its own
// English lines about platform plugins and an abort. The user is told in the program's words what is missing and
// what to do, after Qt's lines, and the program ends with status 1.
#pragma once

#include <QString>

namespace app {

class DisplayMissing
{
public:
    // Watches Qt's messages while the application is made; done() when it stands.
    static void watch();
    static void done();
    // What is said for the display the environment names (the values of DISPLAY, WAYLAND_DISPLAY and
    // QT_QPA_PLATFORM).
    static QString explanation(const QString& display, const QString& wayland, const QString& platform);
};

} // namespace app
