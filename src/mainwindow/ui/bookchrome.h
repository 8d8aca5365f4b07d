// Joins the pieces around the main window to frmBook: the main toolbar's dispatch and the launchers, the
// customisation of the browser toolbar, the boss key, the tray's 打开 and the new-chapter popup.
#pragma once

#include "core/commands/commandname.h"
#include "mainwindow/bosskey.h"
#include "mainwindow/chrome/frmmessage.h"
#include "mainwindow/launchers.h"
#include "mainwindow/maintoolbar.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace core {
class CommandSet;
}

namespace mainwindow {

class BrowserToolbar;
class frmBook;

class BookChrome : public QObject
{
    Q_OBJECT
public:
    // Declares the launchers' commands in the set.
    BookChrome(frmBook& window, BrowserToolbar& browserToolbar, core::CommandSet& set);
    ~BookChrome() override;

    BossKey& bossKey() { return bossKey_; }
    MainToolbar& mainToolbar() { return mainToolbar_; }
    Launchers& launchers() { return launchers_; }
    frmMessage* popup() const { return popup_; }

    // ---- Joined by the application ----
    // The popup's 最近下载: the download log's latest chapters.
    std::function<void()> viewRecentDown;

    // 打开: a minimised window comes back maximised; a window in any other state is left as it is.
    void mnuViewTray_Click();
    // The popup of a newly stored chapter (not modal); shown once, it follows the newest chapter itself.
    void showNewChapterMessage();
    void closePopup();

    void mnuAbout_Click();
    void mnuDayTip_Click();
    void mnuToolbarDefine_Click();
    // Joins each main-toolbar button and drop-down item whose command is built, once the menus stand.
    void joinToolbar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* tree_ = nullptr; // the window's tree, whose keys this object watches
    void runCommand(core::CommandName name);

    frmBook& window_;
    BrowserToolbar& browserToolbar_;
    BossKey bossKey_;
    MainToolbar mainToolbar_;
    Launchers launchers_;
    QPointer<frmMessage> popup_;
};

} // namespace mainwindow
