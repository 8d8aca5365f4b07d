// The one rule between a command that writes a page and a run that passes many pages (the chapter tool, a
// re-download). A command holds the pages it works on from its first read to its write (EditedPages::Hold: the HTML
// editor from its opening to the write of its answer, the workspace while a chapter is loaded, a split from the read
// its question comes from to the write of its pieces, a merge, move or delete while it reads and removes); a run
// claims each page only for the step that reads and writes it, and leaves a page held elsewhere whole, naming it when
// it is over. A hold waits for a run's step under way on its page (one page's read and write), never for a command.
// So neither undoes the other's change, and what a command writes comes from the page as it is when it writes.
#pragma once

#include "core/storage/editedpages.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace core {

// A run's claim on the page of its current step: taken only when no command holds the page and no other run claims
// it; released when it goes.
class PageClaim
{
public:
    PageClaim(const EditedPages& pages, const QString& path);
    ~PageClaim();
    PageClaim(const PageClaim&) = delete;
    PageClaim& operator=(const PageClaim&) = delete;
    bool taken() const { return taken_; }

private:
    QString key_;
    bool taken_ = false;
};

// Holds of several pages at once (a merge, a move, a delete).
class PageHolds
{
public:
    PageHolds(EditedPages& pages, const QStringList& paths);

private:
    std::vector<std::unique_ptr<EditedPages::Hold>> holds_;
};

// What a run says of a page it left because a command held it.
QString HeldPageText(const QString& path);

} // namespace core
