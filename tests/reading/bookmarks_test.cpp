/*
 * Exercises the bookmark feature from both ends: setting, listing, jumping to and removing
 * bookmarks in a small library on disk, and moving anchors between page texts in memory. The
 * fixture builds two novels with three chapters sharing one page text, and its add() plays the
 * reading pane by calling begin, putting the placeholder before the selection and calling finish.
 * Results are then read back from three places: the page file, the bookmark list after
 * core::LoadBookmarks, and the last message in the sink. The BookmarkAnchor tests need no library,
 * as they work on strings alone.
 */
#include "libraryfixture.h"

#include "core/data/bookmarkanchors.h"
#include "core/data/bookmarks.h"
#include "core/storage/fileroutines.h"
#include "reading/bookmarkmanager.h"
#include "reading/bookmarkservice.h"
#include "core/html/markuptext.h"
#include "support/markupforms.h"
#include "support/pageforms.h"

#include <QDir>

using reading::BookmarkManager;
using reading::BookmarkService;
using testsupport::LibraryFixture;

namespace {
// Serves as the start text of each chapter page and as the reference for "nothing changed" in
// later comparisons. Both 萧炎 and 药老 occur once, inside the content markers, so a selection has one
// possible place.
const QString kPage = QStringLiteral("<!DOCTYPE html>\n<html><head><!--Pelvora样式--><title>t</title></head><body>\n"
                                     "<!--BookContent Start-->萧炎看着药老<!--BookContent End-->\n</body></html>");
}

// Chapters id and other belong to novel 000012 and foreign to 000099, so a test can tell effects
// on a page, on a novel and on the whole library apart.
class Bookmarks : public LibraryFixture
{
protected:
    // Pages are written last because their file names are the chapter ids, which exist once
    // addChapter has returned.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        addCategory("01", "玄幻");
        addNovel("000012", "斗破苍穹", "01");
        addNovel("000099", "别书", "01");
        id = addChapter("000012", "第一章", "0");
        other = addChapter("000012", "第二章", "0");
        foreign = addChapter("000099", "外章", "0");
        // The first element spells out std::pair; the braced ones after it take their type from
        // it.
        for (auto [novel, chapter] : {std::pair{QStringLiteral("000012"), id},
                                      {QStringLiteral("000012"), other},
                                      {QStringLiteral("000099"), foreign}})
            core::WriteTextFile(kPage, pagePath(novel, QString::number(chapter) + ".htm"));
    }
    // Creates the novel's folder as a side effect, so a caller can write to the returned path
    // straight away; an existing folder is fine.
    QString pagePath(const QString& novel, const QString& file)
    {
        QDir().mkpath(dir.file("chm/" + novel));
        return dir.file("chm/" + novel + "/" + file);
    }
    // Describes a page the way the pane would report it. Chapter 0 stands for the first chapter,
    // and the document title equals the chapter title until a test overrides it.
    BookmarkService::ShownPage shown(const QString& selection, qint64 chapter = 0, const QString& novel = "000012",
                                     const QString& title = "第一章")
    {
        BookmarkService::ShownPage s;
        s.novelId = novel;
        s.novelName = novel == "000012" ? "斗破苍穹" : "别书";
        s.chapterId = chapter ? chapter : id;
        s.chapterTitle = title;
        s.documentTitle = title;
        s.url = QUrl::fromLocalFile(pagePath(novel, QString::number(s.chapterId) + ".htm"));
        // The query makes the shown address differ from the bare file URL, so the service has to
        // find the page in spite of it.
        s.url.setQuery("op=read");
        s.selection = selection;
        return s;
    }
    // What the pane sends back: the anchor's place just before the selected text.
    bool add(const BookmarkService::ShownPage& s, bool* reload = nullptr)
    {
        // A refusal by begin ends the attempt before any content is put together, which lets the
        // refusal tests use selections that the page does not contain.
        BookmarkService service(*ctx);
        BookmarkService::Pending p;
        if (!service.begin(s, p))
            return false;
        // The pane serialises the content as it is now, anchors already set included.
        const QString file = page(s.chapterId, s.novelId);
        // 8 is the length of "Start-->", so the content begins right after the marker. The first
        // match counts, so this suits pages that carry no marker text ahead of the real one.
        const qsizetype from = file.indexOf("Start-->") + 8;
        QString content = file.mid(from, file.indexOf("<!--BookContent End") - from);
        // Trimmed as the selection may carry blanks: " 药老 " is looked up as 药老.
        const QString sel = s.selection.trimmed();
        // An empty selection leaves the content without a placeholder, which is how a bookmark for
        // the whole page is asked for. Any other accepted selection must stand in the page's
        // content.
        if (!sel.isEmpty())
            content.replace(content.lastIndexOf(sel), sel.size(), BookmarkService::placeholder() + sel);
        return service.finish(p, content, true, reload);
    }
    QString page(qint64 chapter, const QString& novel = QStringLiteral("000012"))
    {
        return core::ReadPageFile(pagePath(novel, QString::number(chapter) + ".htm"));
    }
    qint64 id = 0, other = 0, foreign = 0;
};

