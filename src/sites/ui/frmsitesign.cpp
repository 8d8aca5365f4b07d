/*
 * Manages the rule sets in a working list and shows them in a tree, one row per rule set. The list
 * holds the data and a selected flag for each row; takeSelection carries the selection from tree
 * to list, while fillList and showSelection carry it back. Most actions therefore take the
 * selection, change the list and refill the tree. Imported and downloaded rules both end in
 * mergeRules, which asks through the compare callback. Edits stay in the list until OK saves it,
 * after which the rules can be applied to the novels.
 */
#include "sites/ui/frmsitesign.h"

#include "core/text/charsetdecision.h"
#include "core/confirmation.h"
#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/data/sitesigns.h"
#include "core/widgets/windowhelpers.h"
#include "sites/ruleupdate.h"
#include "sites/ui/frmaddsitesign.h"
#include "sites/ui/frmsitesigncompare.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sites {

namespace {

// Column 0 holds only the icon, and column i + 1 shows record field i, so the titles follow the
// field order shifted by one. The constructor uses the same count of 18 for the columns.
const char* const kColumnTitles[18] = {"",
                                       "网站名称",
                                       "网站网址",
                                       "目录开始标志",
                                       "目录结束标志",
                                       "章节开始标志",
                                       "章节结束标志",
                                       "需去除的字符",
                                       "分卷开始标志",
                                       "分卷结束标志",
                                       "简介链接开始标志",
                                       "简介链接结束标志",
                                       "作者开始标志",
                                       "作者结束标志",
                                       "简介开始标志",
                                       "简介结束标志",
                                       "封面链接开始标志",
                                       "封面链接结束标志"};

const QString kRuleFilter = QStringLiteral("正文标志文件(*.xml)");

} // namespace

frmSiteSign::frmSiteSign(core::ProgramContext& ctx, QNetworkAccessManager& nam, const QString& addNovelAddress,
                         QWidget* parent)
    : QDialog(parent), ctx_(ctx), nam_(nam)
{
    setObjectName(QStringLiteral("frmSiteSign"));
    setWindowTitle(QStringLiteral("小说正文标志设置"));
    lblSelect = new QLabel(QStringLiteral("在这里您可以设置小说网站的正文标志，方便去掉小说前后不需要的内容"), this);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setAccessibleName(QStringLiteral("正文标志列表"));
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setColumnCount(18);
    QStringList titles;
    for (const char* t : kColumnTitles)
        titles << QString::fromUtf8(t);
    ListView1->setHeaderLabels(titles);
    ListView1->setColumnWidth(0, 20);
    for (int c = 1; c < 18; ++c)
        ListView1->setColumnWidth(c, 93);
    ListView1->header()->setSectionsClickable(true);
    // Lets eventFilter see the tree's key presses, which is how the Delete key reaches
    // DeleteSelectedRules.
    ListView1->installEventFilter(this);
    txtFind = new QLineEdit(this);
    lblSum = new QLabel(this);
    cmdAdd = new QPushButton(QStringLiteral("新增"), this);
    cmdEdit = new QPushButton(QStringLiteral("修改"), this);
    cmdDelete = new QPushButton(QStringLiteral("删除"), this);
    cmdGet = new QPushButton(QStringLiteral("导入"), this);
    cmdOut = new QPushButton(QStringLiteral("导出全部"), this);
    cmdOutSelect = new QPushButton(QStringLiteral("导出选中项"), this);
    cmdRefresh = new QPushButton(QStringLiteral("在线更新"), this);
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdOK->setDefault(true);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("查找："), this));
    findRow->addWidget(txtFind, 1);
    findRow->addWidget(lblSum);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdGet, cmdOut, cmdOutSelect, cmdRefresh})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSelect);
    layout->addWidget(ListView1, 1);
    layout->addLayout(findRow);
    layout->addLayout(buttons);
    resize(900, 520);

    connect(cmdAdd, &QPushButton::clicked, this, &frmSiteSign::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmSiteSign::cmdEdit_Click);
    // The signal also carries the item and column, which the slot leaves out; it works on the
    // tree's current item, and a double click has just set that.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &frmSiteSign::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmSiteSign::DeleteSelectedRules);
    connect(cmdGet, &QPushButton::clicked, this, &frmSiteSign::cmdGet_Click);
    connect(cmdOut, &QPushButton::clicked, this, &frmSiteSign::cmdOut_Click);
    connect(cmdOutSelect, &QPushButton::clicked, this, &frmSiteSign::cmdOutSelect_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmSiteSign::cmdRefresh_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSiteSign::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(txtFind, &QLineEdit::textChanged, this, &frmSiteSign::txtFind_Change);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frmSiteSign::ColumnClick);

    chooseImportFile = [this](const QString& folder) {
        return core::widgets::ChooseOpenFile(this, ctx_.dialogFolders, QStringLiteral("rule-set"), QString(),
                                             kRuleFilter, folder);
    };
    chooseExportFile = [this](const QString& suggested) {
        return core::widgets::ChooseSaveFile(this, ctx_.dialogFolders, QStringLiteral("rule-set"), QString(),
                                             QFileInfo(suggested).fileName(), kRuleFilter);
    };
    // The answer is read from the dialog's CompareResult, not from what exec() returns. applyAll
    // goes back through the reference, so the merge learns whether the answer is meant for further
    // conflicts too.
    compare = [this](int, const CompareValues& o, const CompareValues& n, bool& applyAll) {
        frmSiteSignCompare dialog(o, n, this);
        dialog.exec();
        applyAll = dialog.applyAll();
        return dialog.CompareResult;
    };

    QString path;
    // The load must run first, since it fills in the path that the size test uses. A missing or
    // zero-length file has size 0 and gives just an empty list without a message; only a file with
    // content that fails to load is reported.
    if (!core::LoadSiteSigns(ctx_.arrays, ctx_.ProgramFolder, path) && QFileInfo(path).size() > 0) {
        // A damaged or oversized file shows as an empty list; it must not be lost by a plain OK.
        list.unreadableFile = path;
        ctx_.message(QStringLiteral("正文标志文件“") + path +
                     QStringLiteral("”无法读取（文件已损坏或过大），其中的正文标志未列出。文件保持不变。"));
    }
    list.load(ctx_.arrays.SiteSigns, ctx_.arrays.SiteSignsEmpty);
    fillList();
    // A negative result means no row fits the address; the first row then becomes the current one,
    // so that keyboard use and the edit button have a starting point.
    const int chosen = list.preselect(addNovelAddress);
    if (chosen >= 0)
        showSelection(chosen);
    else if (!list.rows.isEmpty())
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    core::widgets::SetFormFont(this);
}

