// The full-screen reader: a borderless window over the whole screen showing the open novel's chapters, paged
// through the main window's list, with its own context menu.
#pragma once

#include "reading/readercontroller.h"

#include <QWidget>

#include <functional>

class QMenu;
class QWebEnginePage;
class QWebEngineView;

namespace core {
class ProgramContext;
}

namespace reading {

class frmView : public QWidget
{
    Q_OBJECT
public:
    // The page of the reader's browser: hands navigations (true cancels) and keys (Qt key code, 1 with Shift,
    // whether the page handles keys itself) to the reader.
    using PageFactory = std::function<QWebEnginePage*(QObject* parent, std::function<bool(const QUrl&)> navigate,
                                                      std::function<void(int, int, bool)> keys)>;

    frmView(core::ProgramContext& ctx, mainwindow::BookWindow& main, const PageFactory& makePage,
            QWidget* owner = nullptr);
    ~frmView() override;

    ReaderController& reader() { return reader_; }
    // Shows the reader over the whole screen at once: the engine may hold the first page of a window not yet shown
    // until it shows, so a reader waiting for its page would come late. The browser's first page may remake the
    // window's surface, so the reader is put back over the screen once that page is in if it is not there.
    void showFullScreenNow();
    // Shows the reader over the whole screen of the main window, and brings it forward.
    void showOverScreen();
    QWebEngineView* Web1 = nullptr;

    // The context menu, built anew each time; the paging timer is paused while it is open.
    QMenu* buildMenu();
    void ShowContextMenuPaused(const QPoint& at);
    // Shown menus are executed through this (tests answer for the user); returns the chosen id, 0 for none.
    std::function<int(QMenu* menu, const QPoint& at)> execMenu;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addBookmark();

    core::ProgramContext& ctx_;
    mainwindow::BookWindow& main_;
    ReaderController reader_;
};

} // namespace reading
