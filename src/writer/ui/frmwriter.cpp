/*
 * Runs the writing window: a tree of volumes and chapters beside a text box, and a tree of notes
 * above a browser. Each tree node carries a text key, from which the handlers work out the row to
 * act on; new and moved nodes go to the database first and reach the tree only when that
 * succeeded. The chapter in the text box is tracked by editedId_, apart from the tree's selection.
 * modified_ marks unsaved typing, and loadingText_ keeps the program's own text changes out of it.
 * mayDropText() stands before the steps that replace the text or close the window, and done()
 * writes the contents page last.
 */
#include "writer/ui/frmwriter.h"

#include "core/messagesink.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"
#include "core/text/webroutines.h"
#include "core/widgets/toolpictures.h"
#include "writer/ui/frmaddwriter.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace writer {

namespace {
// The first role holds a node's key. The second holds the last accepted name of a volume or
// chapter, to go back to when a rename fails, but the kind number of a note.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kOldTextRole = Qt::UserRole + 1;
// The navigation pane's width when the window opens: the trees' names fit, the text box takes the rest.
constexpr int kPaneWidth = 240;
// Two characters long, as chapterId() expects when it cuts the key; a longer or shorter prefix
// needs a change there too.
const QString kChapterPrefix = QStringLiteral("章节");
const QString kVolumePrefix = QStringLiteral("分卷");
const QString kPickChapter = QStringLiteral("请选择具体的章节");
const QString kPickNote = QStringLiteral("请选择具体的辅助");

// A missing node gives an empty key, so isChapter() is false for it and callers need no null test
// of their own.
QString keyOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

bool isChapter(const QTreeWidgetItem* node)
{
    return keyOf(node).startsWith(kChapterPrefix);
}

// "章节57" gives 57. A volume's key would give its running number, which is no chapter id, so
// isChapter() has to be checked first.
qint64 chapterId(const QTreeWidgetItem* node)
{
    return keyOf(node).mid(2).toLongLong();
}
} // namespace

