// Adding a bookmark at the selection of a page shown in a browser: the page reports its title and selection, marks
// the selection's place, and hands the marked-up content back to be stored.
#pragma once

#include "reading/bookmarkservice.h"

#include <functional>

class QObject;
class QWebEnginePage;

namespace reading {

class PaneBookmark
{
public:
    // `shown` without title and selection (the page gives them). `done` runs in `receiver` when the command has
    // ended (always, unless the receiver is gone), with true when the stored page changed and the page should be
    // shown again.
    static void add(core::ProgramContext& ctx, QWebEnginePage* page, const BookmarkService::ShownPage& shown,
                    QObject* receiver, const std::function<void(bool reload)>& done);
};

} // namespace reading
