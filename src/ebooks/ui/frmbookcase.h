// The bookcase window: categories on the left, their books on the right, a find bar, re-filing by drag and drop.
#pragma once

#include <QDialog>

#include <functional>

#include "ebooks/bookcase.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace core {
class ProgramContext;
}

namespace ebooks {

class frmBookCase : public QDialog
{
    Q_OBJECT
public:
    explicit frmBookCase(core::ProgramContext& ctx, QWidget* parent = nullptr);

    // Item roles: a book item's key "栏目" + id and a node's key "组别" + code.
    static constexpr int KeyRole = Qt::UserRole + 1;

    bool bIsAdd = false;
    bool bIsTreeFocus = false;

    QTreeWidget* tvwBar;
    QTreeWidget* ListView1;
    QWidget* fraFind;
    QLineEdit* txtFind;
    QToolBar* Toolbar1;
    QStatusBar* StatusBar1;
    QLabel* countPanel;
    QMenu *mnuFile, *mnuBook;
    QAction *mnuAdd, *mnuEdit, *mnuDelete, *mnuBookRead, *mnuAddBook, *mnuBatchAddBook, *mnuBookEdit, *mnuBatchFilePath,
        *mnuBookFind, *mnuBookCheck, *mnuBookDel;

    core::ProgramContext& context() { return ctx_; }
    Bookcase& bookcase() { return bookcase_; }

    void LoadCategoryTree();
    void tvwBar_NodeClick(QTreeWidgetItem* node);
    void SetCategoryButtons(int mode);
    void ShowFindBar(bool show);
    // Files the selected books into the category of `target` (the root refuses).
    void MoveBooksToCategory(QTreeWidgetItem* target);
    void AddBook();
    void EditBook();
    // The batch-add dialog.
    void BatchAddBooks();
    // The category dialog, new or for the selected category; the tree is reloaded after a change.
    void AddCategory();
    void EditCategory();
    // Stores a new category (code "") or a new name; shows its own refusal and returns false. Set to the
    // library's category store when that is built; while null the category commands stay off.
    std::function<bool(const QString& code, const QString& name)> saveCategory;
    // A category was added or renamed (the main window's tree follows).
    std::function<void()> categoriesChanged;
    void ReadBook();
    void DeleteBooks();
    void CheckPaths();
    // Replaces the text in the paths of the selected books (letters compared exactly); returns the books changed.
    int ReplaceInPaths(const QString& find, const QString& replacement);
    void BatchFilePath();
    void WriteCount();

    // A list item for the row, keyed "栏目" + id.
    QTreeWidgetItem* AddBookItem(const BookRow& row);
    static qint64 itemId(const QTreeWidgetItem* item);
    static const QString kPathMismatch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList(const QList<BookRow>& rows);
    void findChanged();
    QString selectedCode() const;

    core::ProgramContext& ctx_;
    Bookcase bookcase_;
    QString categoryFilter_; // the code the find is limited to, empty for the root
};

} // namespace ebooks