frmWriter::frmWriter(core::ProgramContext& ctx, const QString& novelId, QWidget* parent)
    : QDialog(parent), NovelID(novelId), ctx_(ctx), store_(ctx.DBConnection)
{
    setWindowTitle(QStringLiteral("小说写作助手"));
    resize(1000, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button
    {
        const char* caption;
        QString key;
        const char* picture;
    };
    const Button buttons[] = {{"新增章节", QStringLiteral("New"), "chapter-add"},
                              {"保存章节", QStringLiteral("Save"), "save"},
                              {"新增辅助", QStringLiteral("Add"), "note-add"},
                              {"辅助属性", QStringLiteral("Edit"), "note-properties"},
                              {"删除辅助", QStringLiteral("Delete"), "note-delete"},
                              {"查找", QStringLiteral("FindBook"), "find"},
                              {"退出", QStringLiteral("Exit"), "exit"}};
    for (const auto& [caption, key, picture] : buttons) {
        QAction* action =
            Toolbar1->addAction(core::widgets::ToolPictures::icon(QLatin1String(picture)), QString::fromUtf8(caption));
        action->setObjectName(QStringLiteral("Toolbar1.") + key);
        // The key is copied into the connection, because the button table is gone once the
        // constructor returns.
        connect(action, &QAction::triggered, this, [this, key = key] { Toolbar1_ButtonClick(key); });
    }
    layout->addWidget(Toolbar1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    picSearchBar = new QWidget(splitter);
    auto* paneLayout = new QVBoxLayout(picSearchBar);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    SSTab1 = new QTabWidget(picSearchBar);
    tvwNovel = new QTreeWidget;
    tvwNovel->setHeaderHidden(true);
    // Only the edit key or editItem() opens a name for editing; a plain click is left free to load
    // the chapter.
    tvwNovel->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Named for a screen reader by what their tabs and panes say.
    tvwNovel->setAccessibleName(QStringLiteral("章节内容"));
    SSTab1->addTab(tvwNovel, QStringLiteral("章节内容"));
    auto* notes = new QWidget;
    auto* notesLayout = new QVBoxLayout(notes);
    tvwBar = new QTreeWidget;
    tvwBar->setHeaderHidden(true);
    tvwBar->setAccessibleName(QStringLiteral("辅助信息"));
    lblRemark = new QLabel(QStringLiteral("信息："));
    // A browser: a link note shows the page it names, a web page as well as a local one.
    Web1 = new QWebEngineView;
    Web1->setUrl(QUrl(QStringLiteral("about:blank")));
    notesLayout->addWidget(tvwBar, 1);
    notesLayout->addWidget(lblRemark);
    notesLayout->addWidget(Web1, 1);
    SSTab1->addTab(notes, QStringLiteral("辅助信息"));
    paneLayout->addWidget(SSTab1);
    txtContent = new QPlainTextEdit(splitter);
    txtContent->setAccessibleName(QStringLiteral("章节正文"));
    txtContent->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(231, 245, 254); }"));
    splitter->setChildrenCollapsible(false);
    picSearchBar->setMinimumWidth(32);
    txtContent->setMinimumWidth(32);
    // The text box takes the width gained when the window grows. At the opening width of 1000 the
    // sizes set below come to 240 and 760.
    splitter->setStretchFactor(1, 1);
    // Left to itself the splitter would give the pane what the notes browser asks for, most of the window.
    splitter->setSizes({kPaneWidth, width() - kPaneWidth});
    layout->addWidget(splitter, 1);

    StatusBar1 = new QStatusBar(this);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setVisible(false);
    StatusBar1->addWidget(ProgressBar1);
    // The notes browser's loading shows in the bar while the status bar is shown.
    connect(Web1, &QWebEngineView::loadProgress, this, [this](int percent) {
        if (!StatusBar1->isVisible())
            return;
        ProgressBar1->setVisible(percent < 100);
        ProgressBar1->setValue(qMin(percent, 100));
    });
    // A load that fails also ends here, perhaps without reaching 100 percent, so the bar is hidden
    // once more.
    connect(Web1, &QWebEngineView::loadFinished, this, [this] {
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    });
    layout->addWidget(StatusBar1);

    // The menus refer to the trees, both bars and the pane, so those must exist by now.
    buildMenus(bar);

    connect(tvwNovel, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvwNovel_NodeClick(node); });
    // itemChanged comes for changed item data of many sorts, not just a name the user typed. Code
    // that fills or alters these nodes therefore blocks the tree's signals, or it would end up in
    // renameNode().
    connect(tvwNovel, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* node) { renameNode(node, node->text(0)); });
    connect(tvwBar, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvwBar_NodeClick(node); });
    // Notes are dragged within their tree; the drop itself is ours, so tree and table stay in step.
    tvwBar->setDragEnabled(true);
    tvwBar->setAcceptDrops(true);
    tvwBar->setDragDropMode(QAbstractItemView::InternalMove);
    // An item view receives its drops at the viewport, so a filter on the tree itself would not
    // see them.
    tvwBar->viewport()->installEventFilter(this);
    connect(txtContent, &QPlainTextEdit::textChanged, this, [this] {
        if (!loadingText_)
            modified_ = true;
    });

    // The order matters: the table and its seeded categories come before LoadWriterTree() reads
    // them, NovelName before it labels the root, and book_ before LoadContentTree() asks it for
    // the volumes.
    store_.EnsureWriterTable();
    NovelName = core::GetNovelName(ctx_, NovelID);
    store_.SeedWriterCategories(NovelID);
    book_ = std::make_unique<Manuscript>(ctx_, NovelID);
    LoadWriterTree();
    LoadContentTree();
    // No chapter text is loaded at this point; that waits for a click in the tree or a new
    // chapter.
    if (tvwNovel->topLevelItemCount() > 0) {
        tvwNovel->topLevelItem(0)->setExpanded(true);
        tvwBar->setCurrentItem(tvwBar->topLevelItem(0));
        tvwBar_NodeClick(tvwBar->topLevelItem(0));
    }
}

frmWriter::~frmWriter() = default;

