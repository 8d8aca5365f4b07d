/*
 * The bookcase window: a category tree on the left, the books of the chosen category on the right,
 * and the commands that work on them. A click in the tree goes through tvwBar_NodeClick, which
 * remembers the category in categoryFilter_, fills the list from bookcase_ and updates the count;
 * the find bar refills the same list within that category. Tree nodes and list rows carry their
 * database key in KeyRole, and the handlers read it back from there. Dialogs run modally, and
 * bIsAdd and bIsTreeFocus hold the state shared between handlers.
 */
#include "ebooks/ui/frmbookcase.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/mnemonics.h"
#include "core/widgets/toolpictures.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/chmstructure.h"
#include "ebooks/ui/bookviewer.h"
#include "ebooks/ui/frmbookcasebatchadd.h"
#include "ebooks/ui/frmbookcasedel.h"
#include "ebooks/ui/frmbookcaseedit.h"
#include "ebooks/ui/frmbookcasetype.h"
#ifdef PELVORA_HAVE_LIBRARY_UI
#include "library/categorystore.h"
#include "library/ui/frmurlreplace.h"
#endif

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ebooks {

namespace {
// Both prefixes are two characters long, and readers strip them with mid(2): "组别03" gives the
// category code "03", "栏目42" the book id 42. The bare "组别" of the root gives "", which stands for
// all categories. A prefix of another length would break selectedCode, itemId and the other places
// that cut the key.
const QString kCategoryKey = QStringLiteral("组别");
const QString kBookKey = QStringLiteral("栏目");
constexpr int kTwipsPerPixel = 15;
} // namespace

// The second half of a sentence: CheckPaths puts 有 and the number of missing files before it, so 3
// of them read "有3本图书和存放路径不相一致…".
const QString frmBookCase::kPathMismatch = QStringLiteral("本图书和存放路径不相一致，已用红色标注出，是否删除这些图书");

frmBookCase::frmBookCase(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), bookcase_(ctx)
{
    setWindowTitle(QStringLiteral("我的书柜"));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* menuBar = new QMenuBar(this);
    mnuFile = menuBar->addMenu(QStringLiteral("分类(&F)"));
    mnuAdd = mnuFile->addAction(QStringLiteral("新增分类(&A)"));
    mnuEdit = mnuFile->addAction(QStringLiteral("编辑分类(&E)"));
    mnuFile->addSeparator();
    mnuDelete = mnuFile->addAction(QStringLiteral("删除(&D)"));
    mnuBook = menuBar->addMenu(QStringLiteral("图书(&B)"));
    mnuBookRead = mnuBook->addAction(QStringLiteral("阅读图书(&R)"));
    mnuBook->addSeparator();
    mnuAddBook = mnuBook->addAction(QStringLiteral("新增图书(&A)"));
    mnuBatchAddBook = mnuBook->addAction(QStringLiteral("批量新增(&B)"));
    mnuBookEdit = mnuBook->addAction(QStringLiteral("图书属性(&P)"));
    mnuBatchFilePath = mnuBook->addAction(QStringLiteral("批量更改文件路径"));
    mnuBook->addSeparator();
    mnuBookFind = mnuBook->addAction(QStringLiteral("查找图书(&F)"));
    mnuBookFind->setCheckable(true);
    mnuBook->addSeparator();
    mnuBookCheck = mnuBook->addAction(QStringLiteral("检测图书是否存在"));
    mnuBook->addSeparator();
    mnuBookDel = mnuBook->addAction(QStringLiteral("删除(&D)"));
    mnuBookDel->setShortcut(QKeySequence::Delete);
    // Also registered with the dialog itself, so that the Delete key works from the dialog and
    // does not depend on the menu bar alone.
    addAction(mnuBookDel);
    layout->setMenuBar(menuBar);
#ifdef PELVORA_HAVE_LIBRARY_UI
    // An empty code means a new category, any other code renames that category; the result tells
    // whether it was stored. Where this function is not set, SetCategoryButtons keeps both
    // category commands disabled.
    saveCategory = [this](const QString& code, const QString& name) {
        library::CategoryStore store(ctx_);
        return code.isEmpty() ? !store.addCategory(name).isEmpty() : store.renameCategory(code, name);
    };
#else
    mnuBatchFilePath->setEnabled(false);
#endif
    // The names have to be set before mirror runs, because it copies them to the toolbar buttons.
    mnuAdd->setObjectName(QStringLiteral("Add"));
    mnuEdit->setObjectName(QStringLiteral("Edit"));

    Toolbar1 = new QToolBar(this);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A toolbar button shows its command without the menu's key: "查找图书(F)" there would promise Alt+F, which
    // opens the 分类(F) menu. Its state follows the menu entry's, and it runs the entry.
    const auto mirror = [this](QAction* entry) {
        QAction* button = Toolbar1->addAction(core::widgets::PlainCaption(entry->text()));
        button->setObjectName(entry->objectName());
        button->setCheckable(entry->isCheckable());
        // Copies the state from the menu entry to the button, never the other way round, so the
        // entry stays the one source of truth.
        const auto follow = [entry, button] {
            button->setEnabled(entry->isEnabled());
            button->setChecked(entry->isChecked());
        };
        follow();
        connect(entry, &QAction::changed, button, follow);
        // A click on a checkable button has already toggled the button when this runs. Triggering
        // the entry toggles the entry as well, and the follow() after it brings the button back in
        // line if the entry did not change.
        connect(button, &QAction::triggered, entry, [entry, follow] {
            entry->trigger();
            follow();
        });
        return button;
    };
    QAction* btnAdd = mirror(mnuAdd);
    QAction* btnEdit = mirror(mnuEdit);
    QAction* btnDelete = Toolbar1->addAction(QStringLiteral("删除"));
    // SetCategoryButtons looks this button up by its name; renaming it would leave its state
    // unchanged there without any error.
    btnDelete->setObjectName(QStringLiteral("Delete"));
    Toolbar1->addSeparator();
    Toolbar1->addAction(QStringLiteral("新增图书"), this, [this] { AddBook(); })
        ->setObjectName(QStringLiteral("AddBook"));
    Toolbar1->addAction(QStringLiteral("图书属性"), this, [this] { EditBook(); })
        ->setObjectName(QStringLiteral("EditBook"));
    Toolbar1->addSeparator();
    Toolbar1->addAction(QStringLiteral("阅读图书"), this, [this] { ReadBook(); })
        ->setObjectName(QStringLiteral("ReadBook"));
    Toolbar1->addSeparator();
    QAction* btnFind = mirror(mnuBookFind);
    Toolbar1->addSeparator();
    Toolbar1->addAction(QStringLiteral("退出"), this, [this] { close(); })->setObjectName(QStringLiteral("Exit"));
    const std::pair<QAction*, const char*> pictures[] = {
        {mnuAdd, "category-add"}, {mnuEdit, "category-edit"}, {mnuBookFind, "find"}, {btnAdd, "category-add"},
        {btnEdit, "category-edit"},  {btnDelete, "delete"},      {btnFind, "find"}};
    for (const auto& [action, picture] : pictures)
        action->setIcon(core::widgets::ToolPictures::icon(QLatin1String(picture)));
    const std::pair<const char*, const char*> byName[] = {
        {"AddBook", "book-add"}, {"EditBook", "book-properties"}, {"ReadBook", "book-read"}, {"Exit", "exit"}};
    for (const auto& [name, picture] : byName) {
        if (QAction* a = Toolbar1->findChild<QAction*>(QLatin1String(name)))
            a->setIcon(core::widgets::ToolPictures::icon(QLatin1String(picture)));
    }
    layout->addWidget(Toolbar1);

    auto* splitter = new QSplitter(this);
    tvwBar = new QTreeWidget(splitter);
    tvwBar->setHeaderHidden(true);
    tvwBar->setAccessibleName(QStringLiteral("图书分类"));
    tvwBar->setAcceptDrops(true);
    tvwBar->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, while focus events arrive at
    // the tree itself, hence the two filters on the same object.
    tvwBar->viewport()->installEventFilter(this);
    tvwBar->installEventFilter(this);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    fraFind = new QWidget(right);
    auto* findLayout = new QHBoxLayout(fraFind);
    findLayout->addWidget(new QLabel(QStringLiteral("按书名查找："), fraFind));
    txtFind = new QLineEdit(fraFind);
    findLayout->addWidget(txtFind);
    fraFind->hide();
    rightLayout->addWidget(fraFind);
    ListView1 = new QTreeWidget(right);
    ListView1->setRootIsDecorated(false);
    ListView1->setAccessibleName(QStringLiteral("图书列表"));
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setDragEnabled(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setHeaderLabels({QString(), QStringLiteral("图书名称"), QStringLiteral("作者"), QStringLiteral("分类"),
                                QStringLiteral("存放路径")});
    // Widths in twips, turned into pixels by integer division: 300 / 15 = 20 for the icon column,
    // 2000 / 15 = 133 for the title.
    const int widths[] = {300, 2000, 1200, 1000, 5000};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i] / kTwipsPerPixel);
    ListView1->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    // With automatic sorting off, rows keep the order in which the bookcase returned them, and a
    // row added later goes to the end. Sorting happens just when a header section is clicked.
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionsClickable(true);
    rightLayout->addWidget(ListView1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 720});
    layout->addWidget(splitter, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->addWidget(new QLabel(QStringLiteral("拖动右边列表栏中的图书到左边相应的分类"), StatusBar1), 1);
    countPanel = new QLabel(StatusBar1);
    countPanel->setTextFormat(Qt::PlainText); // a category's name
    StatusBar1->addWidget(countPanel);
    layout->addWidget(StatusBar1);

    connect(tvwBar, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvwBar_NodeClick(node); });
    // A click on a book makes the list the target of the delete commands, so they are enabled even
    // while the root category is chosen.
    connect(ListView1, &QTreeWidget::itemClicked, this, [this, btnDelete] {
        bIsTreeFocus = false;
        btnDelete->setEnabled(true);
        mnuDelete->setEnabled(true);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ReadBook(); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mnuBook->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool wasAscending = ListView1->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        ListView1->sortItems(column, wasAscending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(txtFind, &QLineEdit::textChanged, this, [this] { findChanged(); });
    connect(mnuBookFind, &QAction::triggered, this, [this](bool on) { ShowFindBar(on); });
    connect(mnuBookRead, &QAction::triggered, this, [this] { ReadBook(); });
    connect(mnuAddBook, &QAction::triggered, this, [this] { AddBook(); });
    connect(mnuBatchAddBook, &QAction::triggered, this, [this] { BatchAddBooks(); });
    connect(mnuAdd, &QAction::triggered, this, [this] { AddCategory(); });
    connect(mnuEdit, &QAction::triggered, this, [this] { EditCategory(); });
    connect(mnuBookEdit, &QAction::triggered, this, [this] { EditBook(); });
    connect(mnuBatchFilePath, &QAction::triggered, this, [this] { BatchFilePath(); });
    connect(mnuBookCheck, &QAction::triggered, this, [this] { CheckPaths(); });
    connect(mnuBookDel, &QAction::triggered, this, [this] { DeleteBooks(); });
    connect(mnuDelete, &QAction::triggered, this, [this] { DeleteBooks(); });
    connect(btnDelete, &QAction::triggered, this, [this] { DeleteBooks(); });

    core::widgets::SetFormFont(this);
    // Has to come after all widgets and actions exist: loading the tree also clears the find box,
    // fills the list, writes the count and sets the buttons.
    LoadCategoryTree();
}

// Rebuilds the tree from the database and goes back to the root. All earlier node pointers are
// dead after clear(), so callers must not use a node they fetched before the call.
void frmBookCase::LoadCategoryTree()
{
    tvwBar->clear();
    auto* root = new QTreeWidgetItem(tvwBar, {QStringLiteral("全部")});
    root->setData(0, KeyRole, kCategoryKey);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    for (const Category& c : bookcase_.Categories()) {
        auto* node = new QTreeWidgetItem(root, {c.MC});
        node->setData(0, KeyRole, kCategoryKey + c.DM);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    root->setExpanded(true);
    tvwBar->setCurrentItem(root);
    tvwBar_NodeClick(root);
    // The call of tvwBar_NodeClick above set the buttons with whatever focus flag stood before.
    // The flag is set now and the buttons are computed again, which leaves the delete commands
    // disabled on the root.
    bIsTreeFocus = true;
    SetCategoryButtons(1);
}

// Empty both for the root node and when no node is current; callers that need a real category test
// for that.
QString frmBookCase::selectedCode() const
{
    const QTreeWidgetItem* node = tvwBar->currentItem();
    return node ? node->data(0, KeyRole).toString().mid(2) : QString();
}

void frmBookCase::tvwBar_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    tvwBar->setCurrentItem(node);
    {
        // Clearing the box would otherwise emit textChanged, and with the find bar open
        // findChanged would fill the list once more, still with the previous category's filter.
        const QSignalBlocker block(txtFind);
        txtFind->clear();
    }
    if (QTreeWidgetItem* root = tvwBar->topLevelItem(0)) {
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* child = root->child(i);
            // Sets the icon of every category node, so the one opened before closes again without
            // having to be remembered.
            child->setIcon(0, style()->standardIcon(child == node ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
        }
    }
    const QString code = node->data(0, KeyRole).toString().mid(2);
    SetCategoryButtons(code.isEmpty() ? 1 : 0);
    // Kept for findChanged, which searches within the category listed last.
    categoryFilter_ = code;
    fillList(bookcase_.ListBooks(code));
    WriteCount();
}

// clear() deletes the rows, so item pointers taken from the list before this call must not be used
// after it.
void frmBookCase::fillList(const QList<BookRow>& rows)
{
    ListView1->clear();
    for (const BookRow& row : rows)
        AddBookItem(row);
}

QTreeWidgetItem* frmBookCase::AddBookItem(const BookRow& row)
{
    // The column order is relied on elsewhere: 1 is the title, 3 the category name that a move
    // rewrites, 4 the path that reading, checking and replacing use.
    auto* item = new QTreeWidgetItem(ListView1, {QString(), row.MC, row.ZZ, row.LBTitle, row.WJLJ});
    item->setData(0, KeyRole, kBookKey + QString::number(row.id));
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setTextAlignment(3, Qt::AlignCenter);
    return item;
}

qint64 frmBookCase::itemId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString().mid(2).toLongLong() : 0;
}

void frmBookCase::WriteCount()
{
    const QTreeWidgetItem* node = tvwBar->currentItem();
    countPanel->setText((node ? node->text(0) : QString()) + QStringLiteral("：") +
                        QString::number(ListView1->topLevelItemCount()) + QStringLiteral("本"));
}

// Mode 1 stands for the root, mode 0 for a category. On the root the delete commands are off while
// the tree has the focus and on once the list was used: mode 1 with bIsTreeFocus true gives false,
// any other combination gives true.
void frmBookCase::SetCategoryButtons(int mode)
{
    // Deleting a category is not offered here: the delete commands delete the selected books.
    const bool deleteOn = mode == 0 || !bIsTreeFocus;
    mnuAdd->setEnabled(bool(saveCategory));
    mnuEdit->setEnabled(mode == 0 && bool(saveCategory));
    mnuDelete->setEnabled(deleteOn);
    if (QAction* d = Toolbar1->findChild<QAction*>(QStringLiteral("Delete")))
        d->setEnabled(deleteOn);
}

void frmBookCase::ShowFindBar(bool show)
{
    // setChecked does not emit triggered, so this does not call ShowFindBar again when the method
    // was itself started by the menu entry.
    mnuBookFind->setChecked(show);
    {
        const QSignalBlocker block(txtFind);
        txtFind->clear();
    }
    fraFind->setVisible(show);
    if (show)
        txtFind->setFocus();
    else
        tvwBar_NodeClick(tvwBar->currentItem());
}

void frmBookCase::findChanged()
{
    // Text is searched just while the find bar is on; otherwise the list belongs to the chosen
    // category.
    if (!mnuBookFind->isChecked())
        return;
    fillList(bookcase_.FindBooks(categoryFilter_, txtFind->text()));
}

// The target is the node under the mouse and is null when the drop lands on the empty part of the
// tree. The root has no code of its own, so a drop there changes nothing and asks for a real
// category.
void frmBookCase::MoveBooksToCategory(QTreeWidgetItem* target)
{
    if (!target)
        return;
    const QString code = target->data(0, KeyRole).toString().mid(2);
    if (code.isEmpty()) {
        if (ctx_.messageSink)
            ctx_.messageSink->message(QStringLiteral("请拖到相应的分类处"), core::MessageIcon::Exclamation);
        return;
    }
    // The selected rows are collected first, because deleting rows while walking the list by index
    // would shift the ones that follow.
    QList<QTreeWidgetItem*> items;
    QList<qint64> ids;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->isSelected()) {
            items << item;
            ids << itemId(item);
        }
    }
    // The bookcase returns the ids it did move. Rows whose id is not among them keep their
    // category text and their place.
    const QList<qint64> moved = bookcase_.MoveBooksToCategory(ids, code);
    const QString listedCode = selectedCode();
    for (QTreeWidgetItem* item : items) {
        if (!moved.contains(itemId(item)))
            continue;
        item->setText(3, target->text(0));
        // Books that left the listed category leave the list; with the root listed they stay.
        if (!listedCode.isEmpty() && code != listedCode)
            delete item;
    }
    WriteCount();
}

