// Joins the writing workspace to the main window: the novel menu's 小说写作助手 opens it, modal over the window, for
// the selected novel; the novel's view is shown anew after it.
#pragma once

#include <QObject>

class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
} // namespace core
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace writer {

class WriterJoin : public QObject
{
    Q_OBJECT
public:
    // Declares the writer's command in the set.
    WriterJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, core::CommandSet& set);

    void mnuWriter_Click();

private:
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* window_;
};

} // namespace writer
