/*
 * Lets the user edit the page templates of a store: the tree lists them, the editor holds the
 * source of the current one and the browser renders it. A node's key, its text and its parent's
 * text together tell the store which template is meant. Selecting a node ends in showNode, which
 * fills the name, source and view from the template's file. Edits stay in the editor until
 * extSave_Click stores them or ShowPreview writes them to the preview path. One gate spans node
 * clicks, add, delete, save and replace, so none of them starts inside another.
 */
#include "reading/ui/frmmodel.h"

#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "core/widgets/keyboardaccess.h"
#include "core/widgets/windowhelpers.h"
#include "download/pagetemplates.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace reading {

namespace {
// The store's key travels with the tree item under this role; the visible text alone does not tell
// a style from its contents page.
constexpr int KeyRole = Qt::UserRole + 1;
}

frmModel::frmModel(core::ProgramContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), store_(ctx)
{
    setWindowTitle(QStringLiteral("自定义显示样式编辑"));
    resize(900, 600);
    // Cancel makes getText return an empty string, which extAddCls_Click treats as no name given.
    askName = [this] {
        return QInputDialog::getText(this, QStringLiteral("增加自定义样式"), QStringLiteral("请输入名称"));
    };
    // The commands stand in a row of buttons, each with its access key as the tree's popup gives it (增加(A),
    // 删除(D), 保存(S)): the window has no menu bar whose keys they would take.
    auto* commands = new QWidget(this);
    auto* commandRow = new QHBoxLayout(commands);
    commandRow->setContentsMargins(4, 2, 4, 2);
    const auto command = [this, commands, commandRow](const QString& caption, const QString& name, auto slot) {
        auto* button = new QToolButton(commands);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, slot);
        commandRow->addWidget(button);
    };
    command(QStringLiteral("增加"), QStringLiteral("cmdAdd"), &frmModel::extAddCls_Click);
    command(QStringLiteral("删除"), QStringLiteral("cmdDelete"), &frmModel::extDelete_Click);
    command(QStringLiteral("保存"), QStringLiteral("cmdSave"), &frmModel::extSave_Click);
    // Leaving is ignored while a command holds the gate, so the dialog does not close underneath a
    // question that is still open.
    command(QStringLiteral("退出"), QStringLiteral("cmdExit"), [this] {
        if (!gate_.busy())
            reject();
    });
    commandRow->addStretch(1);

    treeView1 = new QTreeWidget(this);
    treeView1->setHeaderHidden(true);
    treeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("增加"), this, &frmModel::extAddCls_Click);
        menu.addAction(QStringLiteral("删除"), this, &frmModel::extDelete_Click);
        menu.addAction(QStringLiteral("保存"), this, &frmModel::extSave_Click);
        menu.exec(treeView1->viewport()->mapToGlobal(at));
    });
    // A click on another node also changes the current item, so both connections fire. This one is
    // still needed for a click on the node that is already current, which reloads its source from
    // the file and drops unsaved edits.
    connect(treeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { treeView1_NodeClick(node); });
    // A node reached with the keys is shown as a clicked one is: 保存 then never writes a source the node did not
    // load (an empty one over a system style).
    connect(treeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
        if (node)
            treeView1_NodeClick(node);
    });

    auto* pane = new QWidget(this);
    txtName = new QLineEdit(pane);
    txtContent = new QTextEdit(pane);
    txtContent->setAcceptRichText(false);
    WebBrowser1 = new QWebEngineView(pane);
    SSTab1 = new QTabWidget(pane);
    SSTab1->addTab(txtContent, QStringLiteral("内容"));
    SSTab1->addTab(WebBrowser1, QStringLiteral("浏览"));
    // Index 1 is the browser, by the order of the addTab calls above. Adding or moving a tab means
    // changing this number too.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            ShowPreview();
    });
    txtFind = new QLineEdit(pane);
    txtReplace = new QLineEdit(pane);
    // Fields that no label of their own stands before: named for a screen reader.
    treeView1->setAccessibleName(QStringLiteral("样式"));
    txtContent->setAccessibleName(QStringLiteral("样式内容"));
    txtReplace->setAccessibleName(QStringLiteral("替换为"));
    // 0 means no earlier hit, so a changed search text is looked for from the start again.
    connect(txtFind, &QLineEdit::textChanged, this, [this] { findPosition_ = 0; });
    connect(txtFind, &QLineEdit::returnPressed, this, &frmModel::cmdFind_Click);
    auto* cmdFind = new QPushButton(QStringLiteral("查找"), pane);
    auto* cmdReplace = new QPushButton(QStringLiteral("替换"), pane);
    connect(cmdFind, &QPushButton::clicked, this, &frmModel::cmdFind_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmModel::cmdReplace_Click);
    auto* lblResume = new QLabel(
        QStringLiteral("说明：[[title]]：表示标题；[[Content]]：表示章节内容；<!--BookContent Start-->：章节开始标志；"
                       "<!--BookContent End-->：章节结束标志"),
        pane);
    // The markers in this text look like HTML comments. Read as rich text they would vanish from
    // the label, so the format is fixed to plain.
    lblResume->setTextFormat(Qt::PlainText);
    lblResume->setWordWrap(true);

    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("样式名称：")));
    name->addWidget(txtName, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找代码：")));
    search->addWidget(txtFind, 1);
    search->addWidget(cmdFind);
    search->addWidget(txtReplace, 1);
    search->addWidget(cmdReplace);
    auto* right = new QVBoxLayout(pane);
    right->addLayout(name);
    right->addWidget(SSTab1, 1);
    right->addLayout(search);
    right->addWidget(lblResume);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(treeView1);
    splitter->addWidget(pane);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commands);
    layout->addWidget(splitter, 1);
    // Needs the tree, the editor and the browser to exist already, as it fills the tree and shows
    // its first node.
    Init();
    core::widgets::PrepareForKeyboard(this);
    // The window opens in the tree, what every command acts on, not on the first button of the row above it.
    treeView1->setFocus();
}

