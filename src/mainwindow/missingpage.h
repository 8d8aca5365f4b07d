// The page the pane shows in place of a chapter or contents page whose file is missing: which file and what to do
// about it. It is made in memory, so showing it writes nothing into the novel's folder.
#pragma once

#include <QString>
#include <QUrl>

namespace mainwindow {

class MissingPage
{
public:
    // The page for a chapter's file and for a novel's contents page (List.htm).
    static QString chapterPage(const QString& path);
    static QString contentsPage(const QString& path);
    // A page as an address the pane loads (a data: address of the page in UTF-8).
    static QUrl address(const QString& html);
    static QUrl chapterAddress(const QString& path) { return address(chapterPage(path)); }
    static QUrl contentsAddress(const QString& path) { return address(contentsPage(path)); }
    // Whether the address is that of a missing contents page's notice.
    static bool isContentsNotice(const QUrl& url);
    // The title of the page at an address made by address(); empty for any other address.
    static QString pageTitle(const QUrl& url);
};

} // namespace mainwindow
