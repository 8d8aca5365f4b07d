// The pure chapter step: one answer and the rules in, the prepared chapter or the reason it failed out. No server,
// no database, no files.
#include "core/text/charset.h"
#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"
#include "download/chapterpage.h"
#include "support/markupforms.h"

#include <gtest/gtest.h>

using download::ChapterPage;
using download::ChapterRules;
using download::ChapterWork;
using download::TextSource;
using update::FetchResult;

namespace {

ChapterRules rules()
{
    ChapterRules r;
    r.NovelID = QStringLiteral("000001");
    r.ContentStart = QStringLiteral("<div id=content>");
    r.ContentEnd = QStringLiteral("</div>");
    return r;
}

FetchResult answerOf(const QByteArray& bytes, const QString& contentType)
{
    FetchResult a;
    a.bytes = bytes;
    a.contentType = contentType;
    const qsizetype at = contentType.lastIndexOf(QStringLiteral("charset="), -1, Qt::CaseInsensitive);
    a.charset = at < 0 ? QString() : contentType.mid(at + 8);
    return a;
}

TEST(ChapterPageTest, AnAnswerBecomesAPreparedChapterOrAReason)
{
    const QString text = QStringLiteral("第一章的正文，秦羽站在山顶。");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString headerCharset;
        ChapterRules rules;
        QString expected; // the prepared text holds this; empty: the step fails with `failure`
        QString failure;
    };
    ChapterRules keepPage = rules();
    keepPage.cleanText = false;
    ChapterRules withLinks = rules();
    withLinks.collectSubLinks = true;
    const QByteArray utf8Page =
        ("<html><head><meta charset=utf-8></head><body><div id=content>" + text + "</div></body></html>").toUtf8();
    const Case cases[] = {
        {"its header's charset", core::charset::toGbk("<div id=content>" + text + "</div>"), "gbk", rules(), text, {}},
        {"its page's charset when the header names none", utf8Page, QString(), rules(), text, {}},
        {"no content: fails", QByteArray("<html><body><div id=content></div></body></html>"), QString(), rules(),
         QString(), ChapterPage::emptyText()},
        {"active content removed from a kept page",
         "<div id=content>" + text.toUtf8() + "<script>alert(1)</script><img src=a.jpg onerror=x()></div>",
         "utf-8",
         keepPage,
         text,
         {}},
        {"pictures that stay on the web get absolute addresses",
         QByteArray("<div id=content><img src=\"p/1.jpg\"><img src=\"/2.jpg\"></div>"),
         "utf-8",
         keepPage,
         QStringLiteral("http://site.test/book/p/1.jpg"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterWork work = ChapterPage::begin(c.bytes, c.headerCharset, QStringLiteral("http://site.test/book/1.htm"),
                                              QStringLiteral("第一章"), c.rules);
        EXPECT_TRUE(ChapterPage::nextSource(work, c.rules).isEmpty());
        const download::PreparedChapter p = ChapterPage::prepare(work, c.rules);
        EXPECT_EQ(p.failure, c.failure);
        if (!c.expected.isEmpty()) {
            EXPECT_TRUE(p.text.contains(c.expected)) << p.text.toStdString();
        }
        EXPECT_FALSE(p.text.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        EXPECT_FALSE(p.text.contains(QStringLiteral("onerror"), Qt::CaseInsensitive));
        EXPECT_EQ(p.title, QStringLiteral("第一章"));
    }
    // The further links of a chapter are listed for the sub-page search; a link to a place in the page is not.
    ChapterWork work =
        ChapterPage::begin("<a href=\"1_2.htm\">下一页</a><a href=\"#top\">顶部</a><div id=content>x</div>", "utf-8",
                           QStringLiteral("http://site.test/book/1.htm"), "第一章", withLinks);
    const QString links = ChapterPage::prepare(work, withLinks).subLinkList;
    EXPECT_TRUE(links.contains(QStringLiteral("1_2.htm")));
    EXPECT_FALSE(links.contains(QStringLiteral("#top")));
}

// A page whose text lives in a script asks for that script (the one the parser reads, not one in a comment, its src
// wherever it stands in the tag); its answer (or its failure) decides the text, read in the script's own charset or,
// when it names none, in its page's.
TEST(ChapterPageTest, TextFromAScriptComesFromItsOwnAnswer)
{
    const ChapterRules r = rules();
    const QByteArray page = core::charset::toGbk(
        "<html><body><!-- <script src=\"/js/old.txt\"></script> --><div id=content><SCRIPT type=text/javascript "
        "src='/js/t1.txt' charset=gbk></SCRIPT></div></body></html>");
    const QString text = QStringLiteral("脚本里的正文。");
    struct Case
    {
        const char* name;
        FetchResult answer;
        QString expected;
        QString failure;
    };
    FetchResult timedOut;
    timedOut.timedOut = true;
    const Case cases[] = {
        {"plain text in the page's charset",
         answerOf(core::charset::toGbk("document.write('" + text + "');"), "text/plain"),
         text,
         {}},
        {"its own charset",
         answerOf(("document.write('" + text + "');").toUtf8(), "text/plain; charset=utf-8"),
         text,
         {}},
        {"timed out", timedOut, QString(), ChapterPage::sourceFailedText()},
        {"empty", answerOf(QByteArray(), "text/plain"), QString(), ChapterPage::sourceFailedText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterWork work = ChapterPage::begin(page, QStringLiteral("gbk"), QStringLiteral("http://site.test/b/1.htm"),
                                              QStringLiteral("第一章"), r);
        const TextSource source = ChapterPage::nextSource(work, r);
        ASSERT_EQ(source.address, QStringLiteral("http://site.test/js/t1.txt"));
        ChapterPage::takeSource(work, source, c.answer, r);
        EXPECT_TRUE(ChapterPage::nextSource(work, r).isEmpty());
        const download::PreparedChapter p = ChapterPage::prepare(work, r);
        EXPECT_EQ(p.failure, c.failure);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(p.text.isEmpty()) << p.text.toStdString();
        } else {
            EXPECT_TRUE(p.text.contains(c.expected)) << p.text.toStdString();
        }
        EXPECT_EQ(work.sourceFailed, !c.failure.isEmpty());
    }
}

} // namespace

// The pictures of a chapter are the img tags and backgrounds a browser reads, in every form sites write markup in:
// each gets its absolute address, what only looks like one (in a quoted value, a textarea, a chapter's own words)
// stays as written, and a ">" in a quoted value does not cut a tag. GB, UTF-8 and UTF-16 pages alike.
TEST(ChapterPageTest, PicturesInEveryMarkupFormAreTheOnesABrowserShows)
{
    struct Row
    {
        QString name;
        QString markup;
        QStringList pictures;    // the absolute addresses of its img tags
        QStringList backgrounds; // and of its backgrounds
        QString kept;         // a piece of text the prepared chapter still holds as written
    };
    QList<Row> rows = {
        {"a quoted value holding >", R"(<img alt="甲>乙" src="p/1.jpg">)", {"http://site.test/book/p/1.jpg"},
         {},
         R"(alt="甲>乙")"},
        {"upper case, single quotes", "<IMG SRC='p/2.jpg'>", {"http://site.test/book/p/2.jpg"}, {}, {}},
        {"unquoted src", "<img src=p/3.jpg alt=x>", {"http://site.test/book/p/3.jpg"}, {}, {}},
        {"a tag in a quoted value", R"(<a title='<img src="no1.jpg">' href=x.htm>链</a>)", {}, {},
         R"('<img src="no1.jpg">')"},
        {"words that look like a background", R"(他写下 background="no2.jpg" 几字)", {}, {},
         R"(background="no2.jpg")"},
        {"backgrounds in every quoting",
         R"(<table background='b/1.jpg'><tr><td BACKGROUND=b/2.jpg>字</td></tr></table>)",
         {},
         {"http://site.test/book/b/1.jpg", "http://site.test/book/b/2.jpg"},
         {}},
        {"a src that is not a picture's", R"(<span data-xsrc="no3.jpg">字</span>)", {}, {}, R"(data-xsrc="no3.jpg")"},
    };
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms())
        rows.append({QString::fromUtf8(f.name), f.markup, {}, {}, {}});
    ChapterRules keepPage = rules();
    keepPage.cleanText = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString body = QStringLiteral("<div id=content>第一段<img src=\"p/a.jpg\">") + row.markup +
                             QStringLiteral("<img src=\"p/z.jpg\">末段</div>");
        const QList<std::pair<QByteArray, QString>> pages = {
            {core::charset::toGbk(body), QStringLiteral("gbk")},
            {body.toUtf8(), QStringLiteral("utf-8")},
            {core::charset::toUtf16LeWithBom(body), QString()},
        };
        for (const auto& [bytes, charset] : pages) {
            SCOPED_TRACE(charset.toStdString());
            ChapterWork work = ChapterPage::begin(bytes, charset, QStringLiteral("http://site.test/book/1.htm"),
                                                  QStringLiteral("第一章"), keepPage);
            const download::PreparedChapter p = ChapterPage::prepare(work, keepPage);
            ASSERT_TRUE(p.ok()) << p.failure.toStdString();
            const core::HtmlDocument shown(p.text);
            QStringList pictures, backgrounds;
            for (const core::HtmlElement& img : shown.elementsByTagName(QStringLiteral("img")))
                pictures << img.attribute(QStringLiteral("src"));
            for (const core::HtmlElement& e : shown.elementsByTagName(QStringLiteral("*")))
                if (e.hasAttribute(QStringLiteral("background")))
                    backgrounds << e.attribute(QStringLiteral("background"));
            EXPECT_EQ(pictures, QStringList{QStringLiteral("http://site.test/book/p/a.jpg")} + row.pictures +
                                    QStringList{QStringLiteral("http://site.test/book/p/z.jpg")})
                << p.text.toStdString();
            EXPECT_EQ(backgrounds, row.backgrounds) << p.text.toStdString();
            if (!row.kept.isEmpty()) {
                EXPECT_TRUE(p.text.contains(row.kept)) << p.text.toStdString();
            }
        }
    }
}
