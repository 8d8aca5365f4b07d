/*
 * Gathers many files in a grid, lets their titles and categories be corrected, and stores them as
 * books in one go. AddFiles turns chosen paths into rows; cmdOK_Click then checks the rows and
 * makes records and items of the bookcase window's list from them. The cells are the only place
 * the choice is kept, so an empty file name marks an unused row, and at least one row exists at
 * all times. The button and combo handlers that work on the grid call EndEdit first, because text
 * in an open editor is not yet in its cell.
 */
#include "ebooks/ui/frmbookcasebatchadd.h"

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/bookcase.h"
#include "ebooks/clstblpri_mynovel.h"
#include "ebooks/novelimporter.h"
#include "ebooks/ui/dialogrow.h"
#include "ebooks/ui/frmbookcase.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ebooks {

namespace {

// The widths below are in twips: 1440 to the inch, so 15 to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

// The category cell's editor: a drop-down of the category names.
class CategoryDelegate : public QStyledItemDelegate
{
public:
    // The names are copied, so the drop-down shows the categories as they were when the delegate
    // was made. Unlike cboLB it has no blank entry.
    CategoryDelegate(const QStringList& names, QObject* parent) : QStyledItemDelegate(parent), names_(names) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("Combo1"));
        box->addItems(names_);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // Without this a fresh box would stand on its first name, and committing it would
        // overwrite the cell's category.
        box->setCurrentIndex(core::widgets::ListIndexOf(index.data().toString(), box));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The cell holds the name alone; SaveBatchBooks looks the code up from it.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    QStringList names_;
};

// The title cell's editor keeps the text trimmed.
class TitleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("txtEdit"));
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            model->setData(index, line->text().trimmed());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// The window passed in is parent and data source at once: its context, store, category tree and
// list are reached through the reference, so it must outlive this dialog.
frmBookCaseBatchAdd::frmBookCaseBatchAdd(frmBookCase& bookcase) : QDialog(&bookcase), bookcase_(bookcase)
{
    // Stays set until the constructor ends, so that cboLB_Click and the cell click handler do
    // nothing while the widgets are half built.
    bIsLoading = true;
    setWindowTitle(QStringLiteral("图书批量新增"));
    resize(700, 420);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("分类"), this));
    cboLB = new QComboBox(this);
    cboLB->setObjectName(QStringLiteral("cboLB"));
    cboLB->setMinimumWidth(160);
    top->addWidget(cboLB);
    top->addStretch(1);
    layout->addLayout(top);

    Fg = new QTableWidget(this);
    Fg->setObjectName(QStringLiteral("Fg"));
    Fg->setAccessibleName(QStringLiteral("图书列表"));
    Fg->setSelectionBehavior(QAbstractItemView::SelectRows);
    Fg->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // No editor opens by itself; the cellClicked handler below opens it on a single click and can
    // pass over the unused row.
    Fg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fg->verticalHeader()->setVisible(false);
    layout->addWidget(Fg, 1);

    auto* hints = new QGridLayout;
    cmdPath = new QPushButton(QStringLiteral("添加"), this);
    cmdDel = new QPushButton(QStringLiteral("移除"), this);
    hints->addWidget(cmdPath, 0, 0);
    hints->addWidget(new QLabel(QStringLiteral("可按住Ctrl键或Shift键选择多个文件"), this), 0, 1);
    hints->addWidget(cmdDel, 1, 0);
    hints->addWidget(new QLabel(QStringLiteral("移去列表中不需要的文件"), this), 1, 1);
    hints->addWidget(new QLabel(QStringLiteral("可直接点击图书名称或分类下的格子进行编辑"), this), 2, 1);
    hints->setColumnStretch(1, 1);
    layout->addLayout(hints);
    layout->addLayout(dialogRow(this, {{QStringLiteral("确定"), &cmdOK}, {QStringLiteral("取消"), &cmdCancel}}));
    cmdOK->setDefault(true);

    chooseFiles = [this](const QString& start) {
        return core::widgets::ChooseOpenFiles(
            this, bookcase_.context().dialogFolders, QStringLiteral("bookcase"), QString(),
            QStringLiteral("所有文件(*.*);;文档文件(txt,chm,doc,pdf,wri) (*.txt *.chm *.doc *.pdf *.wri);;"
                           "可执行文件(exe) (*.exe);;web文件(htm,html,htx) (*.htm *.html *.htx)"),
            start);
    };

    connect(cmdPath, &QPushButton::clicked, this, [this] { cmdPath_Click(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from a user's choice and not from setCurrentIndex, so preselecting a
    // category in code does not run cboLB_Click.
    connect(cboLB, &QComboBox::activated, this, [this] { cboLB_Click(); });
    connect(Fg, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (bIsLoading || cell(row, FileName).isEmpty() || (column != Title && column != CategoryName))
            return;
        if (QTableWidgetItem* item = Fg->item(row, column))
            Fg->editItem(item);
    });

    core::widgets::SetFormFont(this);
    // Has to run before InitBatchGrid, which hands categoryNames_ to the category delegate.
    LoadBatchCategories();
    InitBatchGrid();
    bIsLoading = false;
}

void frmBookCaseBatchAdd::LoadBatchCategories()
{
    cboLB->clear();
    categoryNames_.clear();
    // Index 0 is the blank entry for "no category"; it is kept out of categoryNames_.
    cboLB->addItem(QString());
    for (const Category& c : bookcase_.bookcase().Categories())
        categoryNames_ << c.MC;
    cboLB->addItems(categoryNames_);
    const QTreeWidgetItem* node = bookcase_.tvwBar->currentItem();
    const QString key = node ? node->data(0, frmBookCase::KeyRole).toString() : QString();
    // A node's key is a two-character prefix plus the code, so a length of 2 or less means the
    // root or no node and picks the blank entry. With code "01" the key has 4 characters, and the
    // node's name is looked up.
    cboLB->setCurrentIndex(key.size() <= 2 ? 0 : core::widgets::ListIndexOf(node->text(0), cboLB));
}

void frmBookCaseBatchAdd::InitBatchGrid()
{
    // Drops the header labels along with the cells, which is why both are set again below.
    Fg->clear();
    Fg->setColumnCount(4);
    Fg->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("图书名称"), QStringLiteral("分类"),
                                   QStringLiteral("本地文件夹")});
    const int widths[] = {2400, 2000, 1400, 3400};
    // Integer division gives 160, 133, 93 and 226 pixels; the last column then stretches over the
    // space left.
    for (int i = 0; i < 4; ++i)
        Fg->setColumnWidth(i, widths[i] / kTwipsPerPixel);
    Fg->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Fg->horizontalHeader()->setStretchLastSection(true);
    // A view does not own its column delegates, so Fg is made their parent to free them.
    Fg->setItemDelegateForColumn(Title, new TitleDelegate(Fg));
    Fg->setItemDelegateForColumn(CategoryName, new CategoryDelegate(categoryNames_, Fg));
    // One row must exist from the start, since AddFiles looks at row rowCount() - 1.
    Fg->setRowCount(1);
    for (int c = 0; c < 4; ++c)
        setCell(0, c, QString());
    // The empty row waits for files: nothing is chosen in it.
    Fg->setCurrentItem(nullptr);
    Fg->clearSelection();
}