frmSiteSign::~frmSiteSign() = default;

// Rebuilds every item from the list, in list order, so that tree row i is list row i. All earlier
// item pointers are invalid afterwards; callers that need a row again look it up by number.
void frmSiteSign::fillList()
{
    ListView1->clear();
    QList<QTreeWidgetItem*> items;
    for (const SiteSignRow& row : list.rows) {
        auto* item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, row.key);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
        // Field 0, the name, lands in column 1, and the last field, 16, in column 17.
        for (int i = 0; i < core::SiteSignRecord::FieldCount; ++i)
            item->setText(i + 1, row.rule.field(i));
        items << item;
    }
    ListView1->addTopLevelItems(items);
    // Selection is kept by the view, so the items must be in the tree before they can be selected.
    for (int i = 0; i < list.rows.size(); ++i)
        items[i]->setSelected(list.rows[i].selected);
    lblSum->setText(list.countText());
}

// Copies the tree's selection into the rows' flags. It has to run before the list is changed or
// reordered: fillList selects by these flags, and without this step it would bring back an
// outdated selection. The double bound covers a tree and a list of different lengths.
void frmSiteSign::takeSelection()
{
    for (int i = 0; i < list.rows.size() && i < ListView1->topLevelItemCount(); ++i)
        list.rows[i].selected = ListView1->topLevelItem(i)->isSelected();
}

