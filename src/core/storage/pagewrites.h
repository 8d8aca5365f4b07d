// The chapter pages put into a folder or taken out of it while someone watches it. A command that removes pictures
// reads what a novel's pages show once and, before each removal, reads again only the pages written or removed since:
// a 60,000-chapter novel is read once per run, not once per picture, a page another command wrote meanwhile still
// keeps its pictures, and one it removed (a merge, a delete, a move) no longer keeps any.
#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace core {

class PageWrites
{
public:
    // Watches the folder from now on.
    explicit PageWrites(const QString& folder);
    ~PageWrites();
    PageWrites(const PageWrites&) = delete;
    PageWrites& operator=(const PageWrites&) = delete;

    // The ids of the chapter pages ("<id>.htm") put into the folder or taken out of it since the watch began or the
    // last call.
    QSet<qint64> take();

    // Runs `landing` (the rename or copy that puts a page into place) so that no removal decided in the page's folder
    // goes on at the same time, and notes the page when it landed. Every writer of chapter pages goes through it.
    static bool land(const QString& path, const std::function<bool()>& landing);
    // Notes a page that was put into place (for writers that need no exclusion: the page is new in its folder), or
    // one that was removed or moved away (a page gone shows nothing: no removal needs to wait for it).
    static void note(const QString& path);
    // Runs `decide` (read the pages written since, then remove what none shows) while no page lands anywhere.
    static void exclusive(const std::function<void()>& decide);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace core