bool frmBookCase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvwBar) {
        if (event->type() == QEvent::FocusIn)
            bIsTreeFocus = true;
        else if (event->type() == QEvent::FocusOut)
            bIsTreeFocus = false;
        // The focus change is just noted; returning false lets the tree handle the event as usual.
        return false;
    }
    if (watched == tvwBar->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events derive from QDropEvent, so the cast holds for both. Drags from
            // any other source than the book list are left to the tree's own handling.
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() != ListView1)
                return false;
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->source() != ListView1)
                return false;
            // Returning true below keeps the tree widget from processing the drop itself; the move
            // is done entirely by MoveBooksToCategory.
            e->acceptProposedAction();
            MoveBooksToCategory(tvwBar->itemAt(e->position().toPoint()));
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmBookCase::AddBook()
{
    // Set before the dialog is constructed, since adding and editing build the same dialog from
    // the same argument; EditBook sets the flag to false at the same point.
    bIsAdd = true;
    bool batch = false;
    {
        frmBookCaseEdit dialog(*this);
        dialog.exec();
        // Copied out because the dialog is gone when the scope ends. The batch dialog opens after
        // that, so the two never stand on top of each other.
        batch = dialog.batchRequested;
    }
    if (batch)
        BatchAddBooks();
    WriteCount();
}

