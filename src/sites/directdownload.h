// Adds chosen search results to the library at once: each gets its site's rule markers, a folder with an empty
// contents page, a tree node under the selected category and a bookcase entry. The update fills them later.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
struct NovelRecord;
} // namespace core
namespace library {
class LibraryView;
}

namespace sites {

class DirectDownload
{
public:
    struct Choice
    {
        QString name;    // as listed (the site name appended)
        QString address; // contents page
    };
    DirectDownload(core::ProgramContext& ctx, library::LibraryView& view) : ctx_(ctx), view_(view) {}

    // The category of the main window's selected node: none for the root, the code of a category, the parent's
    // code for a novel.
    QString CategoryCode() const;
    // Adds every choice whose name (made safe, at most 50 characters) is not in the library yet; the number added.
    int Run(const QList<Choice>& chosen);
    // The seven markers of the first rule set whose address occurs in the address (rule sets without an address
    // match nothing).
    void ApplyRuleMarkers(core::NovelRecord& record) const;

private:
    core::ProgramContext& ctx_;
    library::LibraryView& view_;
};

} // namespace sites
