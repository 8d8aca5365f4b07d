// Gives the library commands their dialogs: installs the dialog hooks of LibraryCommands and opens the find window,
// the filter dialog and the skip list on behalf of the main window's menus.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace core {
class ProgramContext;
struct RecordArrays;
} // namespace core

namespace library {

class LibraryCommands;
class LibraryView;
class frmAddNovel;
class frmFindBook;

class LibraryUi : public QObject
{
    Q_OBJECT
public:
    LibraryUi(core::ProgramContext& ctx, LibraryCommands& commands, LibraryView& view, core::RecordArrays& arrays,
              QWidget* window);

    // Lets later subsystems join the add-novel dialog (its search tool and rule-set manager) each time it opens.
    std::function<void(frmAddNovel&)> prepareNovelDialog;

    // 查找小说: the find window, modeless over the main window (one at a time).
    void mnuBookFind_Click();
    // 总体过滤设置 (opened from the options dialog).
    void showFilters();

private:
    QString categoryToPreselect() const;
    core::ProgramContext& ctx_;
    LibraryCommands& commands_;
    LibraryView& view_;
    core::RecordArrays& arrays_;
    QWidget* window_;
    QPointer<frmFindBook> find_;
};

} // namespace library
