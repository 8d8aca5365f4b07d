/*
 * Lets the user tick chapters to download, keeping the rows in selection_ and using the tree as a
 * view rebuilt from it. Ticks made by hand exist only in the tree until readChecks copies them
 * back, so the buttons, sorting, volume naming and skip-list editing first read the ticks, then
 * change selection_, then call showRows. Tree item i stands for row i of selection_, which is why
 * sorting goes through selection_ and not through the tree. OK has selection_ fill out_, and done
 * settles the outcome for every way of closing.
 */
#include "chapters/ui/frmcontentsel.h"

#include "chapters/ui/frmvolumeset.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/widgets/windowhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace chapters {

bool frmContentSel::LastAutoNeedDelUrl = false;

// selection_ and out_ start from the same records, so until OK result() holds them as they came
// in.
frmContentSel::frmContentSel(core::ProgramContext& ctx, ChapterCommands& commands,
                             const QVector<update::ContentSelRecord>& records, const QString& novelId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), commands_(commands), novelId_(novelId), selection_(records), out_(records)
{
    setWindowTitle(QStringLiteral("《") + core::GetNovelName(ctx_, novelId) + QStringLiteral("》-选择下载的章节"));
    auto* hint = new QLabel(QStringLiteral("在这里您可以选择需要下载的链接，点击左边的方框选择"), this);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels({QString(), QStringLiteral("标题"), QStringLiteral("分卷名"), QStringLiteral("网址")});
    const int widths[] = {20, 200, 200, 400}; // 300, 3000, 3000, 6000 twips
    for (int i = 0; i < 4; ++i)
        ListView1->header()->resizeSection(i, widths[i]);
    // A header view ignores clicks by default; without this sectionClicked would not fire.
    ListView1->header()->setSectionsClickable(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    cmdAll = new QPushButton(QStringLiteral("全部选择"), this);
    cmdAllNot = new QPushButton(QStringLiteral("全部不选"), this);
    cmdRes = new QPushButton(QStringLiteral("反选"), this);
    cmdSel = new QPushButton(QStringLiteral("选择"), this);
    cmdNotSel = new QPushButton(QStringLiteral("取消选择"), this);
    cmdNeedDelUrl = new QPushButton(QStringLiteral("过滤列表"), this);
    chkNeedDelUrl = new QCheckBox(QStringLiteral("未选中链接自动过滤"), this);
    chkNeedDelUrl->setChecked(LastAutoNeedDelUrl);
    txtFind = new QLineEdit(this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {cmdAll, cmdAllNot, cmdRes, cmdSel, cmdNotSel, cmdNeedDelUrl})
        tools->addWidget(b);
    tools->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("按标题查找："), this));
    bottom->addWidget(txtFind);
    bottom->addWidget(chkNeedDelUrl);
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(ListView1, 1);
    layout->addLayout(tools);
    layout->addLayout(bottom);
    resize(900, 560);
    core::widgets::SetFormFont(this);

    connect(cmdAll, &QPushButton::clicked, this, [this] {
        readChecks();
        selection_.checkAll(true);
        showRows();
    });
    connect(cmdAllNot, &QPushButton::clicked, this, [this] {
        readChecks();
        selection_.checkAll(false);
        showRows();
    });
    // A row just ticked by hand is still unticked in selection_; without readChecks the inversion
    // would leave it ticked.
    connect(cmdRes, &QPushButton::clicked, this, [this] {
        readChecks();
        selection_.invert();
        showRows();
    });
    connect(cmdSel, &QPushButton::clicked, this, [this] {
        readChecks();
        selection_.setChecked(selectedRows(), true);
        showRows();
    });
    connect(cmdNotSel, &QPushButton::clicked, this, [this] {
        readChecks();
        selection_.setChecked(selectedRows(), false);
        showRows();
    });
    connect(cmdNeedDelUrl, &QPushButton::clicked, this, &frmContentSel::skipList);
    connect(txtFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        selection_.fill(text);
        showRows();
    });
    // Sections count from 0, sortBy from 1: a click on the title, section 1, gives sortBy(2), as
    // the menu's 按标题 does. The tick column gives sortBy(1), the same as 按目录页.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int i) { sortBy(i + 1); });
    connect(ListView1, &QWidget::customContextMenuRequested, this, &frmContentSel::popupMenu);
    connect(cmdOK, &QPushButton::clicked, this, &frmContentSel::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    selection_.fill();
    showRows();
}

frmContentSel::~frmContentSel() = default;

void frmContentSel::showRows()
{
    // Has to come before clear, which deletes the items and the highlight with them.
    const QList<int> keep = selectedRows();
    ListView1->clear();
    QList<QTreeWidgetItem*> items;
    for (const ContentSelection::Row& r : std::as_const(selection_.rows())) {
        auto* item = new QTreeWidgetItem({QString(), r.title, r.volume, r.url});
        item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(0, Qt::UserRole, QStringLiteral("章节") + QString::number(r.number));
        items << item;
    }
    ListView1->addTopLevelItems(items);
    // The highlight returns by position. topLevelItem gives null past the end, so with 1 and 5
    // kept and four rows now shown, only row 1 is highlighted again.
    for (int i : keep)
        if (QTreeWidgetItem* item = ListView1->topLevelItem(i))
            item->setSelected(true);
}

