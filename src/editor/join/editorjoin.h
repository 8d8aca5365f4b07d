// Joins chapter text editing to the main window: the chapter menu's "查找/替换" and the reading toolbar's Find
// button open the chapter find-and-replace window; the chapter edit command opens the HTML editor.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace editor {

class frmFindContent;
class frmHtmlEdit;

class EditorJoin : public QObject
{
    Q_OBJECT
public:
    struct Window
    {
        std::function<void(const QString& path)> openPage;
        std::function<void()> showCurrentChapter;
        std::function<void()> reloadPane;
        // Shows a topic of the program's help file over owner (the editor's 编辑器帮助).
        std::function<void(QWidget* owner, const QString& topic)> showHelp;
    };

    // Declares the chapter menu's 编辑 with 查找/替换 in the set, when one is given.
    EditorJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, Window window,
               core::CommandSet* set = nullptr);

    void mnuFind_Click();
    frmFindContent* findWindow() const;
    // Called with each HTML editor before it is shown (tests reach the modal window through it).
    std::function<void(frmHtmlEdit&)> openedEditor;

private:
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* parent_;
    Window window_;
    QPointer<frmFindContent> find_;
};

} // namespace editor