// Without a parent the item becomes a top-level one. The key must be set here, because every
// command reads it back through keyOf.
QTreeWidgetItem* frmModel::addNode(QTreeWidgetItem* parent, const TemplateStore::Node& n)
{
    auto* item = parent ? new QTreeWidgetItem(parent, {n.text}) : new QTreeWidgetItem(treeView1, {n.text});
    item->setData(0, KeyRole, n.key);
    item->setIcon(
        0, style()->standardIcon(n.picture == QLatin1String("folder") ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    return item;
}

// Rebuilds the tree from a flat list in which a parent comes before its children. Levels 0, 1, 2,
// 1 give a root, a style, an entry below that style and a second style below the same root. Only
// the latest root and style are remembered, so the order of the list decides where an item lands.
void frmModel::Init()
{
    WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    treeView1->clear();
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* style = nullptr;
    for (const TemplateStore::Node& n : store_.nodes()) {
        if (n.level == 0)
            root = addNode(nullptr, n);
        else if (n.level == 1)
            style = addNode(root, n);
        else
            addNode(style, n);
    }
    if (treeView1->topLevelItemCount() > 0) {
        QTreeWidgetItem* system = treeView1->topLevelItem(0);
        system->setExpanded(true);
        // This already fires currentItemChanged; the direct showNode call after it shows the node
        // even if the gate turned that signal away.
        treeView1->setCurrentItem(system);
        showNode(system);
        if (treeView1->topLevelItemCount() > 1)
            treeView1->topLevelItem(1)->setExpanded(true);
    }
}

QString frmModel::keyOf(QTreeWidgetItem* node) const
{
    return node ? node->data(0, KeyRole).toString() : QString();
}

QString frmModel::parentText(QTreeWidgetItem* node) const
{
    return node && node->parent() ? node->parent()->text(0) : QString();
}

// Loads the editor and the browser from the same file. The colouring follows setPlainText because
// it works on the text just put in, and the cursor then goes to the top so that a long source
// opens at its beginning.
void frmModel::showSource(const QString& path)
{
    txtContent->setPlainText(download::PageTemplates::readTemplateFile(path));
    core::widgets::HighlightPlaceholders(txtContent);
    txtContent->moveCursor(QTextCursor::Start);
    WebBrowser1->setUrl(QUrl::fromLocalFile(path));
}

// The way in for user selections. When a command that holds the gate selects a node, the resulting
// signal is refused here, which is why those commands call showNode themselves.
void frmModel::treeView1_NodeClick(QTreeWidgetItem* node)
{
    const auto pass = gate_.enter();
    if (pass)
        showNode(node);
}

// Expects a node, not null. Runs without taking the gate, so that commands already inside it can
// call it.
void frmModel::showNode(QTreeWidgetItem* node)
{
    const QString key = keyOf(node);
    // A key of two characters is a bare prefix with no name behind it, such as 栏目 against 栏目abc.
    // It stands for a group, so the pane is emptied instead of looking for a file.
    if (key.size() == 2) {
        txtName->clear();
        txtContent->clear();
        WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
        return;
    }
    // The parent's text goes along because a contents page needs its style's name. With no path
    // the pane keeps what it showed before.
    const QString path = store_.templatePath(key, node->text(0), parentText(node));
    if (path.isEmpty())
        return;
    // Only styles under 栏目 can be renamed. A contents page shows a fixed caption, and its field is
    // locked like that of the other nodes.
    const bool user = key.startsWith(QStringLiteral("栏目"));
    txtName->setText(key.startsWith(QStringLiteral("目录")) ? QStringLiteral("目录页") : node->text(0));
    txtName->setEnabled(user);
    showSource(path);
}

void frmModel::extAddCls_Click()
{
    // Held until the function returns, thus also while the name is being asked for; a second
    // command started meanwhile ends at its own check.
    const auto pass = gate_.enter();
    if (!pass)
        return;
    const QString name = askName().trimmed();
    if (name.isEmpty() || !store_.add(name))
        return;
    // User styles hang below the second top-level node.
    QTreeWidgetItem* userRoot = treeView1->topLevelItem(1);
    if (!userRoot)
        return;
    // Builds the node in place instead of reloading the tree, so its key must have the form that
    // showNode and extSave_Click test for: the name abc gives 栏目abc.
    QTreeWidgetItem* node = addNode(userRoot, {QStringLiteral("栏目") + name, name, QStringLiteral("style"), 1});
    userRoot->setExpanded(true);
    treeView1->setCurrentItem(node);
    showNode(node);
}

void frmModel::extDelete_Click()
{
    // Refused while another command of the window waits on its question.
    const auto pass = gate_.enter();
    if (!pass)
        return;
    // The store removes first, and the tree follows only if that succeeded; a refusal leaves the
    // node where it was.
    QTreeWidgetItem* node = treeView1->currentItem();
    if (!node || !store_.remove(keyOf(node), node->text(0), parentText(node)))
        return;
    // Deleting the item takes its children along and lets the tree pick another current item. The
    // gate turns that signal away, so the new node is shown explicitly below.
    delete node;
    if (QTreeWidgetItem* now = treeView1->currentItem())
        showNode(now);
}

void frmModel::extSave_Click()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    QTreeWidgetItem* node = treeView1->currentItem();
    if (!node)
        return;
    // The texts of all nodes but the edited one, groups and contents pages included, go to the
    // store beside the wanted name.
    QStringList others;
    for (QTreeWidgetItemIterator it(treeView1); *it; ++it) {
        if (*it != node)
            others << (*it)->text(0);
    }
    // The old key and text identify the template, while txtName holds the name it is to have. The
    // result is the name in effect, or empty when nothing was saved; the user is then put back
    // into the name field.
    const QString saved =
        store_.save(keyOf(node), node->text(0), parentText(node), txtName->text(), txtContent->toPlainText(), others);
    if (saved.isEmpty()) {
        txtName->setFocus();
        return;
    }
    // A rename must reach the keys too, or later calls would ask for the old name. From abc to
    // xyz, 栏目abc becomes 栏目xyz and each child's key becomes 目录xyz.
    if (keyOf(node).startsWith(QStringLiteral("栏目"))) {
        node->setText(0, saved);
        node->setData(0, KeyRole, QStringLiteral("栏目") + saved);
        for (int i = 0; i < node->childCount(); ++i)
            node->child(i)->setData(0, KeyRole, QStringLiteral("目录") + saved);
    }
}

// Renders the editor's present text, saved or not, by writing it to the store's preview path and
// loading that file. The folder is ensured before the write, and whichever step fails supplies the
// error text.
void frmModel::ShowPreview()
{
    QTreeWidgetItem* node = treeView1->currentItem();
    if (!node)
        return;
    const QString path = store_.previewPath(keyOf(node), node->text(0), parentText(node));
    QString error;
    // The data folder's model/ is made when a system style is first previewed.
    if (!core::EnsureFolder(QFileInfo(path).absolutePath(), &error) ||
        !download::PageTemplates::writeTemplateFile(txtContent->toPlainText(), path, &error)) {
        ctx_.message(QStringLiteral("预览文件写入失败：") + error, core::MessageIcon::Exclamation);
        return;
    }
    WebBrowser1->setUrl(QUrl::fromLocalFile(path));
}

void frmModel::cmdFind_Click()
{
    // Hits count from 1 and 0 means none. The last hit is handed back so the search can go on from
    // it; after a miss it is 0, and the next try starts over.
    const int hit = store_.find(txtContent->toPlainText(), txtFind->text(), findPosition_);
    findPosition_ = hit;
    if (hit == 0)
        return;
    QTextCursor cursor = txtContent->textCursor();
    // The cursor counts from 0, hence the minus 1. A hit at 5 for a text of 3 characters puts the
    // anchor at 4 and the end at 7.
    cursor.setPosition(hit - 1);
    cursor.setPosition(hit - 1 + int(txtFind->text().size()), QTextCursor::KeepAnchor);
    txtContent->setTextCursor(cursor);
    txtContent->setFocus();
}

void frmModel::cmdReplace_Click()
{
    const auto pass = gate_.enter();
    if (!pass)
        return;
    const QString before = txtContent->toPlainText();
    const QString after = store_.replace(before, txtFind->text(), txtReplace->text());
    // setPlainText resets the cursor and the undo history, so it is skipped when nothing was
    // replaced. The file itself changes only on saving.
    if (after != before)
        txtContent->setPlainText(after);
}

} // namespace reading
