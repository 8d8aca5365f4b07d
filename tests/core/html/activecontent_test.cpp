#include "core/activecontent.h"
#include "core/htmlcleanup.h"
#include "core/platform/htmldocument.h"
#include "core/platform/htmlelement.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

struct Case
{
    const char* in;
    const char* out;
};

} // namespace

TEST(ActiveContent, ScriptsEventsAndScriptAddressesGoTheRestStays)
{
    const Case cases[] = {
        // Ordinary chapter markup is left exactly as written.
        {"第一章<br><br>　　正文<p>段</p><img src=\"a.jpg\" alt='图'>&lt;b&gt; <<书名>>",
         "第一章<br><br>　　正文<p>段</p><img src=\"a.jpg\" alt='图'>&lt;b&gt; <<书名>>"},
        {"a < b > c", "a < b > c"},
        // Event attributes, in every spelling a browser accepts.
        {"<img src=x onerror=alert(1)>", "<img src=x>"},
        {"<img src=\"x\" ONERROR=\"fetch('file:///etc/passwd')\" alt=y>", "<img src=\"x\" alt=y>"},
        {"<img/src=x/onerror=alert(1)>", "<img/src=x/onerror=alert(1)>"}, // one value: "x/onerror=alert(1)"
        {"<img src=\"x\"onerror=alert(1)>", "<img src=\"x\">"},
        {"<svg><animate onbegin=alert(1) attributeName=x></svg>", "<svg><animate attributeName=x></svg>"},
        {"<body onload=alert(1)>x", "<body>x"},
        // Script addresses, also hidden behind references and blanks.
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" jav&#x61;script&colon;alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"java\tscript:x\">y</a><a href=\"http://a.com/\">z</a>", "<a>y</a><a href=\"http://a.com/\">z</a>"},
        {"<iframe src=\"vbscript:x\"></iframe>t", "t"},
        // Script blocks and the elements that run, load or redirect, whatever their case or content.
        {"a<script>alert('</b>')</script>b", "ab"},
        {"a<SCRIPT src=x.js></SCRIPT >b", "ab"},
        {"a<script>never closed", "a"},
        {"<meta http-equiv=refresh content=\"0;url=file:///etc/passwd\">x", "x"},
        {"<object data=x.swf><param name=a></object><embed src=y><base href=http://evil/>t", "t"},
        {"<style>p{}</style><noscript><img src=x onerror=1></noscript>t", "t"},
        // What a browser reads as text stays text, so nothing hides a tag from the clean-up.
        {"<title><a title=\"</title><img src=x onerror=alert(1)>\"></title>", "<title>&lt;a title=\"</title><img src=x>\"></title>"},
        {"<<script>x</script>img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)>"},
        {"<!--><img src=x onerror=alert(1)>-->", "<img src=x>-->"},
        {"<img src=x onerror=alert(1)", ""},
        {"<a href='x' title=\"it's\">t</a>", "<a href='x' title=\"it's\">t</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveActiveContent(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ActiveContent, APageCarryingTheProgramsOwnMarkerIsCleanedToo)
{
    const QString page = QStringLiteral("<html><!--Pelvora样式--><body><!--BookContent Start-->正文。<script>"
                                        "location='file:///etc/passwd'</script><img src=a.jpg onerror=alert(1)>"
                                        "<!--BookContent End--></body></html>");
    const QString body = GetOwnStyledContent(page);
    EXPECT_TRUE(body.contains(QStringLiteral("正文。")));
    EXPECT_FALSE(body.contains(QStringLiteral("script"), Qt::CaseInsensitive));
    EXPECT_FALSE(body.contains(QStringLiteral("onerror"), Qt::CaseInsensitive));
    EXPECT_TRUE(body.contains(QStringLiteral("<img src=a.jpg>")));
}

TEST(ActiveContent, ANulOrAVerticalTabInsideATagHidesNothing)
{
    // "|" stands for a NUL.
    const Case cases[] = {
        {"<img src=\"x\"|onerror=alert(1)>", "<img src=\"x\">"},
        {"<img src=x on|load=alert(1)>", "<img src=x>"},
        {"a<scr|ipt>alert(1)</script>b", "ab"},
        {"a|b", "ab"},
        {"a<script\vsrc=x.js></script>b", "ab"},
        {"<img\vsrc=x\vonerror=alert(1)>", "<img src=x>"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in).replace(u'|', QChar(0));
        const QString clean = RemoveActiveContent(in);
        EXPECT_EQ(clean, QString::fromUtf8(c.out)) << c.in;
        // Read back by the HTML parser, the result holds no event attribute either.
        for (const HtmlElement& e : HtmlDocument(clean).elementsByTagName(QStringLiteral("*"))) {
            for (const auto& attribute : e.attributes())
                EXPECT_FALSE(attribute.first.startsWith(QLatin1String("on"), Qt::CaseInsensitive)) << c.in;
        }
    }
}
