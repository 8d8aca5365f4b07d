#include "core/html/activecontent.h"
#include "core/html/htmlcleanup.h"
#include "core/html/htmldocument.h"
#include "core/html/htmlelement.h"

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
        // Breaks and paragraph marks alone, and the near misses beside them, which the parser reads.
        {"一<br>二<BR/>三<Br />四<p>五</P>", "一<br>二<BR/>三<Br />四<p>五</P>"},
        {"一<br onclick=x>二<br/onload=x>三", "一<br>二<br/>三"},
        {"<p onclick=1>一</p><br>二<br", "<p>一</p><br>二"},
        {"一<br>二<!--c--><p>三", "一<br>二<p>三"},
        {"一<br>\n<script>x</script>二<br />", "一<br>\n二<br />"},
        {"一<br>二</p ><img src=x onerror=1>", "一<br>二</p ><img src=x>"},
        {"一<br>𠀀<pre>二</pre>", "一<br>𠀀<pre>二</pre>"},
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
        // In the head a noscript ends at a picture, which the parser puts in the body.
        {"<style>p{}</style><noscript><img src=x onerror=1></noscript>t", "<img src=x></noscript>t"},
        // What a browser reads as text stays text, so nothing hides a tag from the clean-up.
        {"<title><a title=\"</title><img src=x onerror=alert(1)>\"></title>",
         "<title><a title=\"</title><img src=x>\"></title>"},
        {"<<script>x</script>img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)>"},
        {"<!--><img src=x onerror=alert(1)>-->", "<img src=x>-->"},
        {"<img src=x onerror=alert(1)", ""},
        {"<a href='x' title=\"it's\">t</a>", "<a href='x' title=\"it's\">t</a>"},
        // A tag the text ends inside goes with what follows it: written into a page it would take in the page's own
        // markup after it.
        {"正文</div><img src=x onerror=alert(1)", "正文</div>"},
        {"正文<a href=\"x>y", "正文"},
        // Markup the parser mends is left as written where nothing in it is active.
        {"<p>段</div><b>粗<i>斜</b>体</i></p>", "<p>段</div><b>粗<i>斜</b>体</i></p>"},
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