QString frmBookCaseBatchAdd::cell(int row, int column) const
{
    const QTableWidgetItem* item = Fg->item(row, column);
    return item ? item->text() : QString();
}

void frmBookCaseBatchAdd::setCell(int row, int column, const QString& text)
{
    QTableWidgetItem* item = Fg->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        Fg->setItem(row, column, item);
    }
    item->setText(text);
    // The file name and folder cells stay read-only because SaveBatchBooks joins them back into
    // the path.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column == Title || column == CategoryName)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setTextAlignment(column == CategoryName ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void frmBookCaseBatchAdd::EndEdit()
{
    // Moving the current cell commits an open editor.
    const int row = Fg->currentRow();
    // Editors open only in Title and CategoryName, so in the file name column there is none to
    // commit. NoUpdate keeps the selected rows, which cmdDel_Click reads afterwards.
    if (row >= 0 && Fg->currentColumn() != FileName)
        Fg->setCurrentCell(row, FileName, QItemSelectionModel::NoUpdate);
}

void frmBookCaseBatchAdd::cboLB_Click()
{
    if (bIsLoading)
        return;
    EndEdit();
    // Overwrites the category of each listed file, including those set row by row before.
    for (int r = 0; r < Fg->rowCount(); ++r)
        if (!cell(r, FileName).isEmpty())
            setCell(r, CategoryName, cboLB->currentText());
}

