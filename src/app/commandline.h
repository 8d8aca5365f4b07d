// What the command line asks before the program starts: a version or usage text printed by itself, and whether the
// web engine's own messages reach the terminal.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

class CommandLine
{
public:
    // The text to print and end with, for a command line that only asks (--version/-v, --help/-h) or holds an
    // option the program does not know (then *status is 2 and the text, the usage, goes to standard error; else 0);
    // a null string when the program is to start. Nothing is read or written to answer it. Qt's own options
    // (-platform, -style …) and what follows --webEngineArgs (the web engine's) pass.
    static QString answer(const QStringList& arguments, int* status = nullptr);

    // The program's version, as the build names it.
    static QString version();

    // The environment variable that lets the web engine's messages through: "1" (any value but "" and "0").
    static QString engineLogVariable() { return QStringLiteral("PELVORA_ENGINE_LOG"); }
    // Keeps the web engine's messages (Chromium's log, the pages' script console, the engine's start-up report)
    // off the terminal unless the variable asks for them. Called before the application object is made; rules in
    // QT_LOGGING_RULES still win. True when it quietened them.
    static bool quietEngineUnlessAsked();
};

} // namespace app
