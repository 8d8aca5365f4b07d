/*
 * Shows the search results kept in the program context as a list and hands the picked row to the
 * opener through chosenName, chosenUrl and chosen. Mode 1 lists novels, with a filter box and an
 * optional direct download; another mode lists chapters. For novels the outcome also travels
 * through the context's cancel flag, which the OK, download and cancel paths set before the dialog
 * closes. mnuLastSearch_Click runs the whole round: it presets the flag, shows the chooser, passes
 * a choice on to the add-novel dialog and reads the flag last.
 */
#include "sites/ui/frmurlselect.h"

#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "core/widgets/windowhelpers.h"
#include "library/librarycommands.h"
#include "library/libraryview.h"
#include "sites/directdownload.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace sites {

namespace {

// Builds a row without a parent; adding it to the tree hands over ownership. Column 0 holds just
// the icon and a key made from the index in the context's lists (slot 0 gives "章节1"), so filtering
// does not renumber it. The texts start at column 1, which puts the title in column 1 and the
// address in column 2 in both modes; the click handlers rely on that.
QTreeWidgetItem* resultRow(int slot, const QStringList& texts, QStyle* style)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, QStringLiteral("章节") + QString::number(slot + 1));
    item->setIcon(0, style->standardIcon(QStyle::SP_FileIcon));
    for (int i = 0; i < texts.size(); ++i)
        item->setText(i + 1, texts.at(i));
    return item;
}

} // namespace

frmUrlSelect::frmUrlSelect(core::ProgramContext& ctx, int mode, bool showDown, library::LibraryView* view,
                           QWidget* parent)
    : QDialog(parent), ctx_(ctx), mode_(mode), view_(view)
{
    setObjectName(QStringLiteral("frmUrlSelect"));
    lblSelect = new QLabel(this);
    lblSelect->setWordWrap(true);
    fraFind = new QWidget(this);
    txtFind = new QLineEdit(fraFind);
    auto* findRow = new QHBoxLayout(fraFind);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(new QLabel(QStringLiteral("在结果内查找："), fraFind));
    findRow->addWidget(txtFind, 1);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->header()->setSectionsClickable(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->setAccessibleName(QStringLiteral("搜索结果")); // its label above says what to do, not what it is
    cmdDown = new QPushButton(QStringLiteral("直接下载"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);
    mnuFile = new QMenu(QStringLiteral("文件"), this);
    QAction* mnuSelect = mnuFile->addAction(QStringLiteral("选择"));
    QAction* mnuBrowser = mnuFile->addAction(QStringLiteral("在浏览器中打开"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDown);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addWidget(fraFind);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttons);
    resize(mode == 1 ? 720 : 700, 420);

    // cmdDown_Click needs the view to add novels, so without one the button stays hidden even when
    // showDown is set.
    cmdDown->setVisible(mode == 1 && showDown && view_);
    if (mode == 1) {
        setWindowTitle(QStringLiteral("选择目录页网址"));
        lblSelect->setText(
            QStringLiteral("可选择的目录页网址如下所示，请双击您所选的书目，或者点击书名按[确定]选择。"));
        ListView1->setHeaderLabels(
            {QString(), QStringLiteral("小说名称"), QStringLiteral("目录页网址"), QStringLiteral("最新章节")});
        ListView1->setColumnWidth(0, 20);
        ListView1->setColumnWidth(1, 213);
        ListView1->setColumnWidth(2, 160);
        ListView1->setColumnWidth(3, 293);
        if (!ctx_.bIsSearchResultEmpty)
            fillNovels(QString());
    } else {
        setWindowTitle(QStringLiteral("选择章节网址"));
        lblSelect->setText(QStringLiteral("可选择的章节网址如下所示，请双击您所选的章节，或者点击章节按[确定]选择。"));
        fraFind->hide();
        ListView1->setHeaderLabels({QString(), QStringLiteral("标题"), QStringLiteral("网址")});
        ListView1->setColumnWidth(0, 20);
        ListView1->setColumnWidth(1, 347);
        ListView1->setColumnWidth(2, 333);
        // Untitled slots are skipped, but i still counts them, so title and address stay paired.
        // value(i) yields an empty address when the address list is shorter.
        for (int i = 0; i < ctx_.SearchContentTitles.size(); ++i)
            if (!ctx_.SearchContentTitles.at(i).isEmpty())
                ListView1->addTopLevelItem(
                    resultRow(i, {ctx_.SearchContentTitles.at(i), ctx_.SearchContentUrls.value(i)}, style()));
    }
    // Making the first row current also selects it, so OK works at once without a click.
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));

    connect(txtFind, &QLineEdit::textChanged, this, &frmUrlSelect::txtFind_Change);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frmUrlSelect::ColumnClick);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &frmUrlSelect::cmdOK_Click);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuFile->popup(ListView1->viewport()->mapToGlobal(at)); });
    connect(mnuSelect, &QAction::triggered, this, &frmUrlSelect::cmdOK_Click);
    connect(mnuBrowser, &QAction::triggered, this, &frmUrlSelect::mnuBrowser_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmUrlSelect::cmdOK_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmUrlSelect::cmdDown_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        // Only novel results report through the flag; a chapter chooser must leave it as it was.
        if (mode_ == 1)
            core::SetDialogCancel(ctx_, true); // bIsCancel hand-off
        reject();
    });
    core::widgets::SetFormFont(this);
}

