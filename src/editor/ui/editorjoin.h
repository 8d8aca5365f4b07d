// Joins chapter text editing to the main window: the chapter menu's "查找/替换" and the reading toolbar's Find
// button open the chapter find-and-replace window.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace core {
class ProgramContext;
}
namespace mainwindow {
class BookWindow;
}

namespace editor {

class frmFindContent;

class EditorJoin : public QObject
{
    Q_OBJECT
public:
    struct Window
    {
        std::function<void(const QString& parent, const QString& name, const QString& caption)> addMenu;
        std::function<void(const QString& menu, const QString& name, const QString& caption)> addCommand;
        std::function<void(const QString& name, std::function<void()> handler)> join;
        std::function<void(const QString& path)> openPage;
        std::function<void()> showCurrentChapter;
        std::function<void()> reloadPane;
    };

    EditorJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* parent, Window window);

    void mnuFind_Click();
    frmFindContent* findWindow() const;

private:
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* parent_;
    Window window_;
    QPointer<frmFindContent> find_;
};

} // namespace editor