TEST_F(Bookmarks, TextBookmarksNumberPerPageAndTouchOnlyTheContent)
{
    ASSERT_TRUE(add(shown("萧炎")));
    // The page already holds anchor 001 from the first call, so this one must get 002. The blanks
    // round the selection must reach neither the page nor the name.
    ASSERT_TRUE(add(shown(" 药老 ")));
    const QString text = page(id);
    EXPECT_TRUE(text.contains("<a name=001></a><img src=\"../bookmark.gif\"></img>萧炎"));
    EXPECT_TRUE(text.contains("<a name=002></a><img src=\"../bookmark.gif\"></img>药老"));
    // Head and tail lie outside the markers and must come through finish unchanged, although the
    // pane sent back just the part between them.
    EXPECT_TRUE(text.startsWith("<!DOCTYPE html>\n<html><head><!--Pelvora样式-->"));
    EXPECT_TRUE(text.endsWith("<!--BookContent End-->\n</body></html>"));
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    ASSERT_EQ(ctx->arrays.Bookmarks.size(), 2);
    // The name is built from novel name, chapter title and selection, joined by " - "; the url is
    // relative, as novel/chapter.htm.
    EXPECT_EQ(ctx->arrays.Bookmarks[0].name, QStringLiteral("《斗破苍穹》第一章 - 萧炎"));
    EXPECT_EQ(ctx->arrays.Bookmarks[0].url, QStringLiteral("000012/%1.htm").arg(id));
    EXPECT_EQ(ctx->arrays.Bookmarks[1].strPos, QStringLiteral("002"));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("书签添加成功。"));
}

// The pane sends back what stands between the marker comments it finds; the page takes it there, not after marker
// text in its title.
TEST_F(Bookmarks, TheContentGoesBetweenTheMarkersABrowserReads)
{
    // Markup inside a title is plain text to a browser, so the first pair of markers here is no
    // real pair. A simple search for the marker would hit it and write the content into the title.
    const QString head = "<html><head><title><!--BookContent Start-->旧<!--BookContent End--></title></head><body>";
    core::WriteTextFile(head + "<!--BookContent Start-->萧炎看着药老<!--BookContent End--></body></html>",
                        pagePath("000012", QString::number(id) + ".htm"));
    // The service is driven directly because add() cuts the content at the first marker text,
    // which here is the one in the title.
    BookmarkService service(*ctx);
    BookmarkService::Pending p;
    ASSERT_TRUE(service.begin(shown("萧炎"), p));
    ASSERT_TRUE(service.finish(p, BookmarkService::placeholder() + "萧炎看着药老", true));
    EXPECT_EQ(page(id), head + "<!--BookContent Start-->" + BookmarkService::anchorMarkup("001") +
                            "萧炎看着药老<!--BookContent End--></body></html>");
}

