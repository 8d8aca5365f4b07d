// Stands in for the shell's "open" verb: hands a file, folder or http(s) address to the desktop's default program
// through xdg-open, with the program's messages when that fails.
#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <functional>

namespace core {

class MessageSink;

// Opens a URL with the desktop's default program at once: true when it was taken (tests install one; the program
// leaves it empty and hands every URL to xdg-open).
using UrlOpener = std::function<bool(const QUrl&)>;

// The URL to hand to the desktop for a file or folder path, a file: URL, an http/https or a mailto: address, after
// the checks; an empty URL after the message when it is refused. Other schemes are refused. Messages (with the
// exclamation icon): "文件没有找到" for a missing file, "路径没有找到" for a missing folder, "该文件被拒绝访问" for a
// file the user may not read, "无效的文件连接" for anything else.
QUrl ShellTarget(const QString& target, MessageSink* sink);

// What the user is told when the desktop could not open `url`: which file and in which folder, which folder, or
// which address (on a line of its own, to be copied into a browser or a mail).
QString ShellOpenFailure(const QUrl& url);

// ShellTarget, then the opener at once; a refusal of the opener says ShellOpenFailure. True when it was taken.
bool ShellOpen(const QString& target, MessageSink* sink, const UrlOpener& opener);

// Starts xdg-open with one URL as its only argument and learns, when it ends, whether a program took it: xdg-open
// ends with status 0 only then ("no method available" and a program that failed end otherwise), which its start
// alone does not say. Nothing waits for it: the answer comes through the event loop. What still runs when the
// opener goes is ended, and its answer never comes.
class DesktopOpener
{
public:
    DesktopOpener();
    ~DesktopOpener();
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // done(true) once the desktop took the URL; done(false) when xdg-open could not start, crashed or ended with
    // another status. xdg-open runs in `environment` (the user's).
    void open(const QUrl& url, const QProcessEnvironment& environment, std::function<void(bool opened)> done);

private:
    QObject processes_; // the running xdg-open children
};

} // namespace core
