/*
 * Lists leftover chapter folders and lets the user restore them as novels or delete them through
 * DownNovelRecovery. A row carries its folder name in a hidden key, which folderOf reads back
 * whenever a command acts on the row. Two separate kinds of choice are in play: import works on
 * the rows with a check mark, delete on the highlighted rows, and clear on the whole list. Import
 * closes the dialog as accepted, while delete and clear leave it open.
 */
#include "ebooks/ui/frmgetdownnovel.h"

#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ebooks {

namespace {
// Column widths are written in twips and divided by this: 2200 becomes 146 pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int KeyRole = Qt::UserRole + 1;
// folderOf strips this prefix by its length of two characters, so a change here needs the same
// change there.
const QString kRowKey = QStringLiteral("网站");
} // namespace

frmGetDownNovel::frmGetDownNovel(core::ProgramContext& ctx, const QStringList& folders, QWidget* parent)
    : QDialog(parent), ctx_(ctx), recovery_(ctx)
{
    setWindowTitle(QStringLiteral("导入以前下载的小说"));
    resize(620, 400);
    auto* layout = new QVBoxLayout(this);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("以前下载的小说"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(ListView1, 1);
    auto* row = new QHBoxLayout;
    chkAll = new QCheckBox(QStringLiteral("全选"), this);
    chkNext = new QCheckBox(QStringLiteral("反选"), this);
    cmdOK = new QPushButton(QStringLiteral("导入"), this);
    cmdDelete = new QPushButton(QStringLiteral("删除"), this);
    cmdClear = new QPushButton(QStringLiteral("清空"), this);
    cmdCancel = new QPushButton(QStringLiteral("退出"), this);
    row->addWidget(chkAll);
    row->addWidget(chkNext);
    row->addStretch(1);
    for (QPushButton* b : {cmdOK, cmdDelete, cmdClear, cmdCancel})
        row->addWidget(b);
    layout->addLayout(row);

    // clicked answers the user's clicks; a setChecked call from code does not run the handler.
    connect(chkAll, &QCheckBox::clicked, this, [this] { chkAll_Click(); });
    connect(chkNext, &QCheckBox::clicked, this, [this] { chkNext_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    core::widgets::SetFormFont(this);
    // Comes before the rows are added, since it also clears the list.
    InitDownNovelColumns();
    for (const QString& folder : folders) {
        // A folder for which recovery offers no name gets no row, so the list can be shorter than
        // folders and row numbers do not index it.
        const QString title = recovery_.OfferedName(folder);
        if (title.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(ListView1, {QString(), title, ctx_.theDir + QStringLiteral("chm/") + folder});
        item->setData(0, KeyRole, kRowKey + folder);
        // An item shows a check box once a check state has been set, so this is needed even for
        // the unticked start.
        item->setCheckState(0, Qt::Unchecked);
    }
}

void frmGetDownNovel::InitDownNovelColumns()
{
    ListView1->clear();
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({QString(), QStringLiteral("小说名称"), QStringLiteral("文件位置")});
    const int widths[] = {300, 2200, 4400};
    for (int i = 0; i < 3; ++i)
        ListView1->setColumnWidth(i, widths[i] / kTwipsPerPixel);
}

QString frmGetDownNovel::folderOf(int row, const QTreeWidget* list)
{
    // A key of "网站12" gives "12". The row must exist, as the item is used unchecked.
    return list->topLevelItem(row)->data(0, KeyRole).toString().mid(2);
}

void frmGetDownNovel::chkAll_Click()
{
    // Rows follow the box's new state, so unticking it clears the marks again.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, chkAll->isChecked() ? Qt::Checked : Qt::Unchecked);
}

// Each click flips the rows whichever way the box itself now stands; its own tick carries no
// meaning.
void frmGetDownNovel::chkNext_Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void frmGetDownNovel::cmdClear_Click()
{
    // Without a message sink there is no way to ask, and nothing is deleted.
    if (ListView1->topLevelItemCount() == 0 || !ctx_.messageSink ||
        !ctx_.messageSink->ask(QStringLiteral("您是否确定彻底删除列表中的所有小说吗?")))
        return;
    // The folders go before the rows, because folderOf reads the names from them.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        recovery_.DeleteFolder(folderOf(i, ListView1));
    ListView1->clear();
}

void frmGetDownNovel::cmdDelete_Click()
{
    if (ListView1->topLevelItemCount() == 0 || !ctx_.messageSink ||
        !ctx_.messageSink->ask(QStringLiteral("您是否确定彻底删除所有选中的小说吗?")))
        return;
    int lastDeleted = -1;
    // Runs backwards because taking a row out moves the later ones up; going forwards would skip
    // the row after each removed one.
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        if (!ListView1->topLevelItem(i)->isSelected())
            continue;
        recovery_.DeleteFolder(folderOf(i, ListView1));
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        // folderOf needs it, so the folder was dealt with first.
        delete ListView1->takeTopLevelItem(i);
        lastDeleted = i; // rows go from the last to the first: this ends as the first removed position
    }
    const int count = ListView1->topLevelItemCount();
    if (lastDeleted >= 0 && count > 0) {
        // Highlights the row that moved into the first gap: with rows 0 to 4 and 1 and 3 removed,
        // lastDeleted is 1 and the former row 2 is chosen. When the tail was removed, qMin falls
        // back to the new last row.
        QTreeWidgetItem* next = ListView1->topLevelItem(qMin(lastDeleted, count - 1));
        ListView1->setCurrentItem(next);
        next->setSelected(true);
    }
}

void frmGetDownNovel::cmdOK_Click()
{
    // Collected first, so that an empty choice ends in a message with the dialog still open. The
    // row numbers stay good in the loop below, which removes no rows.
    QList<int> ticked;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << i;
    if (ticked.isEmpty()) {
        ctx_.message(QStringLiteral("您没有选择具体项"));
        return;
    }
    cmdOK->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i : ticked)
        recovery_.RestoreNovel(folderOf(i, ListView1), ListView1->topLevelItem(i)->text(1));
    QApplication::restoreOverrideCursor();
    cmdOK->setEnabled(true);
    accept();
}

bool frmGetDownNovel::ask(core::ProgramContext& ctx, const QStringList& folders, QWidget* parent)
{
    // Lives on the stack for the length of exec(), so no pointer to it outlasts this call.
    frmGetDownNovel dialog(ctx, folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ebooks
