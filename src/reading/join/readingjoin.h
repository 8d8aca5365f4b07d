// Joins the reading commands to the main window, from its menus, the reading toolbar and the pane's links:
// bookmarks (add, jump, list page, manager), the full-text page, chapter conversions, reading style, page-style
// templates, full screen (layout or reader), the chapter's source address and outside editor, and the web-browse
// window.
#pragma once

#include "core/commands/commandname.h"
#include "reading/ui/frmview.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWebEngineView;
class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
} // namespace core
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace reading {

class ReadingJoin : public QObject
{
    Q_OBJECT
public:
    // What the main window lends the reading commands.
    struct Hooks
    {
        std::function<void(bool full)> setFullScreenLayout;
        std::function<bool()> isFullScreenLayout;
        frmView::PageFactory makePage;
    };

    // Declares the reading commands in the set.
    ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane, QWidget* parent,
                Hooks hooks, core::CommandSet& set);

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
    QAction* action(core::CommandName name) const;
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& window_;
    QWebEngineView* pane_;
    QWidget* parent_;
    Hooks hooks_;
    core::CommandSet& set_;
    QPointer<frmView> reader_;
    bool adding_ = false;
};

} // namespace reading
