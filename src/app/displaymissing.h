// Started where no window can show (no display named, or one that cannot be reached), Qt would end the program with
// its own English lines about platform plugins and an abort. The user reads only the program's words on what is
// missing and what to do, and the program ends with status 1.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

class DisplayMissing
{
public:
    // True when nothing names a display or a platform to show windows on (no DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM in the environment, no -platform among the arguments): decided before Qt looks for one.
    static bool nothingToShowOn(const QStringList& arguments);
    // Prints the program's words for the display the environment names to standard error.
    static void say();
    // Holds Qt's messages back while the application is made: a display named but out of reach ends the program with
    // the program's words alone; done(), once the application stands, passes on what Qt said meanwhile.
    static void watch();
    static void done();
    // What is said for the display the environment names (the values of DISPLAY, WAYLAND_DISPLAY and
    // QT_QPA_PLATFORM).
    static QString explanation(const QString& display, const QString& wayland, const QString& platform);
};

} // namespace app
