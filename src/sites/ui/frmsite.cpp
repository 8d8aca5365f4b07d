/*
 * Shows the search-site table as a ticked list and passes the user's actions on to the SiteList,
 * which does the checking, saving, import and export. The tree is filled from ctx_.arrays.Sites in
 * order, so a row number serves as an index into the table, and edit, delete and save all depend
 * on that match. Adding and editing go through the showLearner callback, which reports whether the
 * table changed. Refusals come back from the SiteList as text, where an empty string means the
 * action may go on or has succeeded.
 */
#include "sites/ui/frmsite.h"

#include "core/confirmation.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sites {

namespace {
const QString kSiteFilter = QStringLiteral("自定义搜索网站(*.dat)");
}

frmSite::frmSite(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), sites_(ctx)
{
    setObjectName(QStringLiteral("frmSite"));
    setWindowTitle(QStringLiteral("小说网站设置"));
    lblSelect = new QLabel(QStringLiteral("在这里您可以设置更多小说网站的搜索，点击左边的方框选择"), this);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QString(), QStringLiteral("网站"), QStringLiteral("网址"), QStringLiteral("类型")});
    ListView1->setColumnWidth(0, 28);
    ListView1->setColumnWidth(1, 133);
    ListView1->setColumnWidth(2, 213);
    ListView1->setColumnWidth(3, 53);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    chkAll = new QCheckBox(QStringLiteral("全选"), this);
    chkNext = new QCheckBox(QStringLiteral("反选"), this);
    cmdAdd = new QPushButton(QStringLiteral("新增"), this);
    cmdEdit = new QPushButton(QStringLiteral("修改"), this);
    cmdDelete = new QPushButton(QStringLiteral("删除"), this);
    cmdGet = new QPushButton(QStringLiteral("导入自增项"), this);
    cmdOut = new QPushButton(QStringLiteral("导出自增项"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);
    mnuFile = new QMenu(QStringLiteral("文件"), this);
    QAction* mnuAdd = mnuFile->addAction(QStringLiteral("新增"));
    QAction* mnuEdit = mnuFile->addAction(QStringLiteral("修改"));
    QAction* mnuDelete = mnuFile->addAction(QStringLiteral("删除"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdGet, cmdOut})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(cmdOK);
    side->addWidget(cmdCancel);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(chkAll);
    ticks->addWidget(chkNext);
    ticks->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(lblSelect);
    left->addWidget(ListView1, 1);
    left->addLayout(ticks);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    resize(560, 460);

    // Starts with add and edit switched off until a caller supplies a learner. It has to come
    // after the buttons and the menu are created, since setLearner touches them.
    setLearner(nullptr);
    // The clicked signal comes from the user's own click and not from setChecked, so code may
    // change this box without ticking every row.
    connect(chkAll, &QCheckBox::clicked, this, [this](bool on) {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            ListView1->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    // Each click inverts every row; the box's own tick carries no meaning, so a second click
    // brings the first state back.
    connect(chkNext, &QCheckBox::clicked, this, [this] {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    });
    auto add = [this] {
        // A new site has no row yet, hence -1. The rebuild gives it a row at its place in the
        // table.
        if (showLearner && showLearner(true, -1))
            LoadSiteList();
    };
    connect(cmdAdd, &QPushButton::clicked, this, add);
    connect(mnuAdd, &QAction::triggered, this, add);
    connect(cmdEdit, &QPushButton::clicked, this, &frmSite::EditSite);
    connect(mnuEdit, &QAction::triggered, this, &frmSite::EditSite);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSite::DeleteSite);
    connect(mnuDelete, &QAction::triggered, this, &frmSite::DeleteSite);
    connect(cmdGet, &QPushButton::clicked, this, &frmSite::cmdGet_Click);
    connect(cmdOut, &QPushButton::clicked, this, &frmSite::cmdOut_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSite::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    // A scroll area reports the menu position relative to its viewport, so the mapping goes
    // through the viewport; mapping from the tree itself would be off by the header height.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuFile->popup(ListView1->viewport()->mapToGlobal(at)); });
    chooseImportFile = [this](const QString& folder) {
        return core::widgets::ChooseOpenFile(this, ctx_.dialogFolders, QStringLiteral("site-table"), QString(),
                                             kSiteFilter, folder);
    };
    // Only the file name of the suggestion reaches the dialog; the folder part of the path is
    // dropped here.
    chooseExportFile = [this](const QString& suggested) {
        return core::widgets::ChooseSaveFile(this, ctx_.dialogFolders, QStringLiteral("site-table"), QString(),
                                             QFileInfo(suggested).fileName(), kSiteFilter);
    };
    LoadSiteList();
    core::widgets::SetFormFont(this);
}

// Menu entries 0 and 1 are add and edit, in the order the constructor created them; putting
// another entry before them would switch the wrong ones. Delete, at 2, needs no learner and stays
// enabled.
void frmSite::setLearner(std::function<bool(bool, int)> learner)
{
    showLearner = std::move(learner);
    cmdAdd->setEnabled(bool(showLearner));
    cmdEdit->setEnabled(bool(showLearner));
    mnuFile->actions().at(0)->setEnabled(bool(showLearner));
    mnuFile->actions().at(1)->setEnabled(bool(showLearner));
}

// Rebuilds the tree from the table. Ticks come from bIsSelect, so after a rebuild the list shows
// the table's choice of sites. Old items are deleted by clear(), and pointers to them must not be
// kept.
void frmSite::LoadSiteList()
{
    ListView1->clear();
    if (ctx_.arrays.SitesEmpty)
        return;
    QList<QTreeWidgetItem*> items;
    for (int k = 0; k < ctx_.arrays.Sites.size(); ++k) {
        const core::SiteRecord& s = ctx_.arrays.Sites.at(k);
        auto* item = new QTreeWidgetItem;
        // The key counts from 1: the site at index 0 gets 网站1.
        item->setData(0, Qt::UserRole, QStringLiteral("网站") + QString::number(k + 1));
        item->setText(1, s.name);
        item->setText(2, s.url);
        item->setText(3, s.bIsUserSite ? QStringLiteral("自增") : QStringLiteral("系统"));
        item->setCheckState(0, s.bIsSelect ? Qt::Checked : Qt::Unchecked);
        items << item;
    }
    ListView1->addTopLevelItems(items);
}

// Returns the first selected row plus one, so the callers subtract one: with the third row
// selected it gives 3 and they work with index 2; with nothing selected they get -1, which goes to
// the SiteList's check before any row is accessed.
int frmSite::GetSelectedItemIndex() const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->isSelected())
            return i + 1;
    return 0;
}

