// What the command line asks before the program starts: a version or usage text printed by itself, and whether the
// web engine's own messages reach the terminal.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

class CommandLine
{
public:
    // The text to print and end with, for a command line that only asks (--version/-v, --help/-h) or holds what
    // the program does not take: an unknown option, an argument that is not an address it can add (one http(s)
    // address, or "addnew" and the address: addnew alone, or with an empty or other word, is refused too), or the
    // program's scheme around anything but an http(s) address (then
    // *status is 2 and the text, the usage, goes to standard error; else 0); a null string when the program is to
    // start. Nothing is read or written to answer it. Qt's own options (-platform, -style …) and what follows
    // --webEngineArgs (the web engine's) pass.
    static QString answer(const QStringList& arguments, int* status = nullptr);

    // The program's own scheme, which its hand-off launcher answers for a browser's bookmark or link.
    static QString handoffScheme() { return QStringLiteral("pelvora-addnew"); }
    // True when the text begins with the program's scheme.
    static bool inHandoffScheme(const QString& text);
    // The http(s) address an argument hands over: an http(s) address as it is, or the one the program's scheme
    // carries ("pelvora-addnew:https://…", also percent-encoded as a bookmark may send it). Null for anything else,
    // so a link can hand the program nothing but a web address for its add-novel dialog.
    static QString webAddressOf(const QString& argument);
    // What an addnew command line hands over: "address" or "address||title", the quotes and the old one-word form's
    // separators taken off; the web address inside the program's scheme; "" for addnew alone. Null when the scheme
    // carries anything but a web address, a second address follows the first, or the line is no addnew line.
    static QString addNewText(const QStringList& arguments);
    // The longest address taken: browsers' own limit is about 2,000 characters, and no novel's contents page has a
    // longer one. A longer one is refused with a word, not cut short into another address.
    static constexpr qsizetype kMaxAddressLength = 2048;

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
