/*
 * Exercises the separate reading view, which pages through the chapters of the open novel by key,
 * link, menu and timer. The controller works on the main window's list: it moves the selection
 * there and hands the final position back when it closes. It shows pages by emitting navigate and
 * ends by emitting closeRequested, both recorded by the fixture. A reader is opened before it is
 * sent keys or links.
 */
#include "libraryfixture.h"

#include "core/storage/fileroutines.h"
#include "reading/chapterview.h"
#include "reading/readercontroller.h"
#include "support/scopedhook.h"

#include <QDir>

using reading::ReaderController;
using testsupport::LibraryFixture;

class Reader : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        reading::ChapterView::attach(*window);
        addCategory("01", "玄幻");
        addNovel("000012", "斗破苍穹", "01");
        QDir().mkpath(dir.file("chm/000012"));
        for (int i = 1; i <= 4; ++i) {
            ids << addChapter("000012", QStringLiteral("第%1章").arg(i), "0");
            core::WriteTextFile(QStringLiteral("<html><body>%1</body></html>").arg(i), path(ids.last()));
        }
        ASSERT_TRUE(window->FillNavTree());
        click("栏目000012");
        window->selectRow(1, true);
        window->setCurrentRow(1);
        // No chapter was shown through the list, so the settings that name the last one are filled
        // in by hand to match row 1.
        ctx->settings.LastNovelID = "000012";
        ctx->settings.LastArticleID = QString::number(ids[0]);
        reader = std::make_unique<ReaderController>(*window);
        // No browser is connected: the addresses the reader asks for are collected in order, and
        // the last one is the page on show.
        QObject::connect(reader.get(), &ReaderController::navigate, [this](const QUrl& u) { shown << u; });
        QObject::connect(reader.get(), &ReaderController::closeRequested, [this] { closed = true; });
    }
    QString path(qint64 id) { return dir.file(QStringLiteral("chm/000012/%1.htm").arg(id)); }
    QUrl read(const QString& file)
    {
        QUrl u = QUrl::fromLocalFile(dir.file("chm/000012/" + file));
        u.setQuery("op=read");
        return u;
    }
    std::unique_ptr<ReaderController> reader;
    QList<qint64> ids;
    QList<QUrl> shown;
    bool closed = false;
};

TEST_F(Reader, PagingMarksEveryShownChapterReadAndHandsThePositionBack)
{
    // With the chapter's page gone and a contents page present, the reader falls back to List.htm.
    // The chapter still counts as shown, since all four are expected to be read at the end.
    QFile::remove(path(ids[0]));
    dir.write("chm/000012/List.htm", "<html><body>目录</body></html>");
    reader->open();
    EXPECT_EQ(shown.last(), read("List.htm"));
    // Three steps lead from row 1 to row 4. The fourth key press below finds no further chapter
    // and gives the message.
    for (int i = 0; i < 3; ++i)
        reader->M_Dom_onkeydown(Qt::Key_Right, 0, false);
    EXPECT_EQ(shown.last(), read(QString::number(ids[3]) + ".htm"));
    reader->M_Dom_onkeydown(Qt::Key_Right, 0, false);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("当前章是最后一章"));
    reader->M_Dom_onkeydown(Qt::Key_Escape, 0, false);
    EXPECT_TRUE(closed);
    for (qint64 id : ids)
        EXPECT_EQ(readFlag(id), QStringLiteral("1"));
    EXPECT_EQ(window->FirstSelectedIndex(), 4);
    // With no unread chapter left, the name stands without a number in brackets.
    EXPECT_EQ(window->tree().node(node("栏目000012")).text, QStringLiteral("斗破苍穹"));
    EXPECT_EQ(navigations.last().fileName(), QString::number(ids[3]) + ".htm");
}

TEST_F(Reader, KeysOfAPageThatHandlesThemAndTheBossKey)
{
    reader->open();
    reader->M_Dom_onkeydown(Qt::Key_Left, 0, false);
    EXPECT_EQ(sink.messages.last(), QStringLiteral("当前章是第一章"));
    const int before = shown.size();
    // The last argument says the page handles its keys itself, so neither paging nor the contents
    // key may act.
    reader->M_Dom_onkeydown(Qt::Key_Right, 0, true);
    reader->M_Dom_onkeydown(Qt::Key_Return, 0, true);
    EXPECT_EQ(shown.size(), before);
    reader->M_Dom_onkeydown(Qt::Key_Return, 0, false);
    EXPECT_EQ(shown.last(), QUrl::fromLocalFile(dir.file("chm/000012/List.htm")));

    ctx->settings.BossKey = "Shift+Q";
    int bossHits = 0;
    const testsupport::ScopedHook bossHook(window->checkBossKey, [&](int, int) { ++bossHits; });
    // Q without Shift does not match the setting. With the modifier value 1 it does, and it closes
    // the reader even when the page handles its own keys. The hook runs only on a match here,
    // hence one hit for two key presses.
    reader->M_Dom_onkeydown('Q', 0, false);
    EXPECT_FALSE(closed);
    reader->M_Dom_onkeydown('Q', 1, true);
    EXPECT_TRUE(closed);
    EXPECT_EQ(bossHits, 1);
}

