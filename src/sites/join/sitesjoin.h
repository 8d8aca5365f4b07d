// The site rules and the novel search in the main window and the add-novel dialog: the rule manager, the search-site
// list and the last search's results as menu commands, and the search tool and rule button of the add-novel dialog.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
}
namespace library {
class LibraryJoin;
class frmAddNovel;
} // namespace library

namespace sites {

class SitesJoin : public QObject
{
    Q_OBJECT
public:
    // Declares the site commands in the set.
    SitesJoin(core::ProgramContext& ctx, library::LibraryJoin& library, QWidget* window, core::CommandSet& set);
    ~SitesJoin() override;

    // 小说正文标志设置; addNovelAddress: the add-novel dialog's address when opened from there.
    void mnuSiteSignSet_Click(const QString& addNovelAddress = QString(), QWidget* owner = nullptr);
    // 更多小说网站设置.
    void mnuSite_Click(QWidget* owner = nullptr);
    // 最后一次搜索结果.
    void mnuLastSearch_Click();
    // Joins the search tool and the rule button of one add-novel dialog.
    void prepareNovelDialog(library::frmAddNovel& dialog);

private:
    core::ProgramContext& ctx_;
    library::LibraryJoin& library_;
    QWidget* window_;
    QNetworkAccessManager* nam_;
};

} // namespace sites
