// The titles of stored pages, read and rewritten as the parser reads the page: a title or a heading in a comment, a
// script or a quoted value is none, and what stands around the title elements keeps every character.
#include "core/html/pagetitle.h"
#include "support/markupforms.h"

#include <gtest/gtest.h>

using namespace core;

TEST(PageTitle, TitlesAreTheElementsTheParserReads)
{
    struct Case
    {
        const char* name;
        QString page;
        QString title;     // what PageTitleText reads
        QString retitled;  // the page after RetitlePage(page, "新&amp;题")
    };
    const Case cases[] = {
        {"our own page",
         R"(<html><head><title>第1章 甲&amp;乙</title></head><body><h1 class="pv-title">第1章 甲&amp;乙</h1>正文</body></html>)",
         "第1章 甲&乙",
         R"(<html><head><title>新&amp;题</title></head><body><h1 class="pv-title">新&amp;题</h1>正文</body></html>)"},
        {"a title and a heading in a comment",
         R"(<!-- <title>旧</title><h1 class=pv-title>旧</h1> --><TITLE>真</TITLE><div class='x pv-frame-head'>真</div>)",
         "真",
         R"(<!-- <title>旧</title><h1 class=pv-title>旧</h1> --><TITLE>新&amp;题</TITLE><div class='x pv-frame-head'>新&amp;题</div>)"},
        {"a heading in a script and a class in another value",
         R"(<title>题</title><script>s='<h1 class="pv-title">x</h1>'</script><p data-c=" class=pv-title">留</p>)",
         "题",
         R"(<title>新&amp;题</title><script>s='<h1 class="pv-title">x</h1>'</script><p data-c=" class=pv-title">留</p>)"},
        {"a title holding what looks like a tag, a heading holding its own kind",
         R"(<title>甲<b>乙</b></title><div class=pv-title>甲<div>乙</div>丙</div>尾)",
         "甲<b>乙</b>",
         R"(<title>新&amp;题</title><div class=pv-title>新&amp;题</div>尾)"},
        {"after a list box the scan cannot follow, the parser's tree",
         R"(<select><b>x</b></select><title>题</title><!-- <h2 class=pv-title>旧</h2> --><h2 class=pv-title>旧</h2>)",
         "题",
         R"(<select><b>x</b></select><title>新&amp;题</title><!-- <h2 class=pv-title>旧</h2> --><h2 class=pv-title>新&amp;题</h2>)"},
        {"a drawing's title is not the page's",
         R"(<body><svg><title>图</title></svg><font class="article_title">旧</font></body>)",
         "",
         R"(<body><svg><title>图</title></svg><font class="article_title">新&amp;题</font></body>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageTitleText(c.page), c.title);
        EXPECT_EQ(RetitlePage(c.page, QStringLiteral("新&amp;题")), c.retitled);
    }
    // Every form markup stands in, in the body of a page of our own: the title is read and rewritten, the body stays.
    for (const testsupport::markupforms::Form& f : testsupport::markupforms::forms()) {
        SCOPED_TRACE(f.name);
        const QString page = QStringLiteral("<html><head><title>第2章</title></head><body><h1 class=\"pv-title\">第2章"
                                            "</h1><!--BookContent Start-->%1<!--BookContent End--></body></html>")
                                 .arg(f.markup);
        EXPECT_EQ(PageTitleText(page), QStringLiteral("第2章"));
        QString retitled = QString(page).replace(QStringLiteral("第2章"), "新");
        // A title element in the body is one too: its content as the parser ends it, not at the first "<".
        retitled.replace(QStringLiteral("<title><a href=\"no3.html\">题</a><!--</title>"), "<title>新</title>");
        EXPECT_EQ(RetitlePage(page, QStringLiteral("新")), retitled);
    }
}
