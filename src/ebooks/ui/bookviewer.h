// Opens a book file (a finished e-book, a bookcase entry, the help file) with the desktop's program, and where the
// desktop has none or its program fails, a compiled help file in the program's own help window: xdg-open's exit
// status is awaited on the event loop, never in a loop of its own.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace core {
class ProgramContext;
}

namespace ebooks {

class BookViewer
{
public:
    enum class Purpose {
        Read,        // a book the user opens: the help window takes it over silently
        Built,       // a book just made: the help window takes it over and a message says where the file is
        Help,        // the help file, for a user who prefers the desktop's viewer: as Read, on the topic given
        AlreadyShown // the help window's 用系统程序打开: it already shows the file, a message says the desktop failed
    };

    // Returns at once. A file that is missing or unreadable gets its message now. When the desktop fails: a compiled
    // help file opens in owner's help window; anything else, or a file that window cannot read, gets a message that
    // names the file and its folder. Until the desktop answers (xdg-open may look for a viewer for seconds) the
    // pointer shows the program busy; `answered` runs once it did, before the help window takes the book over.
    static void open(core::ProgramContext& ctx, QWidget* owner, const QString& file, Purpose purpose,
                     const QString& topic = QString(), std::function<void()> answered = {});

    // True when the file is a compiled help file (by its signature, whatever its name).
    static bool isCompiledHelp(const QString& file);

private:
    static void desktopFailed(core::ProgramContext& ctx, QWidget* owner, const QString& file, Purpose purpose,
                              const QString& topic);
};

} // namespace ebooks