void frmBookCaseBatchAdd::AddFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Decides where the chooser opens next time; a cancelled choice has returned above and leaves
    // it unchanged.
    LastFolder = QFileInfo(paths.first()).absolutePath();
    QStringList missing;
    // A separate forward pass, so that the message names the missing files in the order given
    // although rows are added backwards.
    for (const QString& path : paths)
        if (!QFileInfo(path).isFile())
            missing << path;
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        // Each row keeps its own file's folder: one choice may hold files of several folders.
        const QFileInfo file(paths[i]);
        if (!file.isFile())
            continue;
        const QString folder = file.absolutePath();
        const QString name = file.fileName();
        bool listed = false;
        // Folder and name must both match: a.txt from two folders makes two rows. Rows added
        // earlier in this loop are compared too, so a path given twice is listed once.
        for (int r = 0; r < Fg->rowCount() && !listed; ++r)
            listed = cell(r, Folder) == folder && cell(r, FileName) == name;
        if (listed)
            continue;
        // Grows the grid only when its last row is in use. Choosing a.txt and b.txt on an empty
        // grid puts b.txt in row 0 and a.txt in row 1.
        if (!cell(Fg->rowCount() - 1, FileName).isEmpty())
            Fg->setRowCount(Fg->rowCount() + 1);
        const int r = Fg->rowCount() - 1;
        setCell(r, FileName, name);
        setCell(r, Title, NovelImporter::TitleOfFile(name));
        setCell(r, CategoryName, cboLB->currentText());
        setCell(r, Folder, folder);
    }
    // A name typed in the dialog that is no file there is told, never listed as a book whose file is missing.
    if (!missing.isEmpty())
        bookcase_.context().message(QStringLiteral("以下文件不存在，没有加入列表：\n") +
                                    missing.join(QLatin1Char('\n')));
}

void frmBookCaseBatchAdd::cmdPath_Click()
{
    EndEdit();
    const QString start = LastFolder.isEmpty() ? bookcase_.context().settings.NovelChmPath : LastFolder;
    AddFiles(chooseFiles(start));
}

void frmBookCaseBatchAdd::cmdDel_Click()
{
    EndEdit();
    core::ProgramContext& ctx = bookcase_.context();
    const int current = Fg->currentRow();
    if (current < 0) {
        ctx.message(QStringLiteral("请选择具体行"));
        return;
    }
    // Without a sink nobody can confirm, so nothing is removed.
    if (!ctx.messageSink || !ctx.messageSink->ask(QStringLiteral("你确定要移除选中的项吗")))
        return;
    // The span starts at the current row and widens to the outermost selected rows: with row 3
    // current and 2 to 4 selected, rows 4, 3 and 2 go.
    int first = current, last = current;
    for (const QTableWidgetSelectionRange& range : Fg->selectedRanges()) {
        first = qMin(first, range.topRow());
        last = qMax(last, range.bottomRow());
    }
    // Runs from the bottom up because removing a row shifts those below it. The last remaining row
    // is emptied instead of removed, which keeps the row AddFiles relies on.
    for (int r = last; r >= first; --r) {
        if (Fg->rowCount() == 1) {
            for (int c = 0; c < 4; ++c)
                setCell(0, c, QString());
        } else {
            Fg->removeRow(r);
        }
    }
}

bool frmBookCaseBatchAdd::CheckBatchRows()
{
    core::ProgramContext& ctx = bookcase_.context();
    // Files fill the grid from row 0 without gaps, so an empty name here means an empty list.
    if (cell(0, FileName).isEmpty()) {
        ctx.message(QStringLiteral("没有新增的图书。"));
        return false;
    }
    for (int r = 0; r < Fg->rowCount(); ++r) {
        if (cell(r, Title).trimmed().isEmpty()) {
            ctx.message(QStringLiteral("图书名称不能为空。"));
            Fg->setCurrentCell(r, Title);
            Fg->editItem(Fg->item(r, Title));
            return false;
        }
    }
    return true;
}

int frmBookCaseBatchAdd::SaveBatchBooks()
{
    core::ProgramContext& ctx = bookcase_.context();
    Bookcase& store = bookcase_.bookcase();
    int stored = 0;
    for (int r = 0; r < Fg->rowCount(); ++r) {
        if (cell(r, FileName).isEmpty())
            continue;
        // The file as chosen, whole: a name may begin or end with a blank (the two cells are not edited).
        const QString folder = cell(r, Folder);
        // absolutePath ends in a slash only for a root: "D:/" gives D:/a.txt, while "D:/books"
        // gets the slash added.
        const QString path =
            folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + cell(r, FileName);
        // Asked for each row just before its insert; a taken path is passed over and not counted.
        if (store.PathTaken(path))
            continue;
        clstblPri_mynovel record(ctx);
        record.MC = cell(r, Title).trimmed();
        record.LBTitle = cell(r, CategoryName).trimmed();
        record.LB = record.LBTitle.isEmpty() ? QString() : store.CategoryCode(record.LBTitle);
        record.WJLJ = path;
        if (!record.Insert())
            continue;
        ++stored;
        BookRow row;
        // Read after Insert, as the list item's key is built from this id.
        row.id = record.id;
        row.MC = record.MC;
        row.LBTitle = record.LBTitle;
        row.WJLJ = path;
        bookcase_.AddBookItem(row);
    }
    return stored;
}

void frmBookCaseBatchAdd::cmdOK_Click()
{
    // Has to come first, or a title still being typed would be checked and stored in its old form.
    EndEdit();
    if (!CheckBatchRows())
        return;
    SaveBatchBooks();
    accept();
}

} // namespace ebooks
