// The writing workspace and the novel's contents page agree: what the workspace changed in the chapter list is on
// List.htm once the window is closed.
#include "../core/writerdb.h"

#include "core/storage/fileroutines.h"
#include "core/library/novelqueries.h"
#include "core/storage/novelrecord.h"
#include "core/html/pagetitle.h"
#include "core/html/htmldocument.h"
#include "download/chapterpagewriter.h"
#include "download/novelpagewriter.h"
#include "writer/ui/frmwriter.h"

#include <QAction>
#include <QTreeWidget>

using writer::frmWriter;

// Drives the workspace window over three stored chapters and checks List.htm on disk before and
// after the window closes. SetUp stores the novel, its chapter rows and their pages, then a first
// List.htm, so a test starts from a contents page that matches the database. The tests edit the
// tree or trigger toolbar actions, close the window and read the page again through list(). A
// close without a change leaves the page alone, so a test that expects new content must edit
// something first.
class WorkspaceContents : public WriterDb
{
protected:
    void SetUp() override
    {
        WriterDb::SetUp();
        ASSERT_TRUE(ctx->DBConnection.exec(
            QStringLiteral("insert into book_novel(NovelID,NovelName,Displayorder) values('000001','长夜',1)")));
        QDir().mkpath(home.file("chm/000001"));
        download::ChapterPageWriter pages(*ctx);
        // The empty volume puts 第2章 under the volume before it: the tree shows 旧卷 with chapters 1
        // and 2, then 卷二 with chapter 3.
        const QList<std::pair<QString, QString>> chapters = {{"第1章", "旧卷"}, {"第2章", ""}, {"第3章", "卷二"}};
        for (int i = 0; i < chapters.size(); ++i) {
            // The row goes in first because the page writer needs the id it was given.
            const qint64 id =
                ctx->DBConnection
                    .exec(QStringLiteral("insert into book_novelcontent(NovelID,Title,displayorder,Volume) "
                                         "values('000001',?,?,?)"),
                          {chapters[i].first, i + 1, chapters[i].second})
                    .insertId;
            QString novel = QStringLiteral("000001"), charset;
            ASSERT_TRUE(pages.WriteNovelFile(id, QStringLiteral("正文"), chapters[i].first, novel, charset));
        }
        // The list page comes last, once the chapter rows it lists exist.
        core::NovelRecord rec;
        ASSERT_TRUE(core::LoadNovelRecord(*ctx, QStringLiteral("000001"), rec));
        ASSERT_TRUE(download::NovelPageWriter(*ctx, pages).WriteListPage(rec));
    }
    QString list() { return core::ReadTextFile(home.file("chm/000001/List.htm")); }
    static QAction* button(frmWriter& window, const QString& key)
    {
        // findChild gives null when no action has this name, so the key must match exactly, as in
        // Toolbar1.Exit.
        return window.findChild<QAction*>(QStringLiteral("Toolbar1.") + key);
    }
};

TEST_F(WorkspaceContents, ClosingTheWorkspaceWritesTheChangedChapterList)
{
    ASSERT_TRUE(list().contains(QStringLiteral("旧卷")));
    frmWriter window(*ctx, QStringLiteral("000001"));
    window.show();
    QTreeWidgetItem* first = window.tvwNovel->topLevelItem(0);
    ASSERT_EQ(first->text(0), QStringLiteral("旧卷"));
    // Renamed in the tree as the editor commits a name, a chapter added with 新增章节, one deleted.
    first->setText(0, QStringLiteral("新卷名"));
    first->child(0)->setText(0, QStringLiteral("改名章"));
    window.tvwNovel->setCurrentItem(first->child(1));
    // Set before the delete, so that a question it asks is answered with yes.
    sink.answer = true;
    window.mnuDelContent_Click();
    // 旧卷 still holds chapter 1, so 卷二 stays at index 1. With its 第3章 current, the new chapter is
    // expected after it.
    window.tvwNovel->setCurrentItem(window.tvwNovel->topLevelItem(1)->child(0));
    button(window, QStringLiteral("New"))->trigger();
    // Nothing is written while the workspace is open.
    EXPECT_TRUE(list().contains(QStringLiteral("旧卷")));

    button(window, QStringLiteral("Exit"))->trigger();
    EXPECT_FALSE(window.isVisible());
    const QString page = list();
    for (const char* shown : {"新卷名", "改名章", "第3章", "卷二", "新章节1"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown;
    for (const char* gone : {"旧卷", "第1章", "第2章"})
        EXPECT_FALSE(page.contains(QString::fromUtf8(gone))) << gone;
    // indexOf gives -1 for a missing text, which would pass as smaller; the loop above has already
    // shown that both titles are there.
    EXPECT_LT(page.indexOf(QStringLiteral("第3章")), page.indexOf(QStringLiteral("新章节1")));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));

    // Opened and closed without a change, the page is left as it is.
    home.write("chm/000001/List.htm", home.read("chm/000001/List.htm") + "<!-- mark -->");
    // The mark added by hand would be lost if this close wrote the page anew.
    frmWriter again(*ctx, QStringLiteral("000001"));
    again.show();
    again.close();
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(list().endsWith(QStringLiteral("<!-- mark -->")));
}

TEST_F(WorkspaceContents, TextsOnTheContentsPageAreEscapedOnce)
{
    // List.htm was written before this update, so the new name and brief reach it only through the
    // rewrite that the rename below brings about.
    ASSERT_TRUE(ctx->DBConnection.exec(QStringLiteral("update book_novel set NovelName='长&夜', Brief='一&二' "
                                                      "where NovelID='000001'")));
    frmWriter window(*ctx, QStringLiteral("000001"));
    window.show();
    QTreeWidgetItem* first = window.tvwNovel->topLevelItem(0);
    // The typed text already holds an entity, which must count as plain characters: its & is
    // escaped again, giving &amp;amp;, and each space becomes &nbsp;.
    first->child(0)->setText(0, QStringLiteral("甲&乙 <丙> &amp;"));
    button(window, QStringLiteral("Exit"))->trigger();
    const QString page = list();
    EXPECT_TRUE(page.contains(QStringLiteral(">甲&amp;乙&nbsp;&lt;丙&gt;&nbsp;&amp;amp;</A>"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("长&amp;夜")));
    EXPECT_TRUE(page.contains(QStringLiteral("一&amp;二")));
    EXPECT_FALSE(page.contains(QStringLiteral("甲&乙")));
    // Read back as a browser reads it, every text is the one stored.
    EXPECT_EQ(core::ListPageName(page), QStringLiteral("长&夜"));
    const core::HtmlDocument doc(page);
    QStringList links;
    for (const core::HtmlElement& link : doc.links())
        links << core::TitleFromPage(link.innerText());
    EXPECT_TRUE(links.contains(QStringLiteral("甲&乙 <丙> &amp;"))) << qPrintable(links.join('|'));
}