// The key "栏目12" opens novel "12"; the bare prefix names no novel and is refused. exec() blocks,
// so true comes back only after the workspace has been closed again.
bool frmWriter::openFor(core::ProgramContext& ctx, const QString& selectedKey, QWidget* parent)
{
    if (!selectedKey.startsWith(QStringLiteral("栏目")) || selectedKey.size() <= 2) {
        ctx.messageSink->message(QStringLiteral("请在左边的导航栏中选择具体的小说名"), core::MessageIcon::Exclamation);
        return false;
    }
    // The workspace keeps its notes in a table of its own, made at its first opening: where it cannot be made (a
    // full disk, a database that takes no writes) the reason has been said in the program's words, and the workspace
    // stays shut rather than greet the user with the engine's complaints about a missing table.
    if (!WriterStore(ctx.DBConnection).EnsureWriterTable())
        return false;
    frmWriter window(ctx, QString(selectedKey).remove(QStringLiteral("栏目")), parent);
    window.exec();
    return true;
}

void frmWriter::buildMenus(QMenuBar* bar)
{
    // The slot may be a member function or a lambda. Without keys the action gets an empty
    // shortcut, which means none.
    auto add = [this](QMenu* menu, const QString& caption, auto slot, const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(caption);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* novel = bar->addMenu(QStringLiteral("小说(&N)"));
    add(novel, QStringLiteral("新增分卷"), &frmWriter::mnuNewVolume_Click);
    add(novel, QStringLiteral("新增章节"), &frmWriter::mnuNewContent_Click);
    // This only opens the name for editing; the typed text reaches renameNode() through
    // itemChanged.
    add(novel, QStringLiteral("重命名"), [this] {
        if (QTreeWidgetItem* node = tvwNovel->currentItem())
            tvwNovel->editItem(node);
    });
    novel->addSeparator();
    add(novel, QStringLiteral("保存章节"), &frmWriter::mnuSave_Click, QKeySequence(Qt::Key_F2));
    novel->addSeparator();
    add(novel, QStringLiteral("上移章节"), &frmWriter::mnuContentUp_Click, QKeySequence(Qt::CTRL | Qt::Key_U));
    add(novel, QStringLiteral("下移章节"), &frmWriter::mnuContentDown_Click, QKeySequence(Qt::CTRL | Qt::Key_D));
    novel->addSeparator();
    // Delete acts on the manuscript tree only, so the key never deletes text typed in the editor.
    QAction* del = add(novel, QStringLiteral("删除"), &frmWriter::mnuDelContent_Click, QKeySequence(Qt::Key_Delete));
    del->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut works only in a widget that holds the action, so being in the menu alone
    // would leave the key without effect in the tree.
    tvwNovel->addAction(del);

    QMenu* info = bar->addMenu(QStringLiteral("辅助(&I)"));
    add(info, QStringLiteral("新增辅助"), &frmWriter::mnuNew_Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    add(info, QStringLiteral("辅助属性(&E)"), &frmWriter::mnuEdit_Click);
    info->addSeparator();
    add(info, QStringLiteral("上移"), &frmWriter::mnuUp_Click);
    add(info, QStringLiteral("下移"), &frmWriter::mnuDown_Click);
    info->addSeparator();
    add(info, QStringLiteral("删除辅助"), &frmWriter::mnuDelete_Click);

    // The same two menus serve the menu bar and the right click on their tree, so an entry added
    // above appears in both places. The requested point is in viewport coordinates and is mapped
    // from there.
    tvwNovel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvwNovel, &QWidget::customContextMenuRequested, this,
            [this, novel](const QPoint& at) { novel->popup(tvwNovel->viewport()->mapToGlobal(at)); });
    tvwBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvwBar, &QWidget::customContextMenuRequested, this,
            [this, info](const QPoint& at) { info->popup(tvwBar->viewport()->mapToGlobal(at)); });

    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    // The mark is set before the connection is made, so building the menu does not touch the
    // target. A null target leaves an entry that can be ticked but drives nothing.
    auto toggle = [view](const QString& caption, QWidget* target) {
        QAction* action = view->addAction(caption);
        action->setCheckable(true);
        action->setChecked(true);
        if (target)
            connect(action, &QAction::toggled, target, &QWidget::setVisible);
    };
    toggle(QStringLiteral("工具条(&T)"), Toolbar1);
    toggle(QStringLiteral("状态栏(&S)"), StatusBar1);
    toggle(QStringLiteral("导航栏(&N)"), picSearchBar);
    toggle(QStringLiteral("网格线(&C)"), nullptr); // the notes list is never shown
}

