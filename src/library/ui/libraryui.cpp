/*
 * Connects the library commands to their dialogs. The constructor fills the hooks of
 * LibraryCommands with lambdas that open a dialog over the main window and turn its outcome into
 * plain values. The find window is kept and reused between calls, while the other dialogs live for
 * one call.
 */
#include "library/ui/libraryui.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/libraryview.h"
#include "library/novelkeys.h"
#include "library/ui/deleteconfirm.h"
#include "library/ui/frmaddnovel.h"
#include "library/ui/frmaddtype.h"
#include "library/ui/frmfilter.h"
#include "library/ui/frmfindbook.h"
#include "library/ui/frmtypemove.h"
#include "library/ui/frmtypemoveto.h"
#include "library/ui/frmurlreplace.h"

#include <QLineEdit>
#include <memory>

namespace library {

LibraryUi::LibraryUi(core::ProgramContext& ctx, LibraryCommands& commands, LibraryView& view,
                     core::RecordArrays& arrays, QWidget* window)
    : QObject(window), ctx_(ctx), commands_(commands), view_(view), arrays_(arrays), window_(window)
{
    // The hooks capture this object, so commands_ may call them only while it lives; it is a child
    // of the window. Here the selected novel's id goes to the dialog, or an empty one when the
    // selection is no novel.
    commands_.showNovelDialog = [this](bool isAdd, const QString& handOff, const QString& chosenName) {
        const QString key = view_.selectedNodeKey();
        frmAddNovel dialog(ctx_, commands_, arrays_, isAdd, NovelKeys::isNovel(key) ? NovelKeys::idOf(key) : QString(),
                           handOff, categoryToPreselect(), window_);
        if (!chosenName.isEmpty())
            dialog.txtNovelName->setText(chosenName);
        // Runs after the chosen name is filled in, so whoever joins the dialog finds the name in
        // place.
        if (prepareNovelDialog)
            prepareNovelDialog(dialog);
        dialog.exec();
    };
    commands_.confirmNovelDeletion = [this](const QString& question, bool& deleteFiles) {
        // The dialog comes as a heap object, so the pointer deletes it at the end of the call and
        // does not leave it to the parent window.
        std::unique_ptr<DeleteConfirm> dialog(DeleteConfirm::forNovels(question, window_));
        const bool ok = dialog->exec() == QDialog::Accepted;
        // Written on Cancel too; the return value alone tells whether to delete.
        deleteFiles = dialog->deleteFiles();
        return ok;
    };
    commands_.confirmCategoryDeletion = [this](const QString& name, bool& deleteFiles) {
        std::unique_ptr<DeleteConfirm> dialog(DeleteConfirm::forCategory(name, window_));
        const bool ok = dialog->exec() == QDialog::Accepted;
        deleteFiles = dialog->deleteFiles();
        return ok;
    };
    commands_.showCategoryDialog = [this](bool isAdd, const QString& code, const QString& name) {
        return frmAddType::ask(commands_, isAdd, code, name, window_);
    };
    commands_.chooseCategoryPosition = [this](const QString& sourceCode) {
        // A cancelled dialog reaches the commands as an empty string.
        return frmTypeMoveTo::ask(ctx_, sourceCode, window_).value_or(QString());
    };
    commands_.chooseNovelMove = [this](const QString& novelId, const QString& code) {
        // When a place before another novel was chosen, the move is already done by the time its
        // key arrives here.
        return frmTypeMove::ask(ctx_, commands_, novelId, code, window_).value_or(QString());
    };
    // DialogParam has to be set before this hook runs, because the dialog takes its title and its
    // readiness to replace from it.
    commands_.showUrlReplace = [this] {
        frmUrlReplace dialog(
            ctx_, [this](const QString& find, const QString& repl) { return commands_.replaceListUrls(find, repl); },
            window_);
        dialog.exec();
    };
    commands_.chooseExportPath = [this](const QString&, const QString& name) {
        return core::widgets::ChooseSaveFile(window_, ctx_.dialogFolders, QStringLiteral("novel-list"), QString(), name,
                                             QStringLiteral("小说列表文件(*.lst)"));
    };
    commands_.chooseImportPath = [this](const QString& folder) {
        return core::widgets::ChooseOpenFile(window_, ctx_.dialogFolders, QStringLiteral("novel-list"), QString(),
                                             QStringLiteral("小说列表文件(*.lst)"), folder);
    };
}

// Gives the name, not the key, of the category a new novel would belong to: the selected category,
// or the parent of the selected novel. A novel directly under the root, or any other selection,
// gives an empty string.
QString LibraryUi::categoryToPreselect() const
{
    const QString key = view_.selectedNodeKey();
    if (NovelKeys::isCategory(key))
        return view_.nodeText(key);
    if (NovelKeys::isNovel(key)) {
        const QString parent = view_.parentKey(key);
        return NovelKeys::isCategory(parent) ? view_.nodeText(parent) : QString();
    }
    return QString();
}

void LibraryUi::mnuBookFind_Click()
{
    // find_ is a QPointer and turns null when the window is destroyed, so the next call makes a
    // new one.
    if (!find_)
        find_ = new frmFindBook(commands_, window_);
    find_->show();
    // show() does nothing for a window already visible; raising and activating bring it to the
    // front.
    find_->raise();
    find_->activateWindow();
}

void LibraryUi::showFilters()
{
    frmFilter dialog(ctx_, commands_, window_);
    dialog.exec();
}

} // namespace library
