// The commands of the 小说 and 分类 menus, the list's batch menu and the tree's drop, without widgets: they check
// the selection and the busy state, ask through the dialog hooks the UI installs, change the library and bring the
// main window's tree and list up to date through LibraryView.
#pragma once

#include "core/storage/novelrecord.h"
#include "library/skiplist.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {
class ProgramContext;
struct RecordArrays;
} // namespace core

namespace library {

class LibraryView;

class LibraryCommands : public QObject
{
    Q_OBJECT
public:
    LibraryCommands(core::ProgramContext& ctx, LibraryView& view, core::RecordArrays& arrays,
                    QObject* parent = nullptr);

    // ---- State the main window reads ----
    bool bIsAdd = true;             // mode of the novel and category dialogs
    bool bIsNewNovelOpen = false;   // the add-novel dialog opened by New is showing: hand-offs are ignored
    bool bIsListUrlChanged = false; // the last edit changed the contents address
    bool bIsDelFile = false;        // the last deletion answer: also delete the files
    // The add/edit-novel dialog is showing (either mode): an address handed in meanwhile is ignored.
    bool novelDialogOpen() const { return bIsNewNovelOpen || editOpen_; }
    // An address handed in from outside ("address" or "address||title"): opens New, unless the dialog is open.
    bool handOff(const QString& text);

    // ---- Dialog hooks (the UI opens its dialogs here; tests answer directly) ----
    // The add/edit-novel dialog; `handOff` is an address handed in from outside ("" for none), `chosenName` a name
    // chosen among search results, taken as it stands (a handed-in page title is cut to the novel's name). The
    // dialog saves through saveNewNovel / saveEditedNovel and answers through the flag (bIsCancel hand-off).
    std::function<void(bool isAdd, const QString& handOff, const QString& chosenName)> showNovelDialog;
    // frmBookDel, asking with novelDeletionQuestion(names): true for OK, with the answer of "同时删除下载的文件".
    std::function<bool(const QString& question, bool& deleteFiles)> confirmNovelDeletion;
    // The question before novels are deleted, naming them: one by its name, several by their number and the first
    // ten names.
    static QString novelDeletionQuestion(const QStringList& names);
    // frmDelType for the named category: true for OK, with the answer of "同时删除文件".
    std::function<bool(const QString& name, bool& deleteFiles)> confirmCategoryDeletion;
    // frmAddType: saves through addCategory / renameCategory; true when it did.
    std::function<bool(bool isAdd, const QString& code, const QString& name)> showCategoryDialog;
    // frmTypeMoveTo: the chosen position's key ("栏目" for the first place), or "" when cancelled.
    std::function<QString(const QString& sourceCode)> chooseCategoryPosition;
    // frmTypeMove: "" when cancelled; a tree key ("栏目" or "组别"+code), or "小说"+id after a move within the
    // category (done by the dialog through moveNovelBefore).
    std::function<QString(const QString& novelId, const QString& code)> chooseNovelMove;
    // frmUrlReplace over the list's selected rows (replaceListUrls does the work).
    std::function<void()> showUrlReplace;
    // The save dialog of the export: the chosen path, or "" when cancelled.
    std::function<QString(const QString& folder, const QString& defaultName)> chooseExportPath;
    // The list file to import, from the program folder on; "" when cancelled.
    std::function<QString(const QString& folder)> chooseImportPath;

    // ---- Novels ----
    void mnuNew_Click(const QString& handOff = QString());
    void mnuEdit_Click();
    // The dialog's OK: stores the novel (row, folder, contents page, bookcase entry), adds its node (selected
    // unless a download runs). False when nothing was kept.
    bool saveNewNovel(core::NovelRecord& record, const QString& categoryName);
    // The dialog's OK in edit mode; sets bIsListUrlChanged.
    bool saveEditedNovel(const core::NovelRecord& record, const QString& oldListUrl);

    void mnuBookUp_Click() { moveNovelNode(true); }
    void mnuBookDown_Click() { moveNovelNode(false); }
    void mnuBookOrderByTitle_Click();
    void mnuBookOrderByDate_Click();

    void mnuBatchNotReNew_Click() { setSelectedFinished(true); }
    void mnuBatchReNew_Click() { setSelectedFinished(false); }
    void mnuBatchSiteSign_Click();
    void mnuBatchBookReNew_Click();

    // Find: the outcome for the find window (true: close it).
    bool findNovels(const QString& name, const QString& url);
    void mnuChangeListUrl_Click();
    // The replace of frmUrlReplace over the selected novel rows ("frmBook") or books ("frmBookCase", ids given).
    int replaceListUrls(const QString& find, const QString& replacement);
    void mnuOut_Click();
    // 导入小说列表: the novels of a list file that the library does not hold yet are added, without category.
    void mnuImportList_Click();
    void mnuNovelFolder_Click();

    // Skip list and global filters: false (message shown) when the database or a file could not be written.
    bool saveSkipList(const QString& novelId, const QList<SkipEntry>& entries);
    bool saveFilters(const QString& titles, const QString& urls);

    // ---- Categories ----
    void mnuLBAdd_Click();
    void mnuLBEdit_Click();
    QString addCategory(const QString& name);
    bool renameCategory(const QString& code, const QString& name);
    void mnuLBUp_Click() { moveCategoryNode(true); }
    void mnuLBDown_Click() { moveCategoryNode(false); }
    void mnuLBMoveTo_Click();
    void mnuMoveToType_Click();
    bool moveNovelBefore(const QString& novelId, const QString& targetId, const QString& code);
    // Rows of the list dropped on the tree node `targetKey` ("" when the drop is on no node).
    void dropOnTree(const QString& targetKey);

    // ---- Deletion ----
    void mnuDelete_Click();
    void mnuBatchDelete_Click();

    // Messages the commands show.
    static QString chooseNovelMessage() { return QStringLiteral("请选择具体的小说"); }
    static QString chooseNovelShortMessage() { return QStringLiteral("请选择具体小说"); }
    static QString chooseCategoryMessage() { return QStringLiteral("请选择具体分类"); }
    static QString busyMessage() { return QStringLiteral("当前正在下载中，请在停止下载后再进行该项操作"); }
    static QString novelBusyMessage() { return QStringLiteral("本小说正在下载中，不能删除。"); }
    static QString categoryBusyMessage() { return QStringLiteral("此分类下小说正在下载中，不能删除。"); }
    static QString dropTargetMessage() { return QStringLiteral("请拖到相应的分类处"); }
    static QString emptyLibraryMessage() { return QStringLiteral("小说列表没有内容"); }
    static QString siteMarkersQuestion()
    {
        return QStringLiteral("您是否确定将所有选中的书的正文标志更改为小说正文标志设置中的内容？");
    }
    static QString exportFileName(const QDate& day);
    static QString invalidExpressionsMessage(const QStringList& entries);

private:
    void moveNovelNode(bool up);
    void moveCategoryNode(bool up);
    void setSelectedFinished(bool finished);
    void afterNovelAdded();
    bool warn(const QString& text);
    void clearBookmarks(const QStringList& novelIds);
    QStringList selectedNovelIds() const;

    bool editOpen_ = false;
    core::ProgramContext& ctx_;
    LibraryView& view_;
    core::RecordArrays& arrays_;
};

} // namespace library