// Rebuilds the rows from the context's lists instead of hiding some. This drops the selection and
// any column sorting, so after typing a filter a row must be picked again before OK. The match is
// case-sensitive and ignores blanks around the filter; an empty filter matches every named novel.
void frmUrlSelect::fillNovels(const QString& filter)
{
    ListView1->clear();
    const QString wanted = filter.trimmed();
    for (int i = 0; i < ctx_.SearchNovelNames.size(); ++i) {
        const QString& name = ctx_.SearchNovelNames.at(i);
        if (name.isEmpty() || !name.contains(wanted))
            continue;
        ListView1->addTopLevelItem(
            resultRow(i, {name, ctx_.SearchListUrls.value(i), ctx_.SearchNewestChapters.value(i)}, style()));
    }
}

void frmUrlSelect::txtFind_Change()
{
    fillNovels(txtFind->text());
}

void frmUrlSelect::ColumnClick(int column)
{
    // One flag serves all columns and is flipped before sorting: the first click sorts descending,
    // and the next ascending, even on a different column.
    descending_ = !descending_;
    ListView1->sortItems(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmUrlSelect::cmdOK_Click()
{
    // Nothing chosen is refused: a hand-over of nothing would look like a choice to the opener.
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (ListView1->topLevelItemCount() == 0 || selected.isEmpty()) {
        ctx_.message(QStringLiteral("请选择具体项"), core::MessageIcon::Exclamation);
        return;
    }
    if (mode_ == 1)
        core::SetDialogCancel(ctx_, false); // bIsCancel hand-off: answers for the add-novel dialog
    // Walks the rows in displayed order and overwrites the choice each time, so with rows 2 and 5
    // selected row 5 is handed over, whichever was clicked last.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (!item->isSelected())
            continue;
        chosenName = mode_ == 1 ? core::SafeFileName(item->text(1)) : QString();
        chosenUrl = item->text(2);
        chosen = true;
    }
    accept();
}

// Hands all selected rows to the direct download at once. Only an empty list or a missing view is
// refused beforehand; having no row selected gives an empty choice list.
void frmUrlSelect::cmdDown_Click()
{
    if (ListView1->topLevelItemCount() == 0 || !view_) {
        ctx_.message(QStringLiteral("请选择具体项"), core::MessageIcon::Exclamation);
        return;
    }
    // Keeps the button from starting a second run while this one is under way.
    cmdDown->setEnabled(false);
    QList<DirectDownload::Choice> choices;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->isSelected())
            choices.append({item->text(1), item->text(2)});
    }
    added = DirectDownload(ctx_, *view_).Run(choices);
    cmdDown->setEnabled(true);
    // The dialog closes only when something was added. chosen stays false on this path, which
    // keeps mnuLastSearch_Click from opening the add-novel dialog as well.
    if (added > 0) {
        core::SetDialogCancel(ctx_, false); // bIsCancel hand-off

        accept();
        return;
    }
    ctx_.message(QStringLiteral("没有选择具体小说或相应小说已在列表中存在"), core::MessageIcon::Information);
}

void frmUrlSelect::mnuBrowser_Click()
{
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return;
    // Only web addresses leave for the browser: a result address comes from a page.
    const QString address = item->text(2);
    const QUrl url(address);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        ctx_.shellOpen(address);
}

void frmUrlSelect::mnuLastSearch_Click(core::ProgramContext& ctx, library::LibraryView& view,
                                       library::LibraryCommands& commands, QWidget* parent)
{
    if (ctx.bIsSearchResultEmpty) {
        ctx.message(QStringLiteral("上次搜索结果为空或尚未进行搜索"), core::MessageIcon::Information);
        return;
    }
    // Preset to cancelled because Esc and the close box run neither button's handler; without
    // this, a value left by an earlier dialog would count as the answer.
    core::SetDialogCancel(ctx, true); // bIsCancel hand-off
    ctx.SearchResultKind = 1;
    frmUrlSelect chooser(ctx, 1, true, &view, parent);
    chooser.exec();
    // True only after OK, so a direct download skips this and goes straight to the refresh below.
    if (chooser.chosen && commands.showNovelDialog)
        commands.showNovelDialog(true, chooser.chosenUrl, chooser.chosenName);
    const bool cancelled = ctx.bIsCancel; // bIsCancel hand-off: the chooser's or the add-novel dialog's answer
    // The tree is left alone when the round was cancelled or a download is already running.
    if (!cancelled && !view.isDownloading()) {
        view.enableCommands();
        view.showSelectedNode();
        if (ctx.settings.bIsNovelNewDown == QLatin1String("1"))
            view.updateSelectedNovel();
    }
}

} // namespace sites