TEST_F(Bookmarks, RefusalsLeaveEverythingAsItWas)
{
    // 21 characters, one over the limit of 20.
    EXPECT_FALSE(add(shown(QString(21, QChar(u'字')))));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("您选择作为书签的字符数不能超过20个，请重新选择。"));
    // Chapter, url and selection would be accepted as they are; the document title alone causes
    // the refusal.
    for (const char* title : {"书签列表", "下载日志", "Pelvora下载列表", "目录", "搜索结果"}) {
        auto s = shown("萧炎");
        s.documentTitle = QString::fromUtf8(title);
        EXPECT_FALSE(add(s)) << title;
    }
    // A chapter whose title poses as a volume page of another path.
    auto traversal = shown("萧炎");
    traversal.documentTitle = "分卷阅读../../x-";
    EXPECT_FALSE(add(traversal));
    // The page claimed by the title is not the page shown.
    auto fullText = shown("萧炎");
    fullText.documentTitle = "全文阅读";
    EXPECT_FALSE(add(fullText));
    // Checked before the accepted cases below, while an untouched page and a missing bookmark.xml
    // still prove that no refusal wrote anything.
    EXPECT_EQ(page(id), kPage);
    EXPECT_FALSE(core::FileExists(dir.file("bookmark.xml")));

    // Twenty characters are accepted; a page that has one takes no whole-page bookmark.
    core::WriteTextFile(QStringLiteral("<!--BookContent Start-->") + QString(20, QChar(u'字')) +
                            "<!--BookContent End-->",
                        pagePath("000012", QString::number(other) + ".htm"));
    BookmarkService service(*ctx);
    BookmarkService::Pending p;
    // Characters, not UTF-16 units: twenty beyond the BMP are twenty, one more is too many.
    const QString wide = QString::fromUcs4(U"\U00020000\U0001F600").repeated(10);
    // Two code points repeated ten times give 20 characters but 40 UTF-16 units. Calling begin is
    // enough to test the limit; this text is not in the page, so the attempt is not finished.
    EXPECT_TRUE(service.begin(shown(wide, other, "000012", "第二章"), p));
    EXPECT_FALSE(add(shown(wide + QChar(u'字'), other, "000012", "第二章")));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("您选择作为书签的字符数不能超过20个，请重新选择。"));
    ASSERT_TRUE(service.begin(shown(QString(20, QChar(u'字')), other, "000012", "第二章"), p));
    ASSERT_TRUE(service.finish(p, BookmarkService::placeholder() + QString(20, QChar(u'字')), true));
    // Blanks trim to nothing, so this asks for a whole-page bookmark. The page already has its
    // text bookmark from the finish above, hence the different message.
    EXPECT_FALSE(add(shown("   ", other, "000012", "第二章")));
    EXPECT_EQ(sink.messages.last(), QStringLiteral("书签已加入。"));
}

TEST_F(Bookmarks, WholePageBookmarkAndUnicodePageKeepsItsEncoding)
{
    ASSERT_TRUE(add(shown("")));
    // A whole-page bookmark lives in the list alone: no anchor enters the page, strPos stays empty
    // and the name ends after the chapter title.
    EXPECT_EQ(page(id), kPage);
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    EXPECT_EQ(ctx->arrays.Bookmarks[0].name, QStringLiteral("《斗破苍穹》第一章"));
    EXPECT_TRUE(ctx->arrays.Bookmarks[0].strPos.isEmpty());

    core::WriteTextFileUnicode(kPage, pagePath("000012", QString::number(other) + ".htm"));
    ASSERT_TRUE(add(shown("萧炎", other, "000012", "第二章")));
    // Starts with a value other than the expected one, so the check below shows that ReadPageFile
    // really set it.
    core::PageForm form = core::PageForm::Gbk;
    const QString text = core::ReadPageFile(pagePath("000012", QString::number(other) + ".htm"), &form);
    EXPECT_EQ(form, core::PageForm::Utf16Le);
    EXPECT_TRUE(text.contains("<img src=\"../bookmark.gif\"></img>萧炎看着药老"));
}

TEST_F(Bookmarks, OneBookmarkPerNovelTakesTheOthersOut)
{
    ASSERT_TRUE(add(shown("萧炎")));
    ASSERT_TRUE(add(shown("药老", foreign, "000099", "外章")));
    // Switched on after the first two bookmarks are in place, so the next add() has one to take
    // out in its own novel and one to leave alone in the other.
    ctx->settings.bIsOneBookMark = "1";
    bool reload = false;
    ASSERT_TRUE(add(shown("药老", other, "000012", "第二章"), &reload));
    EXPECT_TRUE(reload);
    // Taking a bookmark out also takes its anchor out of the page, leaving the start text.
    EXPECT_EQ(page(id), kPage);
    EXPECT_TRUE(page(foreign, "000099").contains("<a name=001>"));
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    ASSERT_EQ(ctx->arrays.Bookmarks.size(), 2);
    // The other novel's entry was second; it moves up to index 0 when the first goes, and the new
    // bookmark is appended after it.
    EXPECT_EQ(ctx->arrays.Bookmarks[0].url, QStringLiteral("000099/%1.htm").arg(foreign));
    EXPECT_EQ(ctx->arrays.Bookmarks[1].url, QStringLiteral("000012/%1.htm").arg(other));
}