void frmWriter::exclaim(const QString& text)
{
    ctx_.messageSink->message(text, core::MessageIcon::Exclamation);
}

// Buttons are told apart by key, so a caption can change without touching this. Exit uses close()
// and so passes the question about unsaved text.
void frmWriter::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("New"))
        mnuNewContent_Click();
    else if (key == QLatin1String("Save"))
        mnuSave_Click();
    else if (key == QLatin1String("Add"))
        mnuNew_Click();
    else if (key == QLatin1String("Edit"))
        mnuEdit_Click();
    else if (key == QLatin1String("Delete"))
        mnuDelete_Click();
    else if (key == QLatin1String("Exit"))
        close();
}

// ---- Manuscript ----

QTreeWidgetItem* frmWriter::addVolumeNode(const QString& name)
{
    // Setting the data of a node already in the tree raises itemChanged; without the blocker a
    // half-filled node would be taken for a rename.
    const QSignalBlocker block(tvwNovel);
    auto* node = new QTreeWidgetItem(tvwNovel, {name});
    // A volume has no row and no id of its own, so a running number makes its key. Two groups of
    // the same name thus keep different keys.
    node->setData(0, kKeyRole, kVolumePrefix + QString::number(++volumeCounter_));
    node->setData(0, kOldTextRole, name);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

QTreeWidgetItem* frmWriter::addChapterNode(QTreeWidgetItem* volume, qint64 id, const QString& title)
{
    const QSignalBlocker block(tvwNovel);
    auto* node = new QTreeWidgetItem(volume, {title});
    node->setData(0, kKeyRole, kChapterPrefix + QString::number(id));
    node->setData(0, kOldTextRole, title);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

// Appends to what the tree holds without clearing it, so it expects an empty tree.
void frmWriter::LoadContentTree()
{
    for (const ManuscriptVolume& volume : book_->loadVolumes()) {
        QTreeWidgetItem* node = addVolumeNode(volume.name);
        for (int i = 0; i < volume.ids.size(); ++i)
            addChapterNode(node, volume.ids[i], volume.titles[i]);
    }
}

// The ids come in tree order, which newChapter() relies on to add at the end of the group. A
// volume without chapters gives an empty list.
QVector<qint64> frmWriter::chapterIds(QTreeWidgetItem* volume) const
{
    QVector<qint64> ids;
    for (int i = 0; i < volume->childCount(); ++i)
        ids.append(chapterId(volume->child(i)));
    return ids;
}

void frmWriter::mnuNewVolume_Click()
{
    QString name, title;
    const qint64 id = book_->newVolume(name, title);
    if (!id)
        return;
    // The first chapter is shown in the tree but not loaded, so unsaved typing in the text box is
    // untouched and nothing has to be asked.
    QTreeWidgetItem* volume = addVolumeNode(name);
    addChapterNode(volume, id, title);
    volume->setExpanded(true);
    tvwNovel->setCurrentItem(volume);
    tvwNovel->editItem(volume);
}

// Adds a chapter to the volume of the current node, or to the first volume when nothing is
// current, and switches the text box to it. A novel without volumes gets a volume instead, which
// brings its own first chapter.
void frmWriter::mnuNewContent_Click()
{
    if (tvwNovel->topLevelItemCount() == 0) {
        mnuNewVolume_Click();
        return;
    }
    // The new chapter is named in the tree, so nothing is created while the pane is hidden.
    if (picSearchBar->isHidden())
        return;
    // Asked before the row is made, so a refusal leaves neither a stray chapter nor lost text.
    if (!mayDropText())
        return;
    tvwNovel->setFocus();
    QTreeWidgetItem* node = tvwNovel->currentItem();
    if (!node)
        node = tvwNovel->topLevelItem(0);
    QTreeWidgetItem* volume = isChapter(node) ? node->parent() : node;
    // An empty volume node goes after the chapters of the nodes before it.
    qint64 preceding = 0;
    // With volumes A (chapters 4 and 7), B (empty) and C (empty, chosen), the walk goes back past
    // B and takes 7 from A. It stays 0 when no earlier volume has a chapter.
    for (int i = tvwNovel->indexOfTopLevelItem(volume) - 1; i >= 0 && !preceding; --i)
        if (QTreeWidgetItem* before = tvwNovel->topLevelItem(i); before->childCount() > 0)
            preceding = chapterId(before->child(before->childCount() - 1));
    QString title;
    const qint64 id = book_->newChapter(volume->text(0), chapterIds(volume), preceding, title);
    if (!id)
        return;
    QTreeWidgetItem* chapter = addChapterNode(volume, id, title);
    volume->setExpanded(true);
    // clear() raises textChanged; the flag keeps the emptied box from counting as the user's edit.
    loadingText_ = true;
    txtContent->clear();
    loadingText_ = false;
    modified_ = false;
    editedId_ = id;
    tvwNovel->setCurrentItem(chapter);
    tvwNovel->editItem(chapter);
}

// By the time this runs the tree already shows the new text, and the database decides whether it
// stays. An empty or refused name is replaced by the old one; an accepted one is remembered as the
// name to return to next time.
void frmWriter::renameNode(QTreeWidgetItem* node, const QString& text)
{
    const QString old = node->data(0, kOldTextRole).toString();
    // setText() and setData() below would raise itemChanged and call this method again.
    const QSignalBlocker block(tvwNovel);
    if (text.isEmpty() || text == old) {
        node->setText(0, old);
        return;
    }
    const bool ok =
        isChapter(node) ? book_->renameChapter(chapterId(node), text) : book_->renameVolume(chapterIds(node), text);
    if (ok)
        node->setData(0, kOldTextRole, text);
    else
        node->setText(0, old);
}

void frmWriter::mnuSave_Click()
{
    // The editor writes into the chapter it was loaded from, whatever is selected now.
    if (!editedId_) {
        exclaim(kPickChapter);
        return;
    }
    // The title comes from the tree, where a rename already accepted shows. It is empty if no node
    // carries the edited chapter.
    const QTreeWidgetItem* edited = editedNode();
    const QString title = edited ? edited->text(0) : QString();
    const QString text = txtContent->toPlainText();
    // What the text box cannot show stays in the page; only what the user took out, or formatting plain text cannot
    // hold, would leave it, and that is asked first.
    if (const QString question = book_->dropQuestion(editedId_, text);
        !question.isEmpty() && !ctx_.messageSink->ask(question))
        return;
    // modified_ is cleared only by a save that succeeded, so after a failure the window still asks
    // before the text is dropped.
    if (book_->saveChapter(editedId_, text, title))
        modified_ = false;
    else if (!book_->error().isEmpty())
        exclaim(book_->error());
}

// Exchanges what two nodes carry while the nodes stay where they are. Children are not exchanged,
// so it suits chapters and not volumes. A further role given to chapter nodes has to join this
// list, or it would stay behind at the old place.
void frmWriter::swapNodeData(QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    const QSignalBlocker block(a->treeWidget());
    for (int role : {int(Qt::DisplayRole), kKeyRole, kOldTextRole, int(Qt::DecorationRole)}) {
        const QVariant value = a->data(0, role);
        a->setData(0, role, b->data(0, role));
        b->setData(0, role, value);
    }
    const QFont font = a->font(0);
    a->setFont(0, b->font(0));
    b->setFont(0, font);
}

void frmWriter::moveChapter(int step)
{
    QTreeWidgetItem* node = tvwNovel->currentItem();
    if (!node || !isChapter(node)) {
        exclaim(kPickChapter);
        return;
    }
    QTreeWidgetItem* volume = node->parent();
    // With three chapters at 0 to 2, a step of -1 from the first gives -1 and a step of 1 from the
    // last gives 3; both end here, so a chapter does not leave its volume this way.
    const int at = volume->indexOfChild(node) + step;
    if (at < 0 || at >= volume->childCount())
        return;
    QTreeWidgetItem* other = volume->child(at);
    if (!book_->swapChapters(chapterId(node), chapterId(other)))
        return;
    // After the exchange `other` carries the moved chapter, so the selection follows it and
    // repeated moves carry the same chapter on. editedId_ is an id and not a place, so the text
    // box keeps its chapter.
    swapNodeData(node, other);
    tvwNovel->setCurrentItem(other);
}

void frmWriter::mnuDelContent_Click()
{
    QTreeWidgetItem* node = tvwNovel->currentItem();
    if (!node) {
        exclaim(kPickChapter);
        return;
    }
    if (!isChapter(node)) {
        if (!ctx_.messageSink->ask(QStringLiteral("您确定删除分卷\"") + node->text(0) +
                                   QStringLiteral("\" 及以下所有章节吗?")))
            return;
        // The volume exists only through its chapters' rows, so it is deleted chapter by chapter.
        for (int i = 0; i < node->childCount(); ++i) {
            const qint64 id = chapterId(node->child(i));
            book_->DeleteChapter(id);
            // With no edited chapter left, a save asks for one to be picked and mayDropText() no
            // longer asks about text that has nowhere to go.
            if (id == editedId_)
                editedId_ = 0;
        }
    } else {
        if (!ctx_.messageSink->ask(QStringLiteral("您确定删除该章节吗?")))
            return;
        book_->DeleteChapter(chapterId(node));
        if (chapterId(node) == editedId_)
            editedId_ = 0;
    }
    // Deleting the node takes it out of the tree together with its child nodes, so the ids had to
    // be read before.
    delete node;
}

QTreeWidgetItem* frmWriter::editedNode() const
{
    QTreeWidgetItem* found = nullptr;
    // The chapter test is needed because the numbers overlap: "分卷5" and "章节5" both end in 5. With
    // editedId_ at 0 the loop stops at once and null comes back.
    for (QTreeWidgetItemIterator it(tvwNovel); *it && editedId_; ++it)
        if (isChapter(*it) && chapterId(*it) == editedId_)
            found = *it;
    return found;
}

// True means the caller may replace the text or close. It leaves modified_ as it is, so a caller
// that puts in other text has to reset the flag itself.
bool frmWriter::mayDropText()
{
    if (!modified_ || !editedId_)
        return true;
    return ctx_.messageSink->ask(QStringLiteral("当前章节的修改尚未保存，是否放弃修改？"));
}

void frmWriter::tvwNovel_NodeClick(QTreeWidgetItem* node)
{
    // A click on the chapter already in the text box does nothing; loading it again would throw
    // away unsaved typing.
    if (!isChapter(node) || chapterId(node) == editedId_)
        return;
    if (!mayDropText()) {
        // The edits stay, and so does the highlight on the chapter they belong to.
        if (QTreeWidgetItem* edited = editedNode())
            tvwNovel->setCurrentItem(edited);
        return;
    }
    editedId_ = chapterId(node);
    // setPlainText() raises textChanged, and without the flag a chapter just loaded would count as
    // edited.
    loadingText_ = true;
    txtContent->setPlainText(book_->loadChapterText(editedId_));
    loadingText_ = false;
    modified_ = false;
}

void frmWriter::closeEvent(QCloseEvent* event)
{
    // closing_ remembers that the question was answered. QDialog::closeEvent() calls reject() in
    // turn, and without the flag the user would be asked twice.
    if (!closing_ && !mayDropText()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}

// Escape comes straight here without a close event, so the question has to stand here as well.
void frmWriter::reject()
{
    if (closing_ || mayDropText()) {
        closing_ = true;
        QDialog::reject();
    }
}

// Closing ends here by way of reject(), so many changes to the chapter list cost one writing of
// the contents page. A failure is shown but does not keep the window open.
void frmWriter::done(int result)
{
    if (!book_->WriteListPageIfChanged())
        exclaim(book_->error());
    QDialog::done(result);
}

// ---- Notes ----

QTreeWidgetItem* frmWriter::addNoteNode(QTreeWidgetItem* parent, const QString& key, const QString& title, int kind)
{
    // Without a parent the node becomes a top-level one, as the root does.
    auto* node = parent ? new QTreeWidgetItem(parent, {title}) : new QTreeWidgetItem(tvwBar, {title});
    node->setData(0, kKeyRole, key);
    node->setData(0, kOldTextRole, kind);
    return node;
}

void frmWriter::LoadWriterTree()
{
    // The root carries the novel's name and the kind -1, which no item has; items filed under
    // parent 0 hang below it.
    QTreeWidgetItem* root = addNoteNode(nullptr, WriterStore::rootKey(), NovelName, -1);
    AddWriterChildNodes(0, root);
    root->setExpanded(true);
}

void frmWriter::AddWriterChildNodes(int parentId, QTreeWidgetItem* parent)
{
    for (const WriterNodeRow& row : store_.childRows(NovelID, parentId)) {
        QTreeWidgetItem* node = addNoteNode(parent, WriterStore::itemKey(row.iType, row.id), row.title, row.iType);
        // A damaged table whose rows point back up the branch must not recurse for ever.
        bool cycle = false;
        // The walk starts at the parent, because the new node carries the row's own id and would
        // match at once.
        for (QTreeWidgetItem* up = parent; up && !cycle; up = up->parent())
            cycle = WriterStore::idFromKey(keyOf(up)) == row.id;
        // childCount spares a query for rows with nothing below them. A row found among its own
        // ancestors is still shown, but not opened again.
        if (row.childCount > 0 && !cycle)
            AddWriterChildNodes(row.id, node);
    }
}

// The slash at the end makes the program folder itself the base; without it a relative address
// would be resolved from the folder above.
void frmWriter::showNoteHtml(const QString& html)
{
    // The base lets a picture note's local file show.
    Web1->setHtml(html, QUrl::fromLocalFile(ctx_.ProgramFolder + QLatin1Char('/')));
}

void frmWriter::tvwBar_NodeClick(QTreeWidgetItem* node)
{
    // A null node is allowed, as after a deletion that leaves nothing current. The root has no
    // note to show, so the browser keeps its page.
    const QString key = keyOf(node);
    if (!node || WriterStore::isRootKey(key))
        return;
    const int id = WriterStore::idFromKey(key);
    // An item's key begins with the two characters of its kind. Kinds 0 and 2 show their remark, 1
    // opens its address, and 3 shows its picture under the remark.
    const QString kind = key.left(2);
    QString url, remark;
    if (kind == WriterStore::kindText(0) || kind == WriterStore::kindText(2)) {
        showNoteHtml(core::PlainTextToHtml(store_.GetWriterRemark(id)));
    } else if (kind == WriterStore::kindText(1)) {
        if (store_.readAddress(id, url, remark)) {
            // A path typed with backslashes gets forward slashes before it is read as an address.
            // fromUserInput() then turns an absolute path into a file address and gives a bare
            // host name the http scheme.
            url.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QUrl target = QUrl::fromUserInput(url);
            // Only local pages and web addresses are opened.
            if (target.isLocalFile() || target.scheme() == QLatin1String("http") ||
                target.scheme() == QLatin1String("https"))
                Web1->load(target);
        }
    } else if (kind == WriterStore::kindText(3)) {
        // The address is escaped, so a quotation mark in it cannot end the src attribute early.
        if (store_.readAddress(id, url, remark))
            showNoteHtml(QStringLiteral("<center>") + core::PlainTextToHtml(remark) +
                         QStringLiteral("<br><img src=\"") + url.toHtmlEscaped() + QStringLiteral("\"></center>"));
    }
}

void frmWriter::mnuNew_Click()
{
    bIsAdd = true;
    // The new item goes into the selected category, beside the selected item, or to the top level.
    QTreeWidgetItem* node = tvwBar->currentItem();
    QTreeWidgetItem* parent = tvwBar->topLevelItem(0);
    if (node && WriterStore::isCategoryKey(keyOf(node)))
        parent = node;
    else if (node && node->parent())
        parent = node->parent();
    const int parentId = WriterStore::idFromKey(keyOf(parent));
    frmAddWriter dialog(ctx_, store_, NovelID, true, parentId, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The item carries the id its insert returned, so the node's key fits the new row.
    const WriterItem& item = dialog.item();
    QTreeWidgetItem* added = addNoteNode(parent, WriterStore::itemKey(item.iType, item.id), item.Title, item.iType);
    tvwBar->setCurrentItem(added);
    // Making a node current raises no itemClicked, so the note is shown by a direct call.
    tvwBar_NodeClick(added);
}

void frmWriter::mnuEdit_Click()
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    if (!node) {
        exclaim(kPickNote);
        return;
    }
    if (WriterStore::isRootKey(keyOf(node)))
        return;
    bIsAdd = false;
    frmAddWriter dialog(ctx_, store_, NovelID, false, 0, WriterStore::idFromKey(keyOf(node)), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog keeps the kind and id of an edited note, so the node's key still fits and only
    // its text changes.
    node->setText(0, dialog.item().Title);
    tvwBar_NodeClick(node);
}

void frmWriter::mnuDelete_Click()
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    if (!node) {
        exclaim(kPickNote);
        return;
    }
    const QString key = keyOf(node);
    if (WriterStore::isRootKey(key))
        return;
    const int id = WriterStore::idFromKey(key);
    bool ok = false;
    if (WriterStore::isCategoryKey(key)) {
        if (!ctx_.messageSink->ask(QStringLiteral("是否将此分类及其下的所有项都删除？")))
            return;
        ok = store_.deleteCategory(id);
    } else {
        if (!ctx_.messageSink->ask(QStringLiteral("是否将此项删除？")))
            return;
        ok = store_.deleteItem(id);
    }
    // The tree keeps the node when the store could not delete its rows.
    if (!ok)
        return;
    delete node;
    // The tree has chosen another current node by now, or none; its note replaces the deleted one
    // in the browser.
    tvwBar_NodeClick(tvwBar->currentItem());
}

bool frmWriter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvwBar->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The dragged note is the current one. A drop on empty space gives a null target, which
        // MoveWriterNode() refuses.
        QTreeWidgetItem* node = tvwBar->currentItem();
        if (node && node->parent())
            MoveWriterNode(node, tvwBar->itemAt(drop->position().toPoint()));
        // If the drag ended as a move, the view would remove the dragged row itself, although
        // MoveWriterNode() has already placed it.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Files a note or category under the root or a category, as the last child there. The database
// changes first, and a failure there leaves the tree as it was.
bool frmWriter::MoveWriterNode(QTreeWidgetItem* node, QTreeWidgetItem* target)
{
    const QString targetKey = keyOf(target);
    bool allowed =
        target && node->parent() && (WriterStore::isRootKey(targetKey) || WriterStore::isCategoryKey(targetKey));
    // Climbs from the target to the root: a node dropped on itself or into its own branch would
    // cut that branch off from the tree.
    for (QTreeWidgetItem* up = target; up && allowed; up = up->parent())
        allowed = up != node;
    if (!allowed) {
        // A refused drop counts as a click, so the dragged note is shown.
        tvwBar_NodeClick(node);
        return false;
    }
    const int parentId = WriterStore::idFromKey(targetKey);
    if (!store_.refile(WriterStore::idFromKey(keyOf(node)), parentId, store_.GetMaxWriterDisplayOrder(parentId)))
        return false;
    // addChild() ignores an item that still has a parent, so the node has to be taken out first.
    node->parent()->removeChild(node);
    target->addChild(node);
    target->setExpanded(true);
    tvwBar->setCurrentItem(node);
    return true;
}

void frmWriter::moveNote(int step)
{
    QTreeWidgetItem* node = tvwBar->currentItem();
    if (!node) {
        exclaim(kPickNote);
        return;
    }
    QTreeWidgetItem* parent = node->parent();
    if (!parent)
        return; // the root is its own first and last sibling
    const int at = parent->indexOfChild(node) + step;
    if (at < 0 || at >= parent->childCount())
        return;
    QTreeWidgetItem* other = parent->child(at);
    // Nothing changes places with a category beside it, though a category that is itself moved may
    // pass an item.
    if (WriterStore::isCategoryKey(keyOf(other)))
        return;
    if (!store_.swapOrders(WriterStore::idFromKey(keyOf(node)), WriterStore::idFromKey(keyOf(other))))
        return;
    // Whole nodes move, so a category takes its items along.
    const bool expanded = node->isExpanded();
    // `at` was counted with the node still in place and stays right for a step of one. From 2 to
    // 3, the neighbour slides down to 2 and the node goes in behind it; from 2 to 1, it goes in
    // before the neighbour.
    parent->takeChild(parent->indexOfChild(node));
    parent->insertChild(at, node);
    // A node taken out of the tree loses its unfolded state, so that is put back after it is
    // inserted.
    node->setExpanded(expanded);
    tvwBar->setCurrentItem(node);
}

} // namespace writer
