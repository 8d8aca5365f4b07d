/*
 * Edits the properties of one book, or enters a new one, and writes the result to the store and to
 * the bookcase window's list. The constructor fills the fields from the current list item or with
 * defaults; cmdOK_Click validates them, saves the record and updates the item. One record object
 * serves from loading to saving, so the id read at the start decides which book is updated. The
 * current list item must not change while a book is being edited, since saving fetches it again.
 */
#include "ebooks/ui/frmbookcaseedit.h"

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "ebooks/ui/frmbookcase.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace ebooks {

// The mode is copied from the window here, so a later change of its bIsAdd does not affect this
// dialog.
frmBookCaseEdit::frmBookCaseEdit(frmBookCase& bookcase)
    : QDialog(&bookcase), bookcase_(bookcase), bIsAdd(bookcase.bIsAdd), record_(bookcase.context())
{
    setWindowTitle(bIsAdd ? QStringLiteral("新增图书") : QStringLiteral("图书属性"));
    auto* form = new QFormLayout(this);
    txtMC = new QLineEdit(this);
    txtZZ = new QLineEdit(this);
    cboLB = new QComboBox(this);
    txtWJLJ = new QLineEdit(this);
    cmdPath = new QPushButton(QStringLiteral("..."), this);
    txtSM = new QLineEdit(this);
    form->addRow(QStringLiteral("书名"), txtMC);
    form->addRow(QStringLiteral("作者"), txtZZ);
    form->addRow(QStringLiteral("分类"), cboLB);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtWJLJ, 1);
    pathRow->addWidget(cmdPath);
    form->addRow(QStringLiteral("文件路径"), pathRow);
    form->addRow(QStringLiteral("说明"), txtSM);
    auto* buttons = new QHBoxLayout;
    cmdBatch = new QPushButton(QStringLiteral("批量新增"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(cmdBatch);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    form->addRow(buttons);
    cmdBatch->setVisible(bIsAdd);
    cmdBatch->setObjectName(QStringLiteral("cmdBatch"));
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // The batch dialog takes this dialog's place.
    connect(cmdBatch, &QPushButton::clicked, this, [this] {
        // Set before the dialog closes: a batch request ends in the same rejected result as a
        // cancel, and this flag tells them apart.
        batchRequested = true;
        reject();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdPath, &QPushButton::clicked, this, [this] {
        const QString path = core::widgets::ChooseOpenFile(
            this, bookcase_.context().dialogFolders, QStringLiteral("bookcase"), QString(), QStringLiteral("图书(*.*)"),
            bookcase_.context().settings.NovelChmPath);
        if (!path.isEmpty())
            SetChosenPath(path);
    });

    core::widgets::SetFormFont(this);
    // The category box must be filled first, because LoadBookData selects an entry in it by name.
    LoadBookCategories();
    LoadBookData();
}

void frmBookCaseEdit::LoadBookCategories()
{
    cboLB->clear();
    // Index 0 is the blank entry, standing for no category.
    cboLB->addItem(QString());
    for (const Category& c : bookcase_.bookcase().Categories())
        cboLB->addItem(c.MC);
}

void frmBookCaseEdit::SetNewBookDefaults()
{
    txtMC->clear();
    txtZZ->clear();
    txtWJLJ->clear();
    txtSM->clear();
    const QTreeWidgetItem* node = bookcase_.tvwBar->currentItem();
    // The key is a two-character prefix plus the category code, so 2 characters or fewer mean the
    // root, which gives a new book no category.
    if (!node || node->data(0, frmBookCase::KeyRole).toString().size() <= 2)
        cboLB->setCurrentIndex(0);
    else
        cboLB->setCurrentIndex(core::widgets::ListIndexOf(node->text(0), cboLB));
}

void frmBookCaseEdit::LoadBookData()
{
    if (bIsAdd) {
        SetNewBookDefaults();
        return;
    }
    const QTreeWidgetItem* item = bookcase_.ListView1->currentItem();
    record_.id = frmBookCase::itemId(item);
    // A book deleted meanwhile leaves nothing to edit: the opener does not show the dialog then.
    hasBook_ = item && record_.GetData();
    if (!hasBook_)
        return;
    // The name is taken from the list's category column, and only if the record has a code.
    record_.LBTitle = record_.LB.isEmpty() ? QString() : item->text(3);
    txtMC->setText(record_.MC);
    // A book without a category shows no entry at all (-1); SaveBookData treats that like the
    // blank entry.
    cboLB->setCurrentIndex(record_.LBTitle.isEmpty() ? -1 : core::widgets::ListIndexOf(record_.LBTitle, cboLB));
    txtZZ->setText(record_.ZZ);
    txtWJLJ->setText(record_.WJLJ);
    txtSM->setText(record_.SM);
}

void frmBookCaseEdit::SetChosenPath(const QString& path)
{
    txtWJLJ->setText(path);
    // A title already typed is kept. Otherwise it becomes the file name up to its first dot:
    // "story.txt" gives "story".
    if (txtMC->text().trimmed().isEmpty())
        txtMC->setText(QFileInfo(path).fileName().section('.', 0, 0));
}

bool frmBookCaseEdit::CheckBookInput()
{
    core::MessageSink* sink = bookcase_.context().messageSink;
    // Returns false in each case, so a check can report, move the focus and fail in one statement.
    // Without a sink the focus still moves.
    auto refuse = [sink](const QString& text, QLineEdit* field, core::MessageIcon icon) {
        if (sink)
            sink->message(text, icon);
        field->setFocus();
        return false;
    };
    if (txtMC->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请在书名处输入内容"), txtMC, core::MessageIcon::None);
    if (txtWJLJ->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请在文件路径处输入内容"), txtWJLJ, core::MessageIcon::None);
    // The id goes along with the path because the book already stored under it may be the one
    // being edited; a new book has no id yet and passes 0.
    if (bookcase_.bookcase().PathTaken(txtWJLJ->text().trimmed(), bIsAdd ? 0 : record_.id))
        return refuse(QStringLiteral("已有此文件路径的图书"), txtWJLJ, core::MessageIcon::Exclamation);
    return true;
}

void frmBookCaseEdit::SaveBookData()
{
    record_.MC = txtMC->text().trimmed();
    // Only an index above 0 is a real category; 0 and -1 both store an empty name and code.
    record_.LBTitle = cboLB->currentIndex() > 0 ? cboLB->currentText() : QString();
    record_.LB = record_.LBTitle.isEmpty() ? QString() : bookcase_.bookcase().CategoryCode(record_.LBTitle);
    record_.ZZ = txtZZ->text().trimmed();
    record_.WJLJ = txtWJLJ->text().trimmed();
    record_.SM = txtSM->text().trimmed();
    QTreeWidgetItem* item = nullptr;
    if (bIsAdd) {
        if (!record_.Insert())
            return;
        // Leaves the new book as the only selected one once it is selected below.
        bookcase_.ListView1->clearSelection();
        // Only the id is needed here, for the item's key; the texts are set below for new and
        // edited books alike.
        BookRow row;
        row.id = record_.id;
        item = bookcase_.AddBookItem(row);
    } else {
        if (!record_.UpDate())
            return;
        item = bookcase_.ListView1->currentItem();
    }
    if (!item)
        return;
    // These column numbers are shared: LoadBookData reads the category from 3, and the delete
    // dialog reads the path from 4.
    item->setText(1, record_.MC);
    item->setText(2, record_.ZZ);
    item->setText(3, record_.LBTitle);
    item->setText(4, record_.WJLJ);
    bookcase_.ListView1->setCurrentItem(item);
    item->setSelected(true);
}

void frmBookCaseEdit::cmdOK_Click()
{
    if (!CheckBookInput())
        return;
    SaveBookData();
    accept();
}

} // namespace ebooks