// Entry i is the tick of row i, which is how Save can match ticks to sites without any key.
QList<bool> frmSite::ticks() const
{
    QList<bool> t;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        t << (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked);
    return t;
}

void frmSite::EditSite()
{
    if (ListView1->topLevelItemCount() == 0)
        return;
    const int row = GetSelectedItemIndex() - 1;
    const QString refusal = sites_.CheckEdit(row);
    if (!refusal.isEmpty()) {
        ctx_.message(refusal, core::MessageIcon::Exclamation);
        return;
    }
    if (showLearner && showLearner(false, row)) {
        // Only the two changed texts are rewritten, not the whole list, so ticks the user has set
        // but not yet saved survive an edit.
        ListView1->topLevelItem(row)->setText(1, ctx_.arrays.Sites.at(row).name);
        ListView1->topLevelItem(row)->setText(2, ctx_.arrays.Sites.at(row).url);
    }
}

void frmSite::DeleteSite()
{
    if (ListView1->topLevelItemCount() == 0)
        return;
    const int row = GetSelectedItemIndex() - 1;
    const QString refusal = sites_.CheckDelete(row);
    if (!refusal.isEmpty()) {
        ctx_.message(refusal, core::MessageIcon::Exclamation);
        return;
    }
    sites_.DeleteSite(row);
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here. Removing
    // just this row keeps the other rows' ticks.
    delete ListView1->takeTopLevelItem(row);
}

void frmSite::cmdOK_Click()
{
    sites_.Save(ticks());
    accept();
}

void frmSite::cmdGet_Click()
{
    // The question comes before the file chooser, because an import replaces the present settings;
    // declining ends here with nothing read.
    if (!core::Confirm(
            ctx_.messageSink,
            QStringLiteral("此操作会自动覆盖原先的设置，如需要备份请按\"取消\"后点选\"导出自增项\"，是否继续?")))
        return;
    const QString path = chooseImportFile(ctx_.ProgramFolder);
    if (path.isEmpty())
        return;
    const QString refusal = sites_.ImportSiteFile(path);
    if (!refusal.isEmpty()) {
        ctx_.message(refusal, core::MessageIcon::Exclamation);
        return;
    }
    // The import works on the table behind the tree, so the rows have to be built anew before
    // success is reported.
    LoadSiteList();
    ctx_.message(QStringLiteral("自增项导入完成"), core::MessageIcon::Information);
}

void frmSite::cmdOut_Click()
{
    if (!sites_.HasUserSites()) {
        ctx_.message(QStringLiteral("没有自增项"), core::MessageIcon::Exclamation);
        return;
    }
    // The suggested name ends in the current date as eight digits, year first, so exports sort by
    // day in a folder.
    const QString path =
        chooseExportFile(ctx_.ProgramFolder + QStringLiteral("/自定义搜索网站-") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".dat"));
    if (path.isEmpty() || !sites_.ExportSiteFile(path))
        return;
    ctx_.message(QStringLiteral("自增项已导出到文件\"") + path + QStringLiteral("\"中"),
                 core::MessageIcon::Information);
}

} // namespace sites