TEST_F(Bookmarks, JumpTakesTheNewestOfTheNovel)
{
    BookmarkService service(*ctx);
    // Without a bookmark for the novel the result is an empty URL plus a message.
    EXPECT_TRUE(service.jumpTarget("000012").isEmpty());
    EXPECT_EQ(sink.messages.last(), QStringLiteral("本书尚未设书签"));
    // Order matters here: the second chapter is marked first and the other novel last. The right
    // answer is therefore neither the last chapter nor the last entry of the list, but the last
    // entry belonging to 000012.
    ASSERT_TRUE(add(shown("药老", other, "000012", "第二章")));
    ASSERT_TRUE(add(shown("萧炎")));
    ASSERT_TRUE(add(shown("药老", foreign, "000099", "外章")));
    QUrl expected = QUrl::fromLocalFile(pagePath("000012", QString::number(id) + ".htm"));
    // The anchor number becomes the fragment, so the page opens at the bookmarked passage.
    expected.setFragment("001");
    EXPECT_EQ(service.jumpTarget("000012"), expected);
}

TEST_F(Bookmarks, ListPageShadesEverySecondRowAndShowsNamesAsText)
{
    EXPECT_EQ(BookmarkService::listRows({}), QStringLiteral("<tr><td align=center>尚无书签</td></tr>"));
    QList<core::BookmarkRecord> marks(3);
    // The fields are name, relative url, anchor number and full path. The link below is made from
    // the full path and the number, and the name carries markup to show that it gets escaped.
    for (int i = 0; i < 3; ++i)
        marks[i] = {QStringLiteral("<b>x"), "000012/345.htm", "001", "/opt/pv/chm/000012/345.htm"};
    const QString rows = BookmarkService::listRows(marks);
    EXPECT_TRUE(rows.startsWith("<tr><td><a href=\"file:///opt/pv/chm/000012/345.htm#001\">&lt;b&gt;x</a></td></tr>"
                                "<tr bgcolor=#F6F6F6><td>"));
    // Of three rows the second is shaded and opens with "<tr bgcolor", so the plain "<tr>" is
    // found twice.
    EXPECT_EQ(rows.count("<tr>"), 2);

    ASSERT_TRUE(add(shown("萧炎")));
    const QUrl url = BookmarkService(*ctx).writeListPage();
    const QString html = core::ReadTextFile(url.toLocalFile());
    EXPECT_TRUE(html.contains("书签列表"));
    EXPECT_TRUE(html.contains("《斗破苍穹》第一章 - 萧炎</a>"));
}

