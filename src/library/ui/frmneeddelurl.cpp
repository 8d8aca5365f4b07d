#include "library/ui/frmneeddelurl.h"

#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/novelbatch.h"
#include "library/ui/frmaddneeddelurl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace library {

namespace {
const int KeyRole = Qt::UserRole + 1;
}

frmNeedDelUrl::frmNeedDelUrl(core::ProgramContext& ctx, LibraryCommands& commands, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands)
{
    setWindowTitle(QStringLiteral("过滤链接管理"));
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("在这里您可以管理过滤的链接，选中项表示过滤项"), this));
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels({QString(), QStringLiteral("标题"), QStringLiteral("网址")});
    ListView1->setColumnWidth(0, 20);
    ListView1->setColumnWidth(1, 200);
    ListView1->setColumnWidth(2, 400);
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(-1, Qt::AscendingOrder);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setMinimumSize(640, 300);
    main->addWidget(ListView1);
    auto* buttons = new QHBoxLayout;
    chkAll = new QCheckBox(QStringLiteral("全选"), this);
    chkAll->setChecked(true);
    chkNext = new QCheckBox(QStringLiteral("反选"), this);
    cmdAdd = new QPushButton(QStringLiteral("新增"), this);
    cmdEdit = new QPushButton(QStringLiteral("修改"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(chkAll);
    buttons->addWidget(chkNext);
    buttons->addStretch();
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdOK, cmdCancel})
        buttons->addWidget(b);
    main->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &frmNeedDelUrl::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmNeedDelUrl::cmdEdit_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmNeedDelUrl::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkAll, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            ListView1->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    connect(chkNext, &QCheckBox::clicked, this, [this] {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* on = menu.addAction(QStringLiteral("选择"));
        QAction* off = menu.addAction(QStringLiteral("不选择"));
        QAction* chosen = menu.exec(ListView1->viewport()->mapToGlobal(at));
        if (!chosen)
            return;
        for (QTreeWidgetItem* item : ListView1->selectedItems())
            item->setCheckState(0, chosen == on ? Qt::Checked : Qt::Unchecked);
        Q_UNUSED(off);
    });

    const QList<SkipEntry> stored = NovelBatch(ctx_).skipList(ctx_.CurrentNovelID);
    for (const SkipEntry& e : stored)
        ListView1->addTopLevelItem(makeRow(++lastNumber_, e));
    core::widgets::SetFormFont(this);
}

QTreeWidgetItem* frmNeedDelUrl::makeRow(int number, const SkipEntry& entry)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, KeyRole, QStringLiteral("章节") + QString::number(number));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    item->setText(1, entry.title);
    item->setText(2, entry.address);
    return item;
}

void frmNeedDelUrl::addRow(const SkipEntry& entry)
{
    // Keys count up from the largest ever used, so a sorted list never repeats one.
    ListView1->addTopLevelItem(makeRow(++lastNumber_, entry));
}

void frmNeedDelUrl::editSelectedRow(const SkipEntry& entry)
{
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    item->setText(1, entry.title);
    item->setText(2, entry.address);
}

void frmNeedDelUrl::cmdAdd_Click()
{
    if (const std::optional<SkipEntry> added = frmAddNeedDelUrl::ask(ctx_, nullptr, this))
        addRow(*added);
}

void frmNeedDelUrl::cmdEdit_Click()
{
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return; // no row, or none chosen: nothing to edit
    const SkipEntry current{item->text(2), item->text(1)};
    if (const std::optional<SkipEntry> edited = frmAddNeedDelUrl::ask(ctx_, &current, this))
        editSelectedRow(*edited);
}

QList<SkipEntry> frmNeedDelUrl::entries(bool checked) const
{
    QList<SkipEntry> list;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if ((item->checkState(0) == Qt::Checked) == checked)
            list.append({item->text(2), item->text(1)});
    }
    return list;
}

QList<SkipEntry> frmNeedDelUrl::checkedEntries() const
{
    return entries(true);
}

QList<SkipEntry> frmNeedDelUrl::uncheckedEntries() const
{
    return entries(false);
}

void frmNeedDelUrl::cmdOK_Click()
{
    commands_.saveSkipList(ctx_.CurrentNovelID, checkedEntries());
    accept();
}

} // namespace library