// Writes the tree's ticks into selection_ through the reference rows() returns. It pairs item i
// with row i, so it has to run before the rows are reordered; the double bound keeps it inside
// both lists.
void frmContentSel::readChecks()
{
    QList<ContentSelection::Row>& rows = selection_.rows();
    for (int i = 0; i < ListView1->topLevelItemCount() && i < rows.size(); ++i)
        rows[i].checked = ListView1->topLevelItem(i)->checkState(0) == Qt::Checked;
}

QList<int> frmContentSel::selectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void frmContentSel::sortBy(int column)
{
    readChecks();
    selection_.sortBy(column);
    // showRows restores the highlight by position, and after a sort those positions can hold other
    // chapters, so it is dropped first.
    ListView1->clearSelection();
    showRows();
}

// The name reaches selection_ while the dialog is still open, as its OK calls applyToRows before
// closing. After Cancel nothing has changed and showRows draws the old names.
void frmContentSel::setVolumeOfSelected()
{
    readChecks();
    const QList<int> rows = selectedRows();
    // Offers the first highlighted row's volume; value() yields a default row if the index is out
    // of range.
    const QString preset = rows.isEmpty() ? QString() : selection_.rows().value(rows.first()).volume;
    ctx_.DialogParam = QStringLiteral("frmContentSel");
    // "最后分卷名" looks at the novel being updated.
    frmVolumeSet dialog(ctx_, commands_, novelId_, preset, this);
    // With applyToRows set, OK bypasses commands_.setVolume. The row numbers are captured by
    // value, as they stood when the dialog opened.
    dialog.applyToRows = [this, rows](const QString& name) { selection_.setVolume(rows, name); };
    dialog.exec();
    ctx_.DialogParam.clear();
    showRows();
}

// Works on the current item, which need be neither ticked nor highlighted.
void frmContentSel::preview()
{
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    // QUrl turns the scheme to lower case, so HTTP passes the test below; a relative address such
    // as /1.html has no scheme and is passed over.
    const QUrl url(item->text(3));
    // Addresses come from downloaded pages: only web addresses are handed to the browser.
    if ((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && openAddress)
        openAddress(url.toString());
}

void frmContentSel::skipList()
{
    if (!editSkipList)
        return;
    // Saved before the editor opens, because showRows at the end redraws the ticks from
    // selection_.
    readChecks();
    ctx_.DialogParam = QStringLiteral("frmContentSel");
    const QList<std::pair<QString, QString>> restored = editSkipList();
    ctx_.DialogParam.clear();
    for (const auto& [title, url] : restored)
        selection_.addRestored(title, url);
    showRows();
}

void frmContentSel::popupMenu(const QPoint& at)
{
    if (ListView1->topLevelItemCount() == 0)
        return;
    QMenu menu(this);
    QAction* check = menu.addAction(QStringLiteral("选择"));
    QAction* uncheck = menu.addAction(QStringLiteral("不选择"));
    menu.addSeparator();
    QMenu* order = menu.addMenu(QStringLiteral("排序"));
    QAction* byTitle = order->addAction(QStringLiteral("按标题"));
    QAction* byVolume = order->addAction(QStringLiteral("按分卷名"));
    QAction* byUrl = order->addAction(QStringLiteral("按网址"));
    QAction* byPage = order->addAction(QStringLiteral("按目录页"));
    menu.addSeparator();
    QAction* volume = menu.addAction(QStringLiteral("设定分卷名"));
    QAction* open = menu.addAction(QStringLiteral("在浏览器中打开"));
    // For a scroll area the point is relative to the viewport, so the viewport maps it. exec
    // returns null when the menu closes without a choice, and then no branch below runs.
    QAction* chosen = menu.exec(ListView1->viewport()->mapToGlobal(at));
    if (chosen == check)
        cmdSel->click();
    else if (chosen == uncheck)
        cmdNotSel->click();
    else if (chosen == byTitle)
        sortBy(2);
    else if (chosen == byVolume)
        sortBy(3);
    else if (chosen == byUrl)
        sortBy(4);
    else if (chosen == byPage)
        sortBy(1);
    else if (chosen == volume)
        setVolumeOfSelected();
    else if (chosen == open)
        preview();
}

void frmContentSel::cmdOK_Click()
{
    readChecks();
    // The dialog closes whatever this returns, so callers must ask accepted() and not rely on the
    // dialog's result code.
    accepted_ = selection_.accept(ctx_, novelId_, chkNeedDelUrl->isChecked(), out_);
    accept();
}

// accept, reject and the close box all end here, so the state of the check box is remembered after
// Cancel too.
void frmContentSel::done(int r)
{
    LastAutoNeedDelUrl = chkNeedDelUrl->isChecked();
    if (r != QDialog::Accepted)
        accepted_ = false;
    QDialog::done(r);
}

} // namespace chapters
