// Joins the reading commands to the main window, from its menus, the reading toolbar and the pane's links:
// bookmarks (add, jump, list page, manager), the full-text page, chapter conversions, reading style, page-style
// templates, full screen (layout or reader), the chapter's source address and outside editor, and the web-browse
// window.
#pragma once

#include "reading/ui/frmview.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWebEngineView;
class QWidget;

namespace core {
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
}

namespace reading {

class ReadingJoin : public QObject
{
    Q_OBJECT
public:
    // What the main window lends the reading commands.
    struct Hooks
    {
        // Adds a submenu, or a command, to the window's menu of that name.
        std::function<void(const QString& parentMenu, const QString& name, const QString& caption)> addMenu;
        std::function<void(const QString& menu, const QString& name, const QString& caption)> addCommand;
        // Joins a command's handler (it becomes built and follows the command enabling).
        std::function<void(const QString& name, std::function<void()> handler)> join;
        std::function<QAction*(const QString& name)> command;
        std::function<void(bool full)> setFullScreenLayout;
        std::function<bool()> isFullScreenLayout;
        frmView::PageFactory makePage;
        // The reading toolbar: off while a command started from one of its buttons runs.
        QWidget* webToolbar = nullptr;
    };

    ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane, QWidget* parent,
                Hooks hooks);

    void AddBookmark();
    void mnuBookmarkEnter_Click();
    void mnuBookmarkList_Click();
    void mnuBookmarkManage_Click();
    void ShowFullText();
    void mnuContentSet_Click();
    void ConvertChapters(int mode);
    void mnuAllScreen_Click();
    void EditChapter();
    void mnuModel_Click();
    void mnuNovelArray_Click();
    frmView* reader() const { return reader_; }

private:
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& window_;
    QWebEngineView* pane_;
    QWidget* parent_;
    Hooks hooks_;
    QPointer<frmView> reader_;
    bool adding_ = false;
};

} // namespace reading