// The opposite of takeSelection: puts the rows' flags onto the existing items without rebuilding
// them. A negative or too large scrollTo changes the selection only.
void frmSiteSign::showSelection(int scrollTo)
{
    // Holds back the tree's own signals while many items change one after another.
    const QSignalBlocker block(ListView1);
    for (int i = 0; i < list.rows.size() && i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setSelected(list.rows[i].selected);
    if (scrollTo >= 0 && scrollTo < ListView1->topLevelItemCount()) {
        // NoUpdate moves the current item alone; the default would also select it and disturb the
        // selection just set.
        ListView1->setCurrentItem(ListView1->topLevelItem(scrollTo), 0, QItemSelectionModel::NoUpdate);
        ListView1->scrollToItem(ListView1->topLevelItem(scrollTo));
    }
}

// Only a Delete press on the tree is taken, so the key still erases text in the search box.
// Returning true ends the event there; everything else goes on to QDialog.
bool frmSiteSign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedRules();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSiteSign::cmdAdd_Click()
{
    takeSelection();
    // The editor writes into the list itself on OK, so all that is left here is to show the
    // result; after Cancel the tree is already right.
    if (frmAddSiteSign::ask(ctx_, list, true, -1, this))
        fillList();
}

void frmSiteSign::cmdEdit_Click()
{
    if (list.rows.isEmpty())
        return;
    takeSelection();
    QTreeWidgetItem* current = ListView1->currentItem();
    if (!current)
        return;
    // The tree's row number is the list index the editor needs, because fillList keeps both in the
    // same order.
    const int row = ListView1->indexOfTopLevelItem(current);
    if (frmAddSiteSign::ask(ctx_, list, false, row, this)) {
        fillList();
        // The refill has deleted the item that current points to, so the row is fetched anew by
        // its number.
        ListView1->setCurrentItem(ListView1->topLevelItem(row));
    }
}

void frmSiteSign::DeleteSelectedRules()
{
    takeSelection();
    // The selected rows are found by their flags, which takeSelection has just refreshed. The
    // result is the row to stand on afterwards, or negative for none, for instance when there is
    // nothing to go to.
    const int select = list.deleteSelected();
    fillList();
    if (select >= 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(select), 0, QItemSelectionModel::NoUpdate);
}

// Runs on each change of the search text. Here the list leads: after the search its flags are
// copied to the tree, so takeSelection must not come in between, as it would overwrite them with
// the old selection.
void frmSiteSign::txtFind_Change()
{
    const int top = list.find(txtFind->text());
    showSelection(top);
}

void frmSiteSign::ColumnClick(int column)
{
    takeSelection();
    // One flag serves all columns, so each click reverses the direction, whichever column was
    // clicked. The indicator below is set from the same flag and matches the sort.
    descending_ = !descending_;
    list.sort(column, descending_);
    fillList();
    ListView1->header()->setSortIndicatorShown(true);
    ListView1->header()->setSortIndicator(column, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Joins the given rules into the working list, with compare at hand for the user's decisions.
// Nothing is stored by this step; that waits for OK.
bool frmSiteSign::mergeRules(const QList<core::SiteSignRecord>& rules)
{
    takeSelection();
    list.merge(rules, compare);
    fillList();
    return true;
}

// Reads a rule file and merges it only when both steps succeed: first the bytes must be text, then
// the text must hold rules. On either failure the user is told which it was and the list stays as
// it was.
bool frmSiteSign::GetNewSiteSign(const QString& path)
{
    QList<core::SiteSignRecord> rules;
    bool notText = false;
    const QString text = SiteSignList::ReadRuleFile(path, &notText);
    if (notText) {
        ctx_.message(QStringLiteral("文件为空或文件格式不对：") + core::CharsetDecision::notTextFileReason(),
                     core::MessageIcon::Exclamation);
        return false;
    }
    if (!SiteSignList::ReadRuleText(text, rules)) {
        ctx_.message(QStringLiteral("文件为空或文件格式不对"), core::MessageIcon::Exclamation);
        return false;
    }
    return mergeRules(rules);
}

void frmSiteSign::cmdGet_Click()
{
    const QString path = chooseImportFile(ctx_.ProgramFolder);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        ctx_.message(QStringLiteral("无此文件"), core::MessageIcon::Exclamation);
        return;
    }
    GetNewSiteSign(path);
}

void frmSiteSign::exportRules(bool onlySelected)
{
    if (list.rows.isEmpty()) {
        ctx_.message(QStringLiteral("没有正文标志内容"), core::MessageIcon::Exclamation);
        return;
    }
    // hasSelection and exportText read the rows' flags, not the tree, so the flags must be brought
    // up to date first.
    takeSelection();
    if (onlySelected && !list.hasSelection()) {
        ctx_.message(QStringLiteral("请选择具体项"), core::MessageIcon::Exclamation);
        return;
    }
    const QString path =
        chooseExportFile(ctx_.ProgramFolder + QStringLiteral("/正文标志文件-") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xml"));
    if (path.isEmpty())
        return;
    QString error;
    // Characters that the file's encoding cannot hold go out as numeric entities, a form XML
    // readers turn back into the characters.
    if (!core::WriteTextFile(list.exportText(onlySelected), path, core::charset::Unencodable::NumericEntity, &error)) {
        ctx_.message(QStringLiteral("正文标志文件导出失败：") + error, core::MessageIcon::Exclamation);
        return;
    }
    ctx_.message((onlySelected ? QStringLiteral("当前选中的小说正文标志已导出到文件\"")
                               : QStringLiteral("当前的小说正文标志已导出到文件\"")) +
                     path + QStringLiteral("\"中"),
                 core::MessageIcon::Information);
}

// Starts the online update and returns at once; the result arrives in onRulesFetched. The flag
// admits one fetch at a time, which also keeps the override cursor balanced: Qt stacks these
// cursors, and each one set needs its own restore.
void frmSiteSign::cmdRefresh_Click()
{
    if (fetching_)
        return;
    fetching_ = true;
    cmdRefresh->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The updater is created on first use and kept, so its signal is connected once; connecting on
    // every click would deliver each result several times.
    if (!update_) {
        update_ = std::make_unique<RuleUpdate>(ctx_, nam_);
        connect(update_.get(), &RuleUpdate::finished, this, &frmSiteSign::onRulesFetched);
    }
    // Comes last, so that the flag, button and cursor are already set whenever the result arrives.
    update_->Fetch();
}

void frmSiteSign::onRulesFetched(RuleUpdate::Outcome outcome, const QList<core::SiteSignRecord>& rules,
                                 const QString& why)
{
    // The waiting state is undone before looking at the outcome, because every case returns by
    // itself and the message boxes should not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    cmdRefresh->setEnabled(true);
    fetching_ = false;
    switch (outcome) {
    // A stopped fetch was ended on purpose, as when the window closes, so there is nothing to tell
    // the user.
    case RuleUpdate::Outcome::Stopped:
        return;
    case RuleUpdate::Outcome::Failed:
        // Why, as every other fetch says it: a proxy that wants a login is not the network connection.
        ctx_.message(QStringLiteral("更新失败：") + why, core::MessageIcon::Exclamation);
        return;
    case RuleUpdate::Outcome::TooLarge:
        // The limit is shown in whole megabytes by integer division; a limit of 3145728 bytes
        // would read as 3 MB.
        ctx_.message(
            QStringLiteral("更新失败：在线正文标志文件超过 %1 MB，未读取").arg(RuleUpdate::MaxBytes / (1024 * 1024)),
            core::MessageIcon::Exclamation);
        return;
    case RuleUpdate::Outcome::Malformed:
        // A refused file is said as a failed update, never as a finished download.
        ctx_.message(QStringLiteral("更新失败：文件为空或文件格式不对"), core::MessageIcon::Exclamation);
        return;
    case RuleUpdate::Outcome::NotText:
        ctx_.message(QStringLiteral("更新失败：") + core::CharsetDecision::notTextReason(),
                     core::MessageIcon::Exclamation);
        return;
    // The only outcome that touches the list. The merge follows the message, since it may open
    // comparison dialogs of its own.
    case RuleUpdate::Outcome::Read:
        ctx_.message(QStringLiteral("在线信息下载完毕"), core::MessageIcon::Information);
        mergeRules(rules);
        return;
    }
}

// OK does nothing while a fetch is running, so the list is not saved just before new rules arrive.
// A failed save keeps the window open with the edits still in it.
void frmSiteSign::cmdOK_Click()
{
    if (fetching_)
        return;
    takeSelection();
    if (!list.SaveListToSiteSigns(ctx_))
        return;
    // Asked only after the save, because ReapplyToNovels is handed the program context and not
    // this list. Answering no skips that step, but the saved rules stay and the window closes.
    if (core::Confirm(ctx_.messageSink, QStringLiteral("是否将所有小说按当前正文标志重新设置?")))
        SiteSignList::ReapplyToNovels(ctx_);
    accept();
}

// QDialog's accept() and reject() both end here, as does the close box by way of reject(), so one
// place covers every way of closing.
void frmSiteSign::done(int result)
{
    // Closing during the online update ends its fetch first (quietly).
    if (update_)
        update_->requestStop();
    QDialog::done(result);
}

} // namespace sites
