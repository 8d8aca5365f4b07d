/*
 * Assembles the library part of the main window and registers its menu commands. The order of
 * construction follows the dependencies: the commands work on the view, the dialogs on both, and
 * the tree events on the commands. A chosen command goes from the set through a stored lambda to a
 * LibraryCommands or LibraryUi method. Work belonging to other parts of the program leaves through
 * `trigger` or through the named hooks.
 */
#include "library/join/libraryjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/ebooksnames.h"
#include "core/commands/librarynames.h"
#include "core/commands/runnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "library/join/bookwindowview.h"
#include "library/join/treeevents.h"
#include "library/librarycommands.h"
#include "library/ui/libraryui.h"
#include "mainwindow/bookwindow.h"

#include <QTreeView>
#include <QUrl>

namespace library {

namespace cmd = core::cmd;

// The window is the QObject parent and so deletes this object. The lambdas given to `set` hold
// plain pointers to it and to its commands, so they must not run after that.
LibraryJoin::LibraryJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, QTreeView* tree,
                         QAbstractItemView* list, core::CommandSet& set, std::function<void(core::CommandName)> trigger)
    : QObject(window)
{
    view_ = std::make_unique<BookWindowView>(book);
    // The program's one set of rule arrays: what the dialogs load and save, the runs read.
    commands_ = std::make_unique<LibraryCommands>(ctx, *view_, ctx.arrays);
    ui_ = new LibraryUi(ctx, *commands_, *view_, ctx.arrays, window);
    events_ = new TreeEvents(tree, list, book, *commands_, this);

    // Reads the flag at each call, so commands see the focus as it is at that moment.
    view_->treeFocus = [this] { return events_->bIsTreeFocus; };
    // `trigger` is captured by value because the parameter ends with the constructor, while the
    // function lives on in the view.
    view_->updateSelected = [trigger] { trigger(cmd::mnuReNew); };
    view_->deleteChapters = [trigger] { trigger(cmd::extTitleDel); };
    view_->openPath = [&ctx](const QString& path) { ctx.shellOpen(path); };
    // Copies the function, so it has to follow the assignment above. Replacing the view's member
    // later would not change the copy held by events_.
    events_->updateSelected = view_->updateSelected;
    // Installed by the application: the runs' side of the library, the sites' search tool in the add-novel dialog.
    set.hook(QStringLiteral("LibraryView.novelsAtWork"), view_->novelsAtWork);
    // Until these two are installed, updateNovels does nothing and novelsUnderWay gives an empty
    // list.
    set.hook(QStringLiteral("LibraryView.updateList"), view_->updateList);
    set.hook(QStringLiteral("LibraryUi.prepareNovelDialog"), ui_->prepareNovelDialog);

    LibraryCommands* c = commands_.get();
    using Command = void (LibraryCommands::*)();
    // The stored handler captures only the commands pointer and the method, not `set`, which is
    // needed just during registration. The return type is written out because a deduced one would
    // drop the reference, and in() and key() would then act on a copy.
    auto add = [&set, c](core::CommandName name, const char* caption, Command command) -> core::CommandDecl& {
        return set.add(name, QString::fromUtf8(caption), [c, command] { (c->*command)(); });
    };
    const core::CommandName novel = cmd::mnuNovel;
    // New takes an address the window put on the clipboard (command line, hand-off).
    set.add(cmd::mnuNew, QStringLiteral("新增小说"), [c] { c->mnuNew_Click(); }).in(novel);
    add(cmd::mnuEdit, "小说属性(&E)", &LibraryCommands::mnuEdit_Click).in(novel);
    add(cmd::mnuDelete, "删除(&D)", &LibraryCommands::mnuDelete_Click).in(novel).key(QStringLiteral("Del"));
    // Handled by LibraryUi, so it cannot go through `add`, which takes only LibraryCommands
    // methods.
    set.add(cmd::mnuBookFind, QStringLiteral("查找小说"), [this] { ui_->mnuBookFind_Click(); }).in(novel);
    // A submenu has no handler of its own; commands join it by naming it in in().
    set.menu(cmd::mnuBookOrder, QStringLiteral("小说排序")).in(novel);
    add(cmd::mnuBookOrderByTitle, "按小说名称", &LibraryCommands::mnuBookOrderByTitle_Click).in(cmd::mnuBookOrder);
    add(cmd::mnuBookOrderByDate, "按加入时间", &LibraryCommands::mnuBookOrderByDate_Click).in(cmd::mnuBookOrder);
    // The moves act on the selected novel node: the 小说 menu and the tree's popup, which is that menu.
    const core::CommandName go = cmd::mnuBookGo;
    set.menu(go, QStringLiteral("小说移动")).in(novel);
    add(cmd::mnuBookUp, "小说向上移动", &LibraryCommands::mnuBookUp_Click).in(go);
    add(cmd::mnuBookDown, "小说向下移动", &LibraryCommands::mnuBookDown_Click).in(go);
    add(cmd::mnuMoveToType, "小说移至", &LibraryCommands::mnuMoveToType_Click).in(go);
    add(cmd::mnuNovelFolder, "打开小说存放文件夹", &LibraryCommands::mnuNovelFolder_Click).in(novel);
    const core::CommandName lb = cmd::mnuLB;
    set.menu(lb, QStringLiteral("分类")).in(novel);
    add(cmd::mnuLBAdd, "新增分类", &LibraryCommands::mnuLBAdd_Click).in(lb);
    add(cmd::mnuLBEdit, "编辑分类", &LibraryCommands::mnuLBEdit_Click).in(lb);
    const core::CommandName lbMove = cmd::mnuLBMove;
    set.menu(lbMove, QStringLiteral("分类移动")).in(lb);
    add(cmd::mnuLBUp, "分类向上移动", &LibraryCommands::mnuLBUp_Click).in(lbMove);
    add(cmd::mnuLBDown, "分类向下移动", &LibraryCommands::mnuLBDown_Click).in(lbMove);
    add(cmd::mnuLBMoveTo, "分类移至", &LibraryCommands::mnuLBMoveTo_Click).in(lbMove);
    // The list files sit with the imports under 导入/导出.
    add(cmd::mnuImportList, "导入小说列表(&G)", &LibraryCommands::mnuImportList_Click).in(cmd::mnuInOut);
    // The names differ here: the command mnuExportList runs mnuOut_Click.
    add(cmd::mnuExportList, "导出小说列表(&O)", &LibraryCommands::mnuOut_Click).in(cmd::mnuInOut);

    // The batch commands of the novel list's popup.
    const core::CommandName batch = cmd::extBookBatch;
    // extBookBatch, like mnuNovel and mnuInOut, is only named as a parent in this constructor; no
    // menu() call here declares it.
    add(cmd::mnuChangeListUrl, "批量更改目录页网址", &LibraryCommands::mnuChangeListUrl_Click).in(batch);
    add(cmd::mnuBatchNotReNew, "设为不再更新", &LibraryCommands::mnuBatchNotReNew_Click).in(batch);
    add(cmd::mnuBatchReNew, "设为继续更新", &LibraryCommands::mnuBatchReNew_Click).in(batch);
    add(cmd::mnuBatchSiteSign, "各正文标志按设定标志替换", &LibraryCommands::mnuBatchSiteSign_Click).in(batch);
    add(cmd::mnuBatchBookReNew, "批量更新", &LibraryCommands::mnuBatchBookReNew_Click).in(batch);
    add(cmd::mnuBatchDelete, "批量删除", &LibraryCommands::mnuBatchDelete_Click).in(batch);
}

// Defined here, where BookWindowView and LibraryCommands are complete types, as deleting them
// through unique_ptr requires.
LibraryJoin::~LibraryJoin() = default;

} // namespace library
