/*
 * Registers the site commands with the command set and opens the windows behind them. The
 * constructor also places a hook in the library's UI, through which an add-novel dialog gets its
 * search tool and rule button; both lead back to the click methods that the menu uses. The windows
 * share one program context, and those that need the network share one manager owned by this
 * object.
 */
#include "sites/join/sitesjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/sitesnames.h"
#include "core/commands/toolbarnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "library/join/bookwindowview.h"
#include "library/join/libraryjoin.h"
#include "library/librarycommands.h"
#include "library/ui/frmaddnovel.h"
#include "library/ui/libraryui.h"
#include "sites/ui/addnovelsearch.h"
#include "sites/ui/frmaddsite.h"
#include "sites/ui/frmsite.h"
#include "sites/ui/frmsitesign.h"
#include "sites/ui/frmurlselect.h"

#include <QLineEdit>
#include <QNetworkAccessManager>

namespace sites {

namespace cmd = core::cmd;

SitesJoin::SitesJoin(core::ProgramContext& ctx, library::LibraryJoin& library, QWidget* window, core::CommandSet& set)
    : QObject(window), ctx_(ctx), library_(library), window_(window), nam_(new QNetworkAccessManager(this))
{
    const core::CommandName info = cmd::mnuInfo;
    set.add(cmd::mnuSite, QStringLiteral("更多小说网站设置"), [this] { mnuSite_Click(); }).in(info);
    set.add(cmd::mnuSiteSignSet, QStringLiteral("小说正文标志设置"), [this] { mnuSiteSignSet_Click(); }).in(info);
    set.add(cmd::mnuLastSearch, QStringLiteral("最后一次搜索结果"), [this] { mnuLastSearch_Click(); })
        .in(cmd::mnuNovel)
        .on(cmd::tbrWeb::LastSearch);
    library_.ui().prepareNovelDialog = [this](library::frmAddNovel& dialog) { prepareNovelDialog(dialog); };
}

SitesJoin::~SitesJoin() = default;

void SitesJoin::mnuSiteSignSet_Click(const QString& addNovelAddress, QWidget* owner)
{
    frmSiteSign manager(ctx_, *nam_, addNovelAddress, owner ? owner : window_);
    manager.exec();
}

void SitesJoin::mnuSite_Click(QWidget* owner)
{
    frmSite list(ctx_, owner ? owner : window_);
    // The learner may hold the list by reference because exec blocks here, so the list outlives
    // each call made from it.
    list.setLearner([this, &list](bool isAdd, int row) { return frmAddSite::ask(ctx_, *nam_, isAdd, row, &list); });
    list.exec();
}

void SitesJoin::mnuLastSearch_Click()
{
    frmUrlSelect::mnuLastSearch_Click(ctx_, library_.view(), library_.commands(), window_);
}

void SitesJoin::prepareNovelDialog(library::frmAddNovel& dialog)
{
    // The handler below outlives this call, so it keeps a pointer to the dialog and reads the
    // address when the button is pressed.
    library::frmAddNovel* d = &dialog;
    AddNovelSearch::join(ctx_, *nam_, &library_.view(), dialog, [this](QWidget* owner) { mnuSite_Click(owner); });
    dialog.joinSiteSignManager([this, d] {
        // DialogParam names the caller only while the rule manager is open. It is cleared once the
        // modal call returns, so a later opening from the menu does not inherit it.
        ctx_.DialogParam = QStringLiteral("frmAddNovel");
        mnuSiteSignSet_Click(d->txtListUrl->text(), d);
        ctx_.DialogParam.clear();
    });
}

} // namespace sites
