// Bookmarks in stored pages: adding one at the selection of the shown page (or for the whole page), jumping to a
// novel's newest one, the list page bookmark.htm, and taking anchors out of pages again.
#pragma once

#include "core/data/bookmarkrecord.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace core {
class ProgramContext;
}

namespace reading {

class BookmarkService
{
public:
    explicit BookmarkService(core::ProgramContext& ctx);

    // Where the pane puts the anchor: the page serialises the marked-up content with this comment in its place.
    static QString placeholder() { return QStringLiteral("<!--pv-bookmark-->"); }
    // The anchor as pages store it, put just before the selected text.
    static QString anchorMarkup(const QString& number);
    // The titles of pages that take no bookmark.
    static bool takesNoBookmark(const QString& documentTitle);

    // What the shown page is, as the add command needs it.
    struct ShownPage
    {
        QString novelId;
        QString novelName;
        qint64 chapterId = 0; // the first selected chapter
        QString chapterTitle;
        QString documentTitle;
        QUrl url;          // the address the pane shows
        QString selection; // the selected text, untrimmed
    };
    // A bookmark ready to be written once the pane has marked its place.
    struct Pending
    {
        QString pagePath; // the page file
        QString pageKey;  // the same with "/" separators
        QString novelId;
        QString name;
        QString number; // empty for a bookmark of the whole page
    };

    // The checks before the page is touched. False: the command ends (with the Part's message where it has one).
    // The page file is the one the pane shows; its title only confirms what kind of page it is, so a page whose
    // title claims another file is refused.
    bool begin(const ShownPage& shown, Pending& pending);
    // Writes the bookmark. `markedContent` is what the pane serialised after putting placeholder() at the
    // selection: the part between the page's BookContent markers when `region`, else the whole document. The stored
    // page changes only inside that part and keeps its encoding; the pane shows the new flag itself. *reload is set
    // when the pane should show the page again (other flags were taken out of it). False when nothing was stored
    // (the reason was shown).
    bool finish(const Pending& pending, const QString& markedContent, bool region, bool* reload = nullptr);

    // The newest bookmark of the novel as an address for the pane; empty (after "本书尚未设书签") when it has none.
    // A bookmark whose page no longer holds its anchor (a re-download's text lacked its passage) opens the page at
    // its top, after saying so.
    QUrl jumpTarget(const QString& novelId);
    // Whether the bookmark's page exists and no longer holds its anchor.
    static bool lostPlace(const core::BookmarkRecord& bookmark);
    static QString lostPlaceText(const QString& name);

    // Writes bookmark.htm from the list page template and returns its address (empty when it could not be written).
    QUrl writeListPage();
    // The table rows of the list page; a bookmark whose entry of `lost` is true says it lost its place.
    static QString listRows(const QList<core::BookmarkRecord>& bookmarks, const QList<bool>& lost = {});

    // Takes the anchor numbered `strPos` out of the page text; *removed tells whether there was one.
    static QString removeAnchorFromText(const QString& text, const QString& strPos, bool* removed = nullptr);
    // The same on the page file: written back (in its own encoding) only when an anchor was removed; a missing
    // file is left missing. False when the write failed.
    static bool removeAnchor(const QString& pagePath, const QString& strPos);

    // Reloads the program-wide bookmarks. A file that cannot be read is put aside as bookmark.xml.bad-<time> and
    // the list starts empty, so one bad byte never costs every bookmark. True when there are bookmarks.
    bool reload();
    // Writes the program-wide bookmarks (or deletes the file when none is left); false and a message on failure.
    bool save();

private:
    QString chmFolder() const;

    core::ProgramContext& ctx_;
};

} // namespace reading
