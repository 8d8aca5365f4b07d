// Everything the main window needs to offer the library's commands: the commands over its tree and list, their
// dialogs, the tree's events, and the declaration of its menu entries.
#pragma once

#include "core/commands/commandname.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractItemView;
class QTreeView;
class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
} // namespace core
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace library {

class BookWindowView;
class LibraryCommands;
class LibraryUi;
class TreeEvents;

class LibraryJoin : public QObject
{
    Q_OBJECT
public:
    // Declares the library's commands in the set; trigger: runs a command of the window by name when it is
    // enabled (the update of the selected novel, the chapter deletion).
    LibraryJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, QTreeView* tree,
                QAbstractItemView* list, core::CommandSet& set, std::function<void(core::CommandName)> trigger);
    ~LibraryJoin() override;

    LibraryCommands& commands() { return *commands_; }
    BookWindowView& view() { return *view_; }
    TreeEvents& events() { return *events_; }
    LibraryUi& ui() { return *ui_; }

private:
    std::unique_ptr<BookWindowView> view_;
    std::unique_ptr<LibraryCommands> commands_;
    LibraryUi* ui_ = nullptr;
    TreeEvents* events_ = nullptr;
};

} // namespace library
