/*
 * Drives the writer window and its note dialog mainly by calling their handlers directly, and
 * checks the trees, the edit box, the browser pane and the stored rows. Rows are put into the
 * database before a window is built, because the window fills its trees on opening. Prompts go to
 * the recording sink, which answers for the user and keeps the texts for checking. Stored changes
 * are confirmed through a second window, a Manuscript or a WriterStore on the same database.
 */
#include "../core/writerdb.h"
#include "support/browserprobe.h"
#include "support/fixtureserver.h"
#include "writer/manuscript.h"
#include "writer/ui/frmaddwriter.h"
#include "writer/ui/frmwriter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWebEngineView>

using writer::frmWriter;

class WriterWindow : public WriterDb
{
protected:
    void SetUp() override
    {
        WriterDb::SetUp();
        ctx->DBConnection.exec(QStringLiteral("insert into book_novel(NovelID,NovelName) values('000001','长夜')"));
    }
    // Leaving out volume stores NULL, which puts the chapter into the group of the one before it,
    // or into 正文 if it comes first.
    qint64 chapter(const QString& title, int order, const QVariant& volume = QVariant())
    {
        return ctx->DBConnection
            .exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,displayorder,Volume) values(?,?,?,?)"),
                  {QStringLiteral("000001"), title, order, volume})
            .insertId;
    }
    // A note after the four seeded categories, at the top level.
    void addNote(int kind, const QString& title, const QString& url, const QString& remark = QString())
    {
        // Repeated calls add further notes: table and categories are made on the first one alone.
        // Order 9 lies behind the seeded 1 to 4, so a single note is child 4 of the root, counted
        // from 0.
        writer::WriterStore store(ctx->DBConnection);
        store.EnsureWriterTable();
        store.SeedWriterCategories(QStringLiteral("000001"));
        writer::WriterItem item;
        item.NovelID = QStringLiteral("000001");
        item.iType = kind;
        item.Title = title;
        item.Url = url;
        item.Remark = remark;
        item.Displayorder = 9;
        store.InsertBookWriterData(item);
    }
    // True once the notes browser shows the text (no-break spaces read as spaces).
    static bool shows(frmWriter& window, const QString& text)
    {
        // The page loads asynchronously, so its text is asked for again until it matches as a
        // whole or 60000 ms have passed. The script checks document.body because a page still
        // loading may not have one.
        return testsupport::waitFor(
            [&] {
                const QString shown = testsupport::runScript(
                    *window.Web1->page(), QStringLiteral("document.body ? document.body.innerText : ''"));
                return QString(shown).replace(QChar(0xA0), QLatin1Char(' ')) == text;
            },
            60000);
    }
    static QStringList children(QTreeWidgetItem* node)
    {
        QStringList out;
        for (int i = 0; i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
};

// Opening seeds the four categories itself. With no chapters the notes tree has no current node,
// whereas a manuscript with chapters makes its root current, as a later test shows.
TEST_F(WriterWindow, OpensEmptyNovelWithSeededNotesAndNewChapterMakesAVolume)
{
    frmWriter window(*ctx, QStringLiteral("000001"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("小说写作助手"));
    ASSERT_EQ(window.tvwBar->topLevelItemCount(), 1);
    QTreeWidgetItem* root = window.tvwBar->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("长夜"));
    EXPECT_EQ(children(root), (QStringList{"人物", "图片", "典故", "事件"}));
    EXPECT_EQ(window.tvwNovel->topLevelItemCount(), 0);
    EXPECT_EQ(window.tvwBar->currentItem(), nullptr);

    // With no volume to add to, New chapter makes one first: 新分卷1 holding 新章节1.
    window.mnuNewContent_Click();
    ASSERT_EQ(window.tvwNovel->topLevelItemCount(), 1);
    // With the navigation pane hidden, New chapter does nothing.
    window.picSearchBar->hide();
    window.mnuNewContent_Click();
    EXPECT_EQ(window.tvwNovel->topLevelItem(0)->childCount(), 1);
    window.picSearchBar->show();
    EXPECT_EQ(window.tvwNovel->topLevelItem(0)->text(0), QStringLiteral("新分卷1"));
    EXPECT_EQ(children(window.tvwNovel->topLevelItem(0)), QStringList{"新章节1"});

    // Save and move on a volume node, and with nothing loaded, say which node is needed.
    window.tvwNovel->setCurrentItem(window.tvwNovel->topLevelItem(0));
    window.mnuContentDown_Click();
    EXPECT_EQ(sink.messages, QStringList{"请选择具体的章节"});
}

// Loading and selecting are two things: the click handler loads x into the edit box, while
// setCurrentItem below just moves the highlight. Deletion acts on the highlighted y, and the save
// still goes to x although z is highlighted by then.
TEST_F(WriterWindow, SaveWritesTheLoadedChapterNotTheSelectedOne)
{
    const qint64 x = chapter("x", 1, "A");
    const qint64 y = chapter("y", 2);
    const qint64 z = chapter("z", 3);
    frmWriter window(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* volume = window.tvwNovel->topLevelItem(0);
    ASSERT_EQ(children(volume), (QStringList{"x", "y", "z"}));
    window.tvwNovel_NodeClick(volume->child(0));
    window.txtContent->setPlainText(QStringLiteral("新的正文"));

    window.tvwNovel->setCurrentItem(volume->child(1));
    // The sink agrees unless a test sets another answer, so the deletion goes ahead.
    window.mnuDelContent_Click();
    EXPECT_EQ(sink.questions.last(), QStringLiteral("您确定删除该章节吗?"));
    EXPECT_EQ(children(volume), (QStringList{"x", "z"}));
    window.tvwNovel->setCurrentItem(volume->child(1));
    window.mnuSave_Click();

    // A separate Manuscript reads the database and pages, so the checks cover what was stored and
    // not what the window holds in memory.
    writer::Manuscript book(*ctx, QStringLiteral("000001"));
    EXPECT_EQ(book.loadChapterText(x), QStringLiteral("新的正文"));
    EXPECT_EQ(book.loadChapterText(z), QString());
    EXPECT_EQ(book.loadVolumes().at(0).ids, (QVector<qint64>{x, z}));
    (void)y;

    // Moving the last chapter down does nothing; moving the first down exchanges them and keeps it selected.
    window.tvwNovel->setCurrentItem(volume->child(1));
    window.mnuContentDown_Click();
    EXPECT_EQ(children(volume), (QStringList{"x", "z"}));
    window.tvwNovel->setCurrentItem(volume->child(0));
    window.mnuContentDown_Click();
    EXPECT_EQ(children(volume), (QStringList{"z", "x"}));
    EXPECT_EQ(window.tvwNovel->currentItem()->text(0), QStringLiteral("x"));
    EXPECT_EQ(book.loadVolumes().at(0).titles, (QStringList{"z", "x"}));
}

TEST_F(WriterWindow, NotesMoveDeleteAndRenameVolume)
{
    chapter("a", 1);
    chapter("b", 2);
    writer::WriterStore store(ctx->DBConnection);
    store.EnsureWriterTable();
    store.SeedWriterCategories(QStringLiteral("000001"));
    const int people = store.childRows(QStringLiteral("000001"), 0).at(0).id;
    writer::WriterItem item;
    item.NovelID = QStringLiteral("000001");
    item.Topid = people;
    item.Title = QStringLiteral("甲");
    item.iType = 2;
    item.Displayorder = 1;
    store.InsertBookWriterData(item);
    item.Title = QStringLiteral("乙");
    item.Displayorder = 2;
    store.InsertBookWriterData(item);

    frmWriter window(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* root = window.tvwBar->topLevelItem(0);
    EXPECT_EQ(window.tvwBar->currentItem(), root); // the manuscript has chapters
    QTreeWidgetItem* cat = root->child(0);
    EXPECT_EQ(children(cat), (QStringList{"甲", "乙"}));

    // Seeded categories do not exchange; items do.
    window.tvwBar->setCurrentItem(cat);
    window.mnuDown_Click();
    EXPECT_EQ(root->child(0), cat);
    window.tvwBar->setCurrentItem(cat->child(0));
    window.mnuDown_Click();
    EXPECT_EQ(children(cat), (QStringList{"乙", "甲"}));
    EXPECT_EQ(window.tvwBar->currentItem()->text(0), QStringLiteral("甲"));

    // Delete and Edit on the root say nothing.
    window.tvwBar->setCurrentItem(root);
    window.mnuDelete_Click();
    window.mnuEdit_Click();
    EXPECT_TRUE(sink.messages.isEmpty());

    window.tvwBar->setCurrentItem(cat);
    window.mnuDelete_Click();
    EXPECT_EQ(sink.questions.last(), QStringLiteral("是否将此分类及其下的所有项都删除？"));
    EXPECT_EQ(children(root), (QStringList{"图片", "典故", "事件"}));
    // The table is asked as well, as the tree alone would not show items left behind under the
    // deleted category.
    EXPECT_TRUE(store.childRows(QStringLiteral("000001"), people).isEmpty());

    // Renaming the leading "正文" group is stored and survives reopening.
    window.renameNode(window.tvwNovel->topLevelItem(0), QStringLiteral("第一卷"));
    frmWriter again(*ctx, QStringLiteral("000001"));
    EXPECT_EQ(again.tvwNovel->topLevelItem(0)->text(0), QStringLiteral("第一卷"));
    EXPECT_EQ(children(again.tvwNovel->topLevelItem(0)), (QStringList{"a", "b"}));
}

// The checks give two messages in this order: a name of blanks fails as empty, entry 1 of the type
// box fails for want of an address, and entry 2 passes without one.
TEST_F(WriterWindow, ItemDialogChecksAndPictureNames)
{
    writer::WriterStore store(ctx->DBConnection);
    store.EnsureWriterTable();
    writer::frmAddWriter dialog(*ctx, store, QStringLiteral("000001"), true, 0, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增项目"));
    dialog.txtName->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.CheckInput());
    dialog.txtName->setText(QStringLiteral(" 名 "));
    dialog.cboiType->setCurrentIndex(1);
    EXPECT_FALSE(dialog.CheckInput());
    dialog.cboiType->setCurrentIndex(2);
    EXPECT_TRUE(dialog.CheckInput());
    EXPECT_EQ(sink.messages, (QStringList{"名称不能为空", "地址不能为空"}));
    dialog.txtRemark->setPlainText(QStringLiteral(" 说明\n"));
    dialog.cmdOK_Click();
    // The name is trimmed on saving, but the remark keeps its leading blank and its line break.
    EXPECT_EQ(dialog.item().Title, QStringLiteral("名"));
    writer::WriterItem saved;
    ASSERT_TRUE(store.GetBookWriterDataByid(dialog.item().id, saved));
    EXPECT_EQ(saved.Remark, QStringLiteral(" 说明\n"));

    // The copy is named after the time down to the second, so a fixed time makes the name
    // predictable. The dot in the folder a.b does not count as an extension, so pic gets .jpg,
    // while p.GIF keeps its own in capitals.
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString dir = home.path();
    EXPECT_EQ(writer::frmAddWriter::pictureCopyPath(dir, "/x/a.b/pic", now), dir + "/chm/20260102030405.jpg");
    EXPECT_EQ(writer::frmAddWriter::pictureCopyPath(dir, "/x/p.GIF", now), dir + "/chm/20260102030405.GIF");
    QDir().mkpath(dir + "/chm");
    // With that name taken, -1 goes before the extension, so an earlier picture is not
    // overwritten.
    QFile taken(dir + "/chm/20260102030405.GIF");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(writer::frmAddWriter::pictureCopyPath(dir, "/x/p.GIF", now), dir + "/chm/20260102030405-1.GIF");
}

TEST_F(WriterWindow, OpensOnlyForANovelNode)
{
    // The root key, a group key and no key at all: each is refused with one message, hence three.
    for (const QString& key : {QStringLiteral("栏目"), QStringLiteral("组别01"), QString()})
        EXPECT_FALSE(frmWriter::openFor(*ctx, key, nullptr));
    EXPECT_EQ(sink.messages.size(), 3);
    EXPECT_EQ(sink.messages.first(), QStringLiteral("请在左边的导航栏中选择具体的小说名"));
}

TEST_F(WriterWindow, DroppingNotesRefilesTheirBranch)
{
    writer::WriterStore store(ctx->DBConnection);
    store.EnsureWriterTable();
    writer::WriterItem item;
    item.NovelID = QStringLiteral("000002");
    item.Title = QStringLiteral("外");
    item.Displayorder = 12;
    store.InsertBookWriterData(item); // another novel's top level runs to 12
    store.SeedWriterCategories(QStringLiteral("000001"));
    const int people = store.childRows(QStringLiteral("000001"), 0).at(0).id;
    item.NovelID = QStringLiteral("000001");
    item.Topid = people;
    item.Title = QStringLiteral("内");
    item.Displayorder = 1;
    const int inner = store.InsertBookWriterData(item);
    // The same record is changed between inserts, so 项 keeps the order 1 set for 内 and becomes its
    // child through Topid.
    item.Topid = inner;
    item.iType = 2;
    item.Title = QStringLiteral("项");
    store.InsertBookWriterData(item);

    frmWriter window(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* root = window.tvwBar->topLevelItem(0);
    QTreeWidgetItem* cat = root->child(0);
    QTreeWidgetItem* innerNode = cat->child(0);
    QTreeWidgetItem* leaf = innerNode->child(0);
    // Onto itself, into its own branch, onto an item: nothing moves.
    EXPECT_FALSE(window.MoveWriterNode(cat, cat));
    EXPECT_FALSE(window.MoveWriterNode(cat, innerNode));
    EXPECT_FALSE(window.MoveWriterNode(innerNode, leaf));
    // The root is no note, so it cannot be moved even onto a category.
    EXPECT_FALSE(window.MoveWriterNode(root, cat));

    // A category with its items into another category: the branch follows and stays after reopening.
    QTreeWidgetItem* events = root->child(3);
    // The node is moved, not rebuilt, so innerNode and leaf stay valid for the checks below.
    ASSERT_TRUE(window.MoveWriterNode(innerNode, events));
    EXPECT_EQ(children(events), QStringList{"内"});
    EXPECT_EQ(children(innerNode), QStringList{"项"});
    EXPECT_TRUE(cat->childCount() == 0);

    // An item onto the root becomes the last top-level item, numbered over every novel.
    ASSERT_TRUE(window.MoveWriterNode(leaf, root));
    EXPECT_EQ(root->child(root->childCount() - 1), leaf);
    writer::WriterItem saved;
    // The node's UserRole data is its key; the number in it is the row id, which leads to the
    // stored row.
    store.GetBookWriterDataByid(writer::WriterStore::idFromKey(leaf->data(0, Qt::UserRole).toString()), saved);
    // 13 follows the 12 of novel 000002, although this novel's own categories end at 4.
    EXPECT_EQ(saved.Displayorder, 13);
    EXPECT_EQ(saved.Topid, 0);

    // A fresh window shows that both moves were stored and not just made in the tree.
    frmWriter again(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* root2 = again.tvwBar->topLevelItem(0);
    EXPECT_EQ(children(root2), (QStringList{"人物", "图片", "典故", "事件", "项"}));
    EXPECT_EQ(children(root2->child(3)), QStringList{"内"});
}

TEST_F(WriterWindow, ShowingANoteEncodesItsRemark)
{
    // Unencoded, the browser would take the less-than sign and the b after it for a bold tag and
    // drop them from the text. The CR LF must come out as one line break.
    addNote(2, QStringLiteral("文"), QString(), QStringLiteral("a<b c\r\nd"));
    frmWriter window(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* root = window.tvwBar->topLevelItem(0);
    window.tvwBar_NodeClick(root->child(4));
    EXPECT_TRUE(shows(window, QStringLiteral("a<b c\nd")));
    window.tvwBar_NodeClick(root); // the root keeps the page
    EXPECT_TRUE(shows(window, QStringLiteral("a<b c\nd")));
}

TEST_F(WriterWindow, ANoteKeepsItsLinesWhateverTheirEnds)
{
    // The note dialog stores what its box holds, lines ended by LF; older notes may hold CR LF or CR.
    const QStringList remarks = {"一行&二\n第二行", "一行&二\r\n第二行", "一行&二\r第二行"};
    for (const QString& remark : remarks)
        addNote(2, QStringLiteral("文"), QString(), remark);
    frmWriter window(*ctx, QStringLiteral("000001"));
    QTreeWidgetItem* root = window.tvwBar->topLevelItem(0);
    for (int i = 0; i < remarks.size(); ++i) {
        window.tvwBar_NodeClick(root->child(4 + i));
        EXPECT_TRUE(shows(window, QStringLiteral("一行&二\n第二行"))) << i;
    }
}

TEST_F(WriterWindow, ALinkNoteShowsTheWebPageItNames)
{
    testsupport::FixtureServer server;
    server.addBytes("/note", "<html><head><title>资料页</title></head><body>网页上的资料</body></html>",
                    "text/html; charset=utf-8");
    addNote(1, QStringLiteral("链"), server.url("/note"));
    frmWriter window(*ctx, QStringLiteral("000001"));
    window.show();
    // The handler loads the note's address in the browser; the title and the hit count show that
    // the page itself was fetched, and once.
    window.tvwBar_NodeClick(window.tvwBar->topLevelItem(0)->child(4));
    EXPECT_TRUE(shows(window, QStringLiteral("网页上的资料")));
    EXPECT_EQ(window.Web1->title(), QStringLiteral("资料页"));
    EXPECT_EQ(server.hits("/note"), 1);
}

// Answering 否 to the question about unsaved text keeps the text and the highlight on the chapter it belongs to.
TEST_F(WriterWindow, KeepingTheEditsKeepsTheirChapterHighlighted)
{
    chapter("x", 1, "A");
    chapter("y", 2, "A");
    frmWriter window(*ctx, QStringLiteral("000001"));
    window.show();
    QTreeWidgetItem* volume = window.tvwNovel->topLevelItem(0);
    volume->setExpanded(true);
    // What a mouse click does: the tree makes the node current, then reports the click.
    auto click = [&](QTreeWidgetItem* node) {
        window.tvwNovel->setCurrentItem(node);
        emit window.tvwNovel->itemClicked(node, 0);
    };
    click(volume->child(0));
    ASSERT_EQ(window.tvwNovel->currentItem(), volume->child(0));
    // insertPlainText leaves the document marked as modified, whereas setPlainText would clear
    // that mark, and the question below is about unsaved edits.
    window.txtContent->insertPlainText(QStringLiteral("未保存"));
    sink.answer = false;
    click(volume->child(1));
    EXPECT_EQ(sink.questions, QStringList{"当前章节的修改尚未保存，是否放弃修改？"});
    // The tree had already made y current before the window asked, so keeping the text also means
    // setting the highlight back to x.
    EXPECT_EQ(window.tvwNovel->currentItem(), volume->child(0));
    EXPECT_EQ(window.txtContent->toPlainText(), QStringLiteral("未保存"));
    // 是 moves on.
    sink.answer = true;
    click(volume->child(1));
    EXPECT_EQ(window.tvwNovel->currentItem(), volume->child(1));
    EXPECT_EQ(window.txtContent->toPlainText(), QString());
}
