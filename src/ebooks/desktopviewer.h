// Hands a file to the desktop's program through xdg-open and learns, when xdg-open ends, whether a program took it:
// xdg-open ends with status 0 only then ("no method available" and a viewer that failed end otherwise), which its
// start alone does not say. Nothing waits for it: the answer comes through the event loop.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace core {
class ProgramContext;
}

namespace ebooks {

class DesktopViewer
{
public:
    // done(true) once the desktop took the URL, done(false) when xdg-open could not start, crashed or ended with
    // another status. A URL opener installed on the context answers at once instead. The process is a child of
    // owner and ends with it (done is then never called).
    static void open(const core::ProgramContext& ctx, const QUrl& url, QObject* owner,
                     std::function<void(bool opened)> done);
    // The file: URL of a readable local file or folder, or an empty URL after ShellOpen's message (missing file,
    // missing folder, no access).
    static QUrl checkedTarget(const core::ProgramContext& ctx, const QString& path);
};

} // namespace ebooks