TEST_F(Bookmarks, UnreadableBookmarkFileIsKeptAside)
{
    // Not well-formed XML, so it can't be loaded. Adding a bookmark must still succeed, and the
    // old bytes must survive under a new name rather than be overwritten.
    dir.write("bookmark.xml", "<not xml");
    ASSERT_TRUE(add(shown("萧炎")));
    const QStringList aside = QDir(dir.path()).entryList({"bookmark.xml.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(dir.read(aside[0]), QByteArray("<not xml"));
}

TEST(BookmarkAnchor, RemovalTakesOnlyItsOwnNumber)
{
    // Holds three spellings: unquoted with a closing img tag, quoted without one, and upper case.
    // The number 0010 begins with 001, so matching by prefix would take out the wrong anchor.
    const QString text =
        "a<a name=001></a><img src=\"../bookmark.gif\"></img>x "
        "<a name=\"0010\"></a><img src=\"../bookmark.gif\">y <A NAME=002></A><IMG SRC=\"../bookmark.gif\">z";
    bool removed = false;
    EXPECT_EQ(BookmarkService::removeAnchorFromText(text, "001", &removed),
              "ax <a name=\"0010\"></a><img src=\"../bookmark.gif\">y <A NAME=002></A><IMG SRC=\"../bookmark.gif\">z");
    EXPECT_TRUE(removed);
    EXPECT_EQ(BookmarkService::removeAnchorFromText(text, "002"),
              "a<a name=001></a><img src=\"../bookmark.gif\"></img>x <a name=\"0010\"></a><img "
              "src=\"../bookmark.gif\">y z");
    // The flag is still true from the first call, so the check proves that it is reset when
    // nothing matches.
    BookmarkService::removeAnchorFromText(text, "003", &removed);
    EXPECT_FALSE(removed);
}

// An anchor carried from a page into its rewritten text: before the passage it marked (whatever markup, entities or
// blanks the new text gives it), at the one of two equal passages nearer its old place, after the text before it
// when the passage itself changed, and lost when neither is left.
TEST(BookmarkAnchor, GoesBackBeforeItsPassageInTheNewText)
{
    const QString a1 = core::BookmarkAnchors::markup("001");
    const QString a2 = core::BookmarkAnchors::markup("002");
    // Title and navigation link repeat the words of the passage outside the markers, so an anchor
    // placed by searching the whole page would show up in the wrong spot.
    auto page = [](const QString& body) {
        return "<html><head><title>萧炎</title></head><body><!--BookContent Start-->" + body +
               "<!--BookContent End--><a href=Next.htm>萧炎看着药老</a></body></html>";
    };
    // In the old and expected texts $1 stands for the anchor markup. In the second case &nbsp;
    // matches a plain blank and the b tag is ignored when comparing, so the anchor lands inside
    // the tag, right before 看.
    const struct
    {
        const char* old;
        const char* rewritten;
        const char* expected; // "" when the anchor is lost
    } cases[] = {
        {"前言。<br>萧炎$1看着药老，心中一动。", "新的前言！<br><br>&nbsp;&nbsp;萧炎看着药老，心中一动。",
         "新的前言！<br><br>&nbsp;&nbsp;萧炎$1看着药老，心中一动。"},
        {"萧炎$1看&nbsp;着药老", "萧炎<b>看 着</b>药老", "萧炎<b>$1看 着</b>药老"},
        // Two equal passages: the one nearer the old place.
        {"他说：好。中间一段很长的文字。他说：$1好。", "他说：好。中间一段很长的文字，稍有改动。他说：好。",
         "他说：好。中间一段很长的文字，稍有改动。他说：$1好。"},
        // The passage changed, the text before it stands.
        {"萧炎看着药老，$1心中一动。", "萧炎看着药老，心里一惊。", "萧炎看着药老，$1心里一惊。"},
        {"萧炎$1看着药老", "全然不同的文字", ""},
    };
    for (const auto& c : cases) {
        const QString oldPage = page(QString::fromUtf8(c.old).replace("$1", a1));
        const auto places = core::BookmarkAnchors::placesIn(oldPage);
        ASSERT_EQ(places.size(), 1) << c.old;
        QStringList lost;
        const QString placed = core::BookmarkAnchors::placeInto(page(QString::fromUtf8(c.rewritten)), places, &lost);
        const QString expected = QString::fromUtf8(c.expected);
        // For a lost anchor, its number must be reported and the new page must come back without
        // any change.
        if (expected.isEmpty()) {
            EXPECT_EQ(lost, QStringList{"001"}) << c.old;
            EXPECT_EQ(placed, page(QString::fromUtf8(c.rewritten))) << c.old;
        } else {
            EXPECT_TRUE(lost.isEmpty()) << c.old;
            // A copy is taken because replace works in place and expected is const.
            EXPECT_EQ(placed, page(QString(expected).replace("$1", a1))) << c.old;
        }
    }
    // Two anchors, one lost; the navigation's text after the body is never taken for a passage.
    const QString two = page("萧炎" + a1 + "看着药老。" + a2 + "又是一日。");
    // Anchor 001 still finds 看着药老 after it. For 002 the text after it is gone and the full stop
    // before it has become a comma, so neither side matches and it is lost.
    QStringList lost;
    EXPECT_EQ(
        core::BookmarkAnchors::placeInto(page("萧炎看着药老，别无他话。"), core::BookmarkAnchors::placesIn(two), &lost),
        page("萧炎" + a1 + "看着药老，别无他话。"));
    EXPECT_EQ(lost, QStringList{"002"});
    EXPECT_TRUE(core::BookmarkAnchors::placesIn(page("萧炎看着药老")).isEmpty());
}

// An anchor right before markup of any form goes back, in the rewritten page, where a browser shows it: a tag of its
// own before the same passage, never inside a quoted value or a comment, whatever form the page is stored in. Marker
// text in a textarea is no marker.
TEST(BookmarkAnchor, GoesBackBeforeItsPassageInEveryMarkupFormAndEncoding)
{
    const QString a1 = core::BookmarkAnchors::markup("001");
    auto page = [](const QString& body) {
        return "<html><head><title>萧炎</title></head><body><textarea><!--BookContent Start-->框</textarea>"
               "<!--BookContent Start-->" + body + "<!--BookContent End--><a href=Next.htm>萧炎看着药老</a></body></html>";
    };
    // Lists the name values of real a tags. An anchor that ended up inside a quoted value or a
    // comment would not count as a tag and would be missing from the list.
    const auto anchorsIn = [](const QString& html) {
        return testsupport::markupforms::valuesOf(html, QLatin1StringView("a"), QLatin1StringView("name"));
    };
    for (const auto& form : testsupport::markupforms::forms()) {
        // The same markup stands twice, with the anchor before the second one, so the markup alone
        // can't tell the place; the sentence before it has to.
        const QString before = page("前言。" + form.markup + "萧炎看着药老。" + a1 + form.markup + "心中一动。");
        const QString after = page("新的前言！" + form.markup + "萧炎看着药老。" + form.markup + "心中一动。");
        for (const core::PageForm stored : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
            SCOPED_TRACE(form.name + QStringLiteral(" %1").arg(int(stored)).toStdString());
            // Encoding and decoding in memory gives the text as it would be read back from a page
            // stored in this form.
            const QString oldPage = core::DecodePage(core::EncodePage(before, stored));
            const QString newPage = core::DecodePage(core::EncodePage(after, stored));
            const auto places = core::BookmarkAnchors::placesIn(oldPage);
            ASSERT_EQ(places.size(), 1);
            EXPECT_TRUE(places[0].before.endsWith("萧炎看着药老。"));
            // The remembered text may be shorter than the form's own text, so the comparison
            // covers no more characters than places[0].after holds.
            EXPECT_TRUE(places[0].after.startsWith(QString(form.text).left(places[0].after.size())));
            QStringList lost;
            const QString placed = core::BookmarkAnchors::placeInto(newPage, places, &lost);
            EXPECT_TRUE(lost.isEmpty());
            // The markup under test may bring a tags of its own, so they are counted on both sides
            // and 001 is expected as the one addition.
            EXPECT_EQ(anchorsIn(placed), anchorsIn(newPage) + QStringList{"001"});
            // Placing an anchor must not alter the text a reader sees.
            EXPECT_EQ(core::MarkupText(placed), core::MarkupText(newPage));
            // Reading the places again from the result must give the same surroundings, so an
            // anchor can be carried through one rewrite after another.
            const auto again = core::BookmarkAnchors::placesIn(placed);
            ASSERT_EQ(again.size(), 1);
            EXPECT_TRUE(again[0].before.endsWith("萧炎看着药老。"));
            EXPECT_EQ(again[0].after, places[0].after);
        }
    }
}

TEST_F(Bookmarks, ManagerAppliesRemovalsOrderAndClear)
{
    ASSERT_TRUE(add(shown("萧炎")));
    ASSERT_TRUE(add(shown("药老")));
    ASSERT_TRUE(add(shown("", other, "000012", "第二章")));

    BookmarkManager m(*ctx);
    m.load();
    ASSERT_EQ(m.rows().size(), 3);
    // Nothing is selected after load, so this gives a message and removes no row.
    m.RemoveSelectedBookmark();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("请点选具体项进行移除"));
    // Rows count from 1. Removing the last of three moves the selection to the new last row, 2.
    m.select(3);
    m.RemoveSelectedBookmark();
    EXPECT_EQ(m.selected(), 2);
    m.select(2);
    m.RemoveSelectedBookmark(); // anchor 002
    m.select(1);
    // The remaining row is already at the top, so the move does nothing and the selection stays.
    m.moveUp();
    EXPECT_EQ(m.selected(), 1);
    // Up to here the changes exist in the manager's rows; apply carries them into the pages and
    // the stored list.
    ASSERT_TRUE(m.apply());
    // Anchor 001 keeps its number, and the text behind the removed 002 stays in the page.
    EXPECT_TRUE(page(id).contains("<a name=001>"));
    EXPECT_FALSE(page(id).contains("<a name=002>"));
    EXPECT_TRUE(page(id).contains("药老"));
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    EXPECT_EQ(ctx->arrays.Bookmarks.size(), 1);

    // Clear then cancel (no apply) changes nothing; clear then OK removes every anchor and the file.
    m.load();
    m.clear();
    EXPECT_TRUE(core::FileExists(dir.file("bookmark.xml")));
    ASSERT_TRUE(m.apply());
    EXPECT_EQ(page(id), kPage);
    EXPECT_FALSE(core::FileExists(dir.file("bookmark.xml")));
}

TEST_F(Bookmarks, ManagerMovesAndSorts)
{
    ASSERT_TRUE(add(shown("萧炎")));
    ASSERT_TRUE(add(shown("药老")));
    ASSERT_TRUE(add(shown("", other, "000012", "第二章")));
    BookmarkManager m(*ctx);
    m.load();
    m.select(3);
    m.moveDown(); // last row: nothing
    // From row 3 two moves lead to row 1, and the selection travels with the row. The order is now
    // whole-page bookmark, 001, 002.
    m.moveUp();
    m.moveUp();
    EXPECT_EQ(m.selected(), 1);
    EXPECT_EQ(m.rows()[0].name, QStringLiteral("《斗破苍穹》第二章"));
    // Column 4 sorts by strPos. The first call sorts upwards, so the empty one leads; calling it
    // again for the same column reverses the order and puts 002 first.
    m.sortBy(4);
    EXPECT_EQ(m.rows()[0].strPos, QString());
    m.sortBy(4);
    EXPECT_EQ(m.rows()[0].strPos, QStringLiteral("002"));
    // The sorted order is what gets stored, not just what is shown.
    ASSERT_TRUE(m.apply());
    ASSERT_TRUE(core::LoadBookmarks(ctx->arrays, ctx->ProgramFolder));
    EXPECT_EQ(ctx->arrays.Bookmarks[0].strPos, QStringLiteral("002"));
}

// A text bookmark in a chapter of each stored form: the anchor goes into the body and the page stays in its form;
// taken out again, the page is what it was, byte for byte.
TEST_F(Bookmarks, AnchorsComeAndGoInEveryStoredForm)
{
    using namespace testsupport::pageforms;
    const Novel novel(*ctx);
    ASSERT_TRUE(novel.ok);
    // With the setting at "1", each finish would also take out the bookmarks of the novel's other
    // chapters and disturb pages already handled.
    ctx->settings.bIsOneBookMark = "0";
    for (const Chapter& c : novel.chapters) {
        BookmarkService service(*ctx);
        BookmarkService::Pending p;
        ASSERT_TRUE(service.begin(shown("天下之事", c.id, novel.id, c.title), p)) << c.what;
        // What the pane sends back: the body with the placeholder where the selection begins.
        QString content = bodyOf(core::ReadPageFile(c.path));
        // Checked first because replace does nothing without a match; the content would then go
        // back without a placeholder and count as a whole-page bookmark.
        ASSERT_TRUE(content.contains("天下之事")) << c.what;
        content.replace("天下之事", BookmarkService::placeholder() + "天下之事");
        ASSERT_TRUE(service.finish(p, content, true)) << c.what;
        // Numbers are given per page, so each chapter gets 001. The body is copied because replace
        // changes it in place.
        const QString marked = QString(c.body).replace("天下之事", BookmarkService::anchorMarkup("001") + "天下之事");
        EXPECT_TRUE(StoredAs(c.path, c.form, c.pageWith(marked))) << c.what;

        // Works on the file by path and number, without going through the bookmark list or the
        // manager.
        ASSERT_TRUE(service.removeAnchor(c.path, "001")) << c.what;
        EXPECT_TRUE(StoredAs(c.path, c.form, c.page())) << c.what;
    }
}