TEST_F(Reader, LinksBetweenStoredPagesArePagedHere)
{
    reader->open();
    const QString folder = dir.file("chm/000012/");
    EXPECT_TRUE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + "NEXT.htm")));
    EXPECT_EQ(window->FirstSelectedIndex(), 2);
    EXPECT_TRUE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + "Prior.htm")));
    EXPECT_EQ(window->FirstSelectedIndex(), 1);
    // The chapter already selected is followed and not recorded.
    const int recorded = reader->ReadHistory.size();
    EXPECT_FALSE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + QString::number(ids[0]) + ".htm")));
    EXPECT_EQ(reader->ReadHistory.size(), recorded);
    // fromLocalFile takes the whole string as a path, so #003 arrives as part of the file name and
    // not as a URL fragment. The chapter must be recognised all the same.
    EXPECT_TRUE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + QString::number(ids[2]) + ".htm#003")));
    EXPECT_EQ(window->FirstSelectedIndex(), 3);
    EXPECT_EQ(reader->ReadHistory.last(), QString::number(ids[2]));
    // No row has this id, so the browser follows the link and the selection ends up empty, which
    // FirstSelectedIndex reports as 0.
    EXPECT_FALSE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + "99999.htm")));
    EXPECT_EQ(window->FirstSelectedIndex(), 0);
    EXPECT_FALSE(reader->Web1_BeforeNavigate2(read("Next.htm")));
    EXPECT_FALSE(reader->Web1_BeforeNavigate2(QUrl("https://example.com/next.htm")));
    EXPECT_FALSE(reader->Web1_BeforeNavigate2(QUrl::fromLocalFile(folder + "List.htm")));
}

TEST_F(Reader, MenuPagingTimerStopsOnceAtTheLastChapter)
{
    reader->open();
    reader->menuChosen(1055);
    EXPECT_TRUE(reader->bIsAutoPage);
    EXPECT_EQ(reader->Timer1.interval(), 5000);
    reader->menuChosen(1051);
    EXPECT_FALSE(reader->bIsAutoPage);
    reader->menuChosen(1052);
    reader->Timer1.start();
    // Fires the ticks by hand instead of waiting. Three moves reach the fourth chapter and the
    // next tick stops the timer; the limit of 10 keeps the loop finite should it never stop.
    for (int i = 0; i < 10 && reader->Timer1.isActive(); ++i)
        emit reader->Timer1.timeout({}); // as the ticks would
    EXPECT_FALSE(reader->Timer1.isActive());
    EXPECT_FALSE(reader->bIsAutoPage);
    EXPECT_EQ(sink.messages.count(QStringLiteral("当前章是最后一章")), 1);
    reader->menuChosen(2040);
    EXPECT_TRUE(closed);
}

TEST_F(Reader, TypesetRewritesOnlyTheProgramsOwnPages)
{
    reader->open();
    EXPECT_FALSE(reader->AutoTypesetChapter("第1章"));
    // A page not written from the program's templates is left alone, and the reader says so.
    EXPECT_EQ(sink.messages.value(0), QStringLiteral("本章不是按本程序样式保存的页面，无法自动排版"));
    // Carries the style comment and body markers that typesetting looks for, and is stored as
    // Unicode so that the check on the encoding afterwards means something.
    core::WriteTextFileUnicode("<html><!--Pelvora样式--><body><!--BookContent Start-->一行\r\n二行。<!--BookContent "
                               "End--></body></html>",
                               path(ids[0]));
    // The title has angle brackets because it is written into the page as text and must come out
    // escaped.
    EXPECT_TRUE(reader->AutoTypesetChapter("第<1>章"));
    core::PageForm form = core::PageForm::Gbk;
    const QString page = core::ReadPageFile(path(ids[0]), &form);
    EXPECT_EQ(form, core::PageForm::Utf16Le);
    EXPECT_TRUE(page.contains("第&lt;1&gt;章"));
    EXPECT_TRUE(page.contains("<!--BookContent Start-->"));
    // Typeset once more, the page would not change: it stays, and the reader says so.
    sink.messages.clear();
    const QByteArray typeset = dir.read("chm/000012/" + QString::number(ids[0]) + ".htm");
    EXPECT_FALSE(reader->AutoTypesetChapter("第<1>章"));
    EXPECT_EQ(sink.messages, QStringList({"本章已经排好版，未作改动"}));
    EXPECT_EQ(dir.read("chm/000012/" + QString::number(ids[0]) + ".htm"), typeset);
}

TEST_F(Reader, ClosingWithAListOfAnotherNovelOnlyMarksRead)
{
    addNovel("000013", "别书", "01", "0", 2);
    // The new novel needs a node in the tree before it can be clicked.
    window->FillNavTree();
    reader->open();
    // The main window now lists a novel the reader did not open. On closing, the reader may still
    // mark its own chapter as read, while ids[1] staying unread shows that the Right key moved
    // nothing.
    click("栏目000013");
    reader->M_Dom_onkeydown(Qt::Key_Right, 0, false); // nothing to page in another novel's list
    reader->close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(readFlag(ids[0]), QStringLiteral("1"));
    EXPECT_EQ(readFlag(ids[1]), QStringLiteral("0"));
}
