// The main window: menus, the two toolbars, the navigation tree, the chapter or novel list, the browser pane and
// the status bar, laid out around two splitter bars. It shows the state of BookWindow and forwards its events
// there. The application's assembler (src/app) builds every subsystem's engines and joins around it; each
// declares its commands and the hooks it needs in the window's CommandSet, and the window then builds its menus,
// popups and toolbar joins from those declarations and checks them.
#pragma once

#include "core/commands/commandset.h"
#include "mainwindow/bookwindow.h"
#include "mainwindow/displaypacer.h"
#include "mainwindow/ui/listview.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class QTreeView;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace core {
class ProgramContext;
class Registry;
namespace widgets {
class SplitDrag;
class TrayIcon;
} // namespace widgets
} // namespace core

namespace app {
class Assembly;
}

namespace mainwindow {

class PanePage;
class BookChrome;
class BrowserToolbar;

class frmBook : public QMainWindow
{
    Q_OBJECT
public:
    // How a triggered command runs its handler: run it (the program), or whatever a test wants to see of it.
    using CommandRunner = std::function<void(const QString& name, const std::function<void()>& handler)>;
    // Builds the engines and their joins around the window, declaring their commands and hooks in the set: the
    // application's (app::Assembly::assemble); run once, after the window's own declarations.
    using Assembler = std::function<void(frmBook& window, core::CommandSet& set)>;

    frmBook(core::ProgramContext& ctx, core::Registry& registry, const Assembler& assemble, QWidget* parent = nullptr,
            CommandRunner runner = {});
    ~frmBook() override;

    BookWindow& book() { return book_; }
    // The load sequence's window steps and the library (tree, list, last chapter).
    void Form_Load();
    // The action of a command, a menu entry or a toolbar button or item.
    QAction* command(core::CommandName name) const { return command(name.toString()); }
    // Replaces the handler of a built action (a test stands in for a long command this way).
    void joinCommand(core::CommandName name, std::function<void()> handler)
    {
        joinCommand(name.toString(), std::move(handler));
    }
    QMenu* menu(core::CommandName name) const { return menus_.value(name.toString()); }
    // The declarations the window was built from, and what is wrong with them (empty when all is well).
    const core::CommandSet& commandSet() const { return commands_; }
    QStringList commandProblems() const;

    void Form_Resize();
    void SetFullScreenLayout(bool full);
    bool isFullScreenLayout() const;
    // Shows a generated page in the pane (through a file, so pages of any size show). Returns at once: nothing waits
    // for the pane; paneLoaded() says when this page is in.
    void ShowHtml(const QString& html);
    // True from ShowHtml until the pane has that page in (a script sent meanwhile would run in the page it replaces).
    bool isPaneLoading() const { return paneLoading_; }
    // The address the pane shows, or is about to show: a navigation asked for and not yet taken, or a page of
    // ShowHtml not yet in, counts as shown.
    QUrl paneUrl() const;
    bool isNavigationPending() const;
    // What the page ShowHtml last asked for carries in its address ("?load=N"; "" for a page given as text), so a
    // script can tell that page from the one it replaces.
    QString paneLoadSearch() const
    {
        return paneTarget_.isEmpty() ? QString() : QLatin1Char('?') + paneTarget_.query();
    }
    // Whether the page in the pane shows any text, once its load has ended and the page has answered.
    enum class PaneText { Unknown, Empty, NotEmpty };
    PaneText paneText() const { return paneText_; }
    // While a run goes on, what it shows (status texts, list contents, progress cells) reaches the screen in
    // batches a few times a second; at its end everything pending shows at once.
    void setRunDisplay(bool running);
    DisplayPacer& pacer() { return pacer_; }
    enum PacedKind { PacedStatus = 0, PacedList = 10, PacedProgressCells = 11, PacedCounts = 12 };
    // The address a command line hands in, taken by the first activation (null: none).
    void setHandedAddress(const QString& address) { handedAddress_ = address; }

    QTreeView* tvwBar = nullptr;
    // The list of novels or chapters.
    ListView* ListView1 = nullptr;
    QWebEngineView* Web1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QToolBar* tbrWeb = nullptr;
    QWidget* picSearchBar = nullptr;
    QWidget* picSplitter = nullptr;
    QWidget* picVSplit = nullptr;
    QWidget* fraWeb = nullptr;
    QWidget* picWeb = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* panels[4] = {};
    PanePage* page() const { return page_; }
    // The toolbars' dispatch, the hand-off, the boss key, the tray's 打开 and the popup.
    BookChrome* chrome() const { return chrome_; }

