// The add-novel dialog's search tool: title and author search, the last results and the site list, with the
// dialog's Stop button and close box reaching the running search, and the chosen result handed into its boxes.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;
class QWidget;

namespace core {
class ProgramContext;
}
namespace library {
class LibraryView;
class frmAddNovel;
} // namespace library

namespace sites {

class NovelSearch;

class AddNovelSearch : public QObject
{
    Q_OBJECT
public:
    // Joins the search tool of `dialog` (the object lives as long as the dialog). view: the main window's tree for
    // the direct download; showSiteList opens the search-site list over a window.
    static AddNovelSearch* join(core::ProgramContext& ctx, QNetworkAccessManager& nam, library::LibraryView* view,
                                library::frmAddNovel& dialog, std::function<void(QWidget*)> showSiteList);

    void run(const QString& key); // "Search", "Author", "LastSearch", "MoreSite"
    void showChooser();
    NovelSearch& search() { return *search_; }

private:
    AddNovelSearch(core::ProgramContext& ctx, QNetworkAccessManager& nam, library::LibraryView* view,
                   library::frmAddNovel& dialog, std::function<void(QWidget*)> showSiteList);
    void setBusy(bool busy);

    core::ProgramContext& ctx_;
    library::LibraryView* view_;
    library::frmAddNovel& dialog_;
    std::function<void(QWidget*)> showSiteList_;
    std::shared_ptr<NovelSearch> search_;
    QTimer* watch_;
};

} // namespace sites
