// Joins the reading commands to the main window: bookmarks (add, jump, list page, manager), the full-text page and
// the chapter conversions, from its menus, the browser toolbar and the pane's links.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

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
    // Adds a command (a submenu when `caption` of a menu) to the window's menu of that name.
    using AddCommand = std::function<void(const QString& menu, const QString& name, const QString& caption)>;
    using AddMenu = std::function<void(const QString& parentMenu, const QString& name, const QString& caption)>;
    using JoinCommand = std::function<void(const QString& name, std::function<void()> handler)>;

    ReadingJoin(core::ProgramContext& ctx, mainwindow::BookWindow& window, QWebEngineView* pane, QWidget* parent,
                const AddMenu& addMenu, const AddCommand& addCommand, const JoinCommand& join);

    void AddBookmark();
    void mnuBookmarkEnter_Click();
    void mnuBookmarkList_Click();
    void mnuBookmarkManage_Click();
    void ShowFullText();
    void mnuContentSet_Click();
    void ConvertChapters(int mode);

private:
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& window_;
    QWebEngineView* pane_;
    QWidget* parent_;
    bool adding_ = false;
};

} // namespace reading