namespace {
// What the parser reads in the text holds nothing that runs or loads.
void expectNothingActive(const QString& clean, const QString& input)
{
    for (const HtmlElement& e : HtmlDocument(clean).elementsByTagName(QStringLiteral("*"))) {
        const QString tag = e.tagName().toLower();
        for (const char* active : {"script", "iframe", "object", "embed", "frame", "base", "meta"})
            EXPECT_NE(tag, QLatin1String(active)) << qPrintable(input);
        for (const auto& attribute : e.attributes())
            EXPECT_FALSE(attribute.first.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                << qPrintable(input) << " -> " << qPrintable(clean);
    }
}
} // namespace

// Whatever the HTML parser reads as an event attribute goes, however a second reader would split the tag, and only
// that: a name without a value written twice is read once, and the name after it stands alone ("o o\fnerror" is "o"
// and "nerror", as a browser reads it), so nothing there is active and the tag stays as written.
TEST(ActiveContent, WhatTheParserReadsAsActiveGoesHoweverTheTagIsSpelt)
{
    const Case cases[] = {
        {"<m o o\fn>", "<m o o\fn>"},
        {"<p>x<img src=\"a.jpg\" o o\fnerror=alert(1)>y</p>", "<p>x<img src=\"a.jpg\" o o\fnerror=alert(1)>y</p>"},
        {"<!--BookContent Start-->正文<br><img src=a.jpg o o\fnload=1><!--BookContent End-->",
         "正文<br><img src=a.jpg o o\fnload=1>"},
        {"<p>x<img src=a.jpg o o onerror=alert(1)>y</p>", "<p>x<img src=a.jpg o o>y</p>"},
        // A removal that brings parts together is read again: "<" before a script and the text after it.
        {"<<script>x</script>img src=x o o\fnerror=1>", "&lt;img src=x o o\fnerror=1>"},
        {"<svg><script>alert(1)</script><a xlink:href=\"javascript:x\">y</a></svg>", "<svg><a>y</a></svg>"},
    };
    for (const Case& c : cases) {
        const QString clean = RemoveActiveContent(QString::fromUtf8(c.in));
        expectNothingActive(clean, QString::fromUtf8(c.in));
        EXPECT_EQ(clean, QString::fromUtf8(c.out)) << c.in;
    }
}

// Pages are written from what the parser read: a page untouched by the removal comes back byte for byte, whatever it
// holds (a U+FEFF inside or at its start, a lone surrogate, characters beyond the BMP); a cleaned one keeps every such
// character too.
TEST(ActiveContent, UntouchedTextComesBackAsItWas)
{
    const QChar feff(0xFEFF);
    const QString kept[] = {
        feff + QStringLiteral("<p>第一章</p>") + feff,
        QStringLiteral("<p>a") + QChar(0xD800) + QStringLiteral("b</p>"),
        QStringLiteral("<p>𝄞 &amp; &lt;x&gt; <<书>></p>"),
    };
    for (const QString& page : kept)
        EXPECT_EQ(RemoveActiveContent(page), page);
    EXPECT_EQ(RemoveActiveContent(feff + QStringLiteral("<b onclick=x>𝄞</b>") + feff),
              feff + QStringLiteral("<b>𝄞</b>") + feff);
}

// What is active goes and nothing else: every character of text the parser reads outside a removed element stays,
// also where a removal brings an "&" and letters together. A noscript, read as raw text by a browser that runs
// scripts and as markup by the parser, loses its tags: its content is then markup to both and cleaned as such. A
// stored page keeps no form that could send and nothing that takes the reader's focus.
TEST(ActiveContent, WhatIsActiveGoesAndTheTextAroundItStays)
{
    const Case cases[] = {
        {"前文甲<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>后文乙",
         "前文甲<p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>后文乙"},
        {"前文甲<noscript><p title=\"</noscript><img onerror=a>\"></noscript>后文乙",
         "前文甲<p title=\"</noscript><img onerror=a>\"></noscript>后文乙"},
        {"前文甲<noscript><img src=x onerror=fetch('http://h/x')></noscript>后文乙", "前文甲<img src=x>后文乙"},
        {"正文<noscript>请开启脚本</noscript>后文", "正文请开启脚本后文"},
        // Ended by its parent's end tag, which stays.
        {"<div><noscript>请开启脚本</div>正文<img src=x onerror=a></noscript>后",
         "<div>请开启脚本</div>正文<img src=x></noscript>后"},
        // A form's tags go, its content stays; autofocus goes wherever it stands.
        {"<form action=\"http://host/x\"><input name=q value=1><button autofocus>交</button></form>后文",
         "<input name=q value=1><button>交</button></form>后文"},
        {"<p>前<form method=post><form action=y>内</form></form>后</p>", "<p>前内</form></form>后</p>"},
        {"<input autofocus value=x><p AutoFocus=1>段</p>", "<input value=x><p>段</p>"},
        // An attribute written right after an event attribute stays an attribute of its own.
        {"x<img onc=\"a\"title=\"<p>y\" src=\"z\"onload=1 alt=q>w", "x<img title=\"<p>y\" src=\"z\" alt=q>w"},
        // Nor does an attribute named from an "=" after it become the value of the one before: its quote would run
        // on over the text after the tag.
        {"x<i a onc=1 =\"q b=1>后文\"<b>尾</b>", "x<i a / =\"q b=1>后文\"<b>尾</b>"},
        {"x<i a=1 onc onx=2 =\"q b=1>后文\"<b>尾</b>", "x<i a=1 / =\"q b=1>后文\"<b>尾</b>"},
        {"x<i a onc=\"1\"=\"q b=1>后文\"<b>尾</b>", "x<i a /=\"q b=1>后文\"<b>尾</b>"},
        // Comments go, the program's markers among them; an "&" before one never joins the text after it.
        {"一<!-- x -->二<!--BookContent End-->三", "一二三"},
        {"甲&am<!-- x -->p;乙&no<script>x</script>t;丙&#54620<!---->1", "甲&amp;amp;乙&amp;not;丙&#54620;1"},
    };
    for (const Case& c : cases) {
        const QString clean = RemoveActiveContent(QString::fromUtf8(c.in));
        expectNothingActive(clean, QString::fromUtf8(c.in));
        EXPECT_EQ(clean, QString::fromUtf8(c.out)) << c.in;
        for (const HtmlElement& e : HtmlDocument(clean).elementsByTagName(QStringLiteral("*"))) {
            EXPECT_NE(e.tagName().toLower(), QLatin1String("form")) << c.in;
            for (const auto& attribute : e.attributes())
                EXPECT_NE(attribute.first.toLower(), QLatin1String("autofocus")) << c.in;
        }
    }
}
