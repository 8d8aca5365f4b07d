/*
 * Connects the add-novel dialog to a NovelSearch. Menu keys arrive in run, the search reports back
 * through callbacks that write into the dialog, and showChooser turns a picked result into the
 * dialog's name and address. While a search is busy, setBusy locks the input and runs a timer that
 * carries the dialog's stop flags over to the search. run merely starts a search; setBusy and the
 * chooser after it are called by the search itself.
 */
#include "sites/ui/addnovelsearch.h"

#include "core/programcontext.h"
#include "core/widgets/mnemonics.h"
#include "library/ui/frmaddnovel.h"
#include "sites/novelsearch.h"
#include "sites/ui/frmurlselect.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace sites {

AddNovelSearch* AddNovelSearch::join(core::ProgramContext& ctx, QNetworkAccessManager& nam, library::LibraryView* view,
                                     library::frmAddNovel& dialog, std::function<void(QWidget*)> showSiteList)
{
    auto* joined = new AddNovelSearch(ctx, nam, view, dialog, std::move(showSiteList));
    // The captured pointer stays valid because the dialog is the object's parent and deletes it.
    dialog.joinSearch([joined](const QString& key) { joined->run(key); });
    // The comic search has no handler here: its item stays off.
    if (QMenu* menu = dialog.cmdFind->menu())
        for (QAction* item : menu->actions())
            if (item->text() == QStringLiteral("搜索漫画（需带首字）"))
                item->setEnabled(false);
    return joined;
}

AddNovelSearch::AddNovelSearch(core::ProgramContext& ctx, QNetworkAccessManager& nam, library::LibraryView* view,
                               library::frmAddNovel& dialog, std::function<void(QWidget*)> showSiteList)
    : QObject(&dialog), ctx_(ctx), view_(view), dialog_(dialog), showSiteList_(std::move(showSiteList)),
      search_(std::make_shared<NovelSearch>(ctx, nam)), watch_(new QTimer(this))
{
    // The dialog's Stop and close only set its flags; they reach the search at its next turn.
    watch_->setInterval(30);
    connect(watch_, &QTimer::timeout, this, [this] {
        if (dialog_.bIsStop && search_->bIsSearching)
            search_->requestStop(dialog_.bIsSearchStop);
    });
    search_->showStatus = [this](const QString& text) { dialog_.lblDownInfo->setText(text); };
    search_->focusName = [this] { dialog_.txtNovelName->setFocus(); };
    search_->setBusy = [this](bool busy) { setBusy(busy); };
    search_->showSiteList = [this] {
        if (showSiteList_)
            showSiteList_(&dialog_);
    };
    search_->showChooser = [this] { showChooser(); };
}

void AddNovelSearch::setBusy(bool busy)
{
    dialog_.bIsSearching = busy;
    if (busy) {
        // Flags left from an earlier stop are cleared before the timer starts, or its first tick
        // could stop the new search.
        dialog_.bIsStop = false;
        dialog_.bIsSearchStop = false;
        // Qt stacks override cursors, so a setBusy(true) needs exactly one setBusy(false) to bring
        // the normal cursor back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        watch_->start();
    } else {
        watch_->stop();
        QApplication::restoreOverrideCursor();
    }
    dialog_.cmdFind->setEnabled(!busy);
    dialog_.txtNovelName->setEnabled(!busy);
    core::widgets::SetCaption(dialog_.cmdOK, busy ? QStringLiteral("停止") : QStringLiteral("确定"));
}

void AddNovelSearch::showChooser()
{
    frmUrlSelect chooser(ctx_, 1, dialog_.isAdd(), view_, &dialog_);
    chooser.exec();
    // Added novels take precedence over a chosen one, and the dialog then closes at once. A mere
    // choice fills the two boxes and leaves the dialog open for the user to confirm; a cancelled
    // chooser changes neither.
    if (chooser.added > 0) {
        dialog_.accept(); // the novels are in the library already
        return;
    }
    if (chooser.chosen) {
        dialog_.txtNovelName->setText(chooser.chosenName);
        dialog_.txtListUrl->setText(chooser.chosenUrl);
    }
}

void AddNovelSearch::run(const QString& key)
{
    // The guard covers the last results and the site list too, not just a second search.
    if (search_->bIsSearching)
        return;
    if (key == QLatin1String("Search") || key == QLatin1String("Author")) {
        search_->StartNovelSearch(key == QLatin1String("Author") ? 1 : 0, dialog_.txtNovelName->text(),
                                  dialog_.txtAuthor->text());
    } else if (key == QLatin1String("LastSearch")) {
        if (ctx_.bIsSearchResultEmpty) {
            ctx_.message(QStringLiteral("上次搜索结果为空或尚未进行搜索"), core::MessageIcon::Information);
            return;
        }
        ctx_.SearchResultKind = 1;
        showChooser();
    } else if (key == QLatin1String("MoreSite")) {
        if (showSiteList_)
            showSiteList_(&dialog_);
    }
}

} // namespace sites