void frmBookCase::BatchAddBooks()
{
    {
        frmBookCaseBatchAdd dialog(*this);
        dialog.exec();
    }
    // The books it added stand in the list now: the count says so.
    WriteCount();
}

void frmBookCase::AddCategory()
{
    if (!saveCategory)
        return;
    // The empty code passed in the callback below selects the branch of saveCategory that creates
    // a category.
    bIsAdd = true;
    frmBookCaseType dialog(
        true, QString(), [this](const QString& name) { return saveCategory(QString(), name); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The tree is reloaded just after an accepted dialog; this selects the root again, and the
    // optional listener is told once the tree is up to date.
    LoadCategoryTree();
    if (categoriesChanged)
        categoriesChanged();
}

void frmBookCase::EditCategory()
{
    const QTreeWidgetItem* node = tvwBar->currentItem();
    const QString code = selectedCode();
    // The root has an empty code and cannot be renamed. The code is copied into the callback, so
    // saving does not depend on the tree node.
    if (!saveCategory || !node || code.isEmpty())
        return;
    bIsAdd = false;
    frmBookCaseType dialog(
        false, node->text(0), [this, code](const QString& name) { return saveCategory(code, name); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    LoadCategoryTree();
    if (categoriesChanged)
        categoriesChanged();
}

void frmBookCase::EditBook()
{
    if (ListView1->topLevelItemCount() == 0 || !ListView1->currentItem())
        return;
    bIsAdd = false;
    frmBookCaseEdit dialog(*this);
    // The dialog looks for its book while it is being constructed; when it has none it is never
    // shown. The number of rows does not change here, so no count is written.
    if (dialog.hasBook())
        dialog.exec();
}

void frmBookCase::ReadBook()
{
    const QTreeWidgetItem* item = ListView1->currentItem();
    // A current row need not be selected in an extended selection list, so both are required
    // before a book is opened.
    if (ListView1->topLevelItemCount() == 0 || !item || !item->isSelected())
        return;
    // Rows of followed novels may spell the contents page list.htm; the file is found whatever its letter case.
    const QString file = core::ResolveFileNameCase(item->text(4));
    // A damaged help file hangs the viewers that read it as it hangs chmlib: refused before one gets it.
    if (ChmStructure::isHelpFile(file) && QFileInfo(file).isFile() && !ChmStructure::problem(file).isEmpty()) {
        ctx_.message(ChmStructure::damagedMessage(file));
        return;
    }
    // The desktop may take seconds to say it has no viewer: the status bar says the book is being opened.
    StatusBar1->showMessage(QStringLiteral("正在打开“%1”……").arg(item->text(1)));
    // open returns at once and the answer may come after this window was destroyed; the guarded
    // pointer is null then. The status message has no timeout and stays until this callback clears
    // it.
    QPointer<QStatusBar> bar(StatusBar1);
    BookViewer::open(ctx_, this, file, BookViewer::Purpose::Read, QString(), [bar] {
        if (bar)
            bar->clearMessage();
    });
}

void frmBookCase::DeleteBooks()
{
    if (ListView1->topLevelItemCount() == 0)
        return;
    // The dialog gets the list itself and works on its rows, so the count is written afterwards
    // from what is left.
    frmBookCaseDel dialog(ctx_, bookcase_, ListView1, this);
    dialog.exec();
    WriteCount();
}

void frmBookCase::CheckPaths()
{
    const int count = ListView1->topLevelItemCount();
    if (count == 0)
        return;
    // Paths are collected in row order, so a position returned by MissingFiles is also the row's
    // index in the list.
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << ListView1->topLevelItem(i)->text(4);
    const QList<int> missing = Bookcase::MissingFiles(paths);
    for (int i : missing) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        for (int c = 0; c < 5; ++c)
            item->setForeground(c, Qt::red);
    }
    // Without a message sink the check ends here, with the missing books coloured but nothing
    // asked or deleted.
    if (!ctx_.messageSink)
        return;
    if (missing.isEmpty()) {
        ctx_.messageSink->message(QStringLiteral("图书和存放路径完全一致"), core::MessageIcon::Information);
        return;
    }
    if (!ctx_.messageSink->ask(QStringLiteral("有") + QString::number(missing.size()) + kPathMismatch))
        return;
    // Sets the selection of every row, on or off. Rows the user had selected before are deselected
    // if their file exists, so that DeleteBooks does not start with them.
    for (int i = 0; i < count; ++i)
        ListView1->topLevelItem(i)->setSelected(missing.contains(i));
    DeleteBooks();
}

// Changes the paths of the selected rows and returns how many were stored. With "/old/" replaced
// by "/new/", "/old/a.chm" becomes "/new/a.chm"; if three rows are selected and one lacks "/old/",
// the result is at most 2.
int frmBookCase::ReplaceInPaths(const QString& find, const QString& replacement)
{
    int changed = 0;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (!item->isSelected())
            continue;
        // replace changes the string in place, so it works on a copy and the row's old path stays
        // available for the comparison below.
        const QString path = QString(item->text(4)).replace(find, replacement, Qt::CaseSensitive);
        // Rows whose path stays the same are not written to the database. The list text follows
        // just after a successful SetPath, so the list does not show a path that was not stored.
        if (path != item->text(4) && bookcase_.SetPath(itemId(item), path)) {
            item->setText(4, path);
            ++changed;
        }
    }
    return changed;
}

void frmBookCase::BatchFilePath()
{
#ifdef PELVORA_HAVE_LIBRARY_UI
    if (ListView1->topLevelItemCount() == 0)
        return;
    ctx_.DialogParam = QStringLiteral("frmBookCase");
    // The dialog collects the two texts and gets ReplaceInPaths as its callback, so the
    // replacement itself runs here, on the current selection.
    library::frmUrlReplace dialog(
        ctx_, [this](const QString& find, const QString& replacement) { return ReplaceInPaths(find, replacement); },
        this);
    dialog.exec();
#endif
}

} // namespace ebooks