    // ---- Joined by the application ----
    // The load sequence's library step (templates, tree, last chapter) within Form_Load.
    std::function<void()> loadLibrary;
    // The minute tick of the automatic update.
    std::function<void()> autoRenewTick;
    // The status bar's double-click on a run's text: the download list's page, shown by the runs.
    std::function<void(const QString& html)> showDownList;

signals:
    // The page of the last ShowHtml is in the pane (loaded, or its load ended otherwise); again each time it comes
    // in afresh from its file (a reload, a renderer started again), without what scripts had put into it.
    void paneLoaded();
    // The page in the pane has answered whether it shows any text (paneText() says which).
    void paneTextKnown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The actions by object name, as the window made them from the declarations and the toolbars' tables: menu
    // entries by name ("mnuNew"), toolbar buttons "Toolbar1." / "tbrWeb." + key.
    QAction* command(const QString& name) const { return actions_.value(name); }
    void joinCommand(const QString& name, std::function<void()> handler);
    // The window's own commands and the menus every subsystem fills.
    void declareCommands(core::CommandSet& set);
    void buildMenus();
    QAction* makeAction(QMenu* menu, const QString& name, const QString& caption, bool checkable);
    void buildToolbars();
    void buildPanes();
    void buildStatusBar();
    // A status panel's new text, its width asked for only where the text needs another.
    void setPanelText(int index, const QString& text);
    void syncCommand(const QString& name);
    // After a command: the focus back on the list or the tree it was last in, when the pane took it.
    void returnFocus();
    void applySkin(int skin);
    void applyBars();
    void toggleBar(core::CommandName menuName, const QString& settingKey);
    void Form_Activate();
    // Runs a start-up step once the window's first frame is on screen, so the window shows before work begins.
    void afterFirstPaint(std::function<void()> step);
    // Runs `step` once the pane has ended its first load (the web engine, which starts on this thread, has settled),
    // or after kPaneStartMs when it has not.
    void afterPaneStarted(std::function<void()> step);
    static constexpr int kPaneStartMs = 3000;
    void runAfterPaint();
    void onTreeCurrentChanged(const QModelIndex& current);
    void applyListColumns();
    void onPaneKey(int key, int shift, bool pageHandlesKeys);
    void onPaneLoadingChanged(const QWebEngineLoadingInfo& info);
    void endPaneLoad();
    // Sends the pane to a page the window asked for, unless a page written for the pane since took its place.
    void takeNavigation(const QUrl& url);
    void askPaneText(int attempt);
    static constexpr int kPaneTextAttempts = 3;
    // Once a page is in that replaced a long one (a contents page of some ten thousand chapters and more), the web
    // engine gives back at once what the long page held (see core::PageScript::collectGarbage).
    void collectAfterLongPage();
    static constexpr qint64 kLongPageBytes = 512 * 1024;
    void StatusBar1_PanelDblClick(int panel);
    void tmrAutoRenew_Timer();
    QWidget* form() const { return centralWidget(); }

    core::ProgramContext& ctx_;
    core::Registry& registry_;
    BookWindow book_;
    DisplayPacer pacer_;
    PanePage* page_ = nullptr;
    QUrl paneTarget_;          // the file the last ShowHtml loads; empty for a page given as text
    bool paneLoading_ = false; // that load has not ended yet
    bool paneStarted_ = false; // and the pane has begun it
    quint64 paneLoads_ = 0;
    // Navigations taken by the pane so far, and the last one a generated page took the place of: a page shown after
    // a navigation was asked for (the run's report after the notice it replaces) is not then undone by it.
    quint64 navigationsTaken_ = 0;
    quint64 navigationsSuperseded_ = 0;
    // The page the last navigation taken sent the pane to, until its load has ended or another page took its place:
    // the engine shows the page before it meanwhile.
    QUrl navigationTarget_;
    QUrl revivedUrl_;     // the page last loaded again after its renderer ended
    int paneReloads_ = 0; // times this page was asked for again after an earlier one came back
    static constexpr int kMostPaneReloads = 3;
    PaneText paneText_ = PaneText::Unknown;
    qint64 shownPageBytes_ = 0; // the size of the local page the pane shows
    quint64 paneTextAsks_ = 0; // a page's answer counts only while no later load has begun
    BrowserToolbar* webToolbar_ = nullptr;
    BookChrome* chrome_ = nullptr;
    friend class BookChrome;
    friend class app::Assembly;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QMetaObject::Connection> joined_;
    core::CommandSet commands_;
    CommandRunner runner_;
    core::widgets::SplitDrag* m_cSplit = nullptr;
    core::widgets::SplitDrag* m_cVSplit = nullptr;
    core::widgets::TrayIcon* tray_ = nullptr;
    QString handedAddress_;
    bool activated_ = false;
    bool painted_ = false;
    bool paneFirstLoaded_ = false;
    std::vector<std::function<void()>> afterPaint_;
    bool listWasHidden_ = false;
    int listHeight_ = 0;
    bool syncingTree_ = false;
    bool fullScreen_ = false;
    QPointer<QWidget> lastPane_; // the list or the tree, whichever had the focus last
    // Keeps lastPane_ up to date; cut before the child widgets go.
    QMetaObject::Connection focusWatch_;
    bool bIsBossHiding = false;
};

} // namespace mainwindow
