// The page the pane shows in place of a chapter or contents page whose file is missing: which file and what to do
// about it. It is made in memory, so showing it writes nothing into the novel's folder.
#pragma once

#include <QString>
#include <QUrl>

namespace core {
class ProgramContext;
}

namespace mainwindow {

class MissingPage
{
public:
    // The page for a chapter's file and for a novel's contents page (List.htm) that were written and are gone.
    static QString chapterPage(const QString& path);
    static QString contentsPage(const QString& path);
    // In place of a chapter page never written: the chapter waits for its text, or its download failed (and why).
    static QString chapterWaitingPage(const QString& path);
    static QString chapterFailedPage(const QString& path, const QString& why);
    // In place of a contents page that was never written for the chapters stored: its write failed (`why`, when
    // known), an earlier run was cut short before it wrote it (`interrupted`), or it is still to be written.
    static QString notWrittenPage(const QString& path, const QString& why, bool interrupted);
    // What a contents page that is there but behind its chapters says above itself, for the same reasons.
    static QString behindNote(const QString& why, bool interrupted);
    // The page for chapter `id` of the novel, whose file `path` is missing, by what its row says: stored and gone,
    // waiting for its text, or failed with the reason kept for it.
    static QUrl chapterAddress(core::ProgramContext& ctx, const QString& novelId, qint64 id, const QString& path);
    // In place of a contents page that is not there yet: never fetched; waiting for the run under way to reach its
    // novel (`ahead` novels before it); being fetched by that run now.
    static QString notFetchedPage(const QString& path);
    // In place of a blank pane while the library holds no novel (its first start): where to begin.
    static QString emptyLibraryPage();
    static QUrl emptyLibraryAddress() { return address(emptyLibraryPage()); }
    static bool isEmptyLibraryNotice(const QUrl& url);
    static QString waitingPage(const QString& path, int ahead);
    static QString fetchingPage(const QString& path);
    // A page as an address the pane loads (a data: address of the page in UTF-8).
    static QUrl address(const QString& html);
    static QUrl chapterAddress(const QString& path) { return address(chapterPage(path)); }
    static QUrl contentsAddress(const QString& path) { return address(contentsPage(path)); }
    // Whether the address is that of a notice standing in for a contents page (missing, not fetched, waiting,
    // being fetched).
    static bool isContentsNotice(const QUrl& url);
    // Whether it is the notice of a run's waiting for or fetching a contents page.
    static bool isRunNotice(const QUrl& url);
    // The title of the page at an address made by address(); empty for any other address.
    static QString pageTitle(const QUrl& url);
};

} // namespace mainwindow
