#include "core/html/htmldocument.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QStringList>

using core::HtmlDocument;
using core::HtmlElement;

namespace {

QStringList hrefs(const HtmlDocument& doc)
{
    QStringList out;
    for (const HtmlElement& a : doc.links())
        out << a.href();
    return out;
}

QStringList texts(const HtmlDocument& doc)
{
    QStringList out;
    for (const HtmlElement& a : doc.links())
        out << a.innerText();
    return out;
}

QString repeated(const QString& unit, int times)
{
    QString s;
    s.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

} // namespace

TEST(HtmlDocument, LinksComeInDocumentOrderWithRawHrefAndText)
{
    struct Case
    {
        const char* html;
        QStringList hrefs;
        QStringList texts;
    };
    const Case cases[] = {
        {"<a href=11.htm>第十一章</a><a href='10.htm'>第十章</a>", {"11.htm", "10.htm"}, {"第十一章", "第十章"}},
        // relative addresses stay as written; entities in attributes are decoded; spaces and line breaks go
        {"<a href=\" list.htm?a=1&amp;b=2\n\">x</a>", {"list.htm?a=1&b=2"}, {"x"}},
        // anchors without href are not links; areas are
        {"<a name=top>t</a><map><area href=m.htm></map><a href=\"\">e</a>", {"m.htm", ""}, {"", "e"}},
        // a link inside a link closes the first, as in a browser
        {"<a href=1.htm>one<a href=2.htm>two</a>", {"1.htm", "2.htm"}, {"one", "two"}},
        // link text as rendered: white space collapsed, tags gone, entities decoded, <br> a line break
        {"<a href=x>  第一章\n  <b>开始</b>&lt;上&gt;<br>下 </a>", {"x"}, {"第一章 开始<上>\r\n下"}},
        {"<div><a HREF=\"#\" onclick=\"window.open('12.htm')\">go</a></div>", {"#"}, {"go"}},
        // neither template content, noscript content nor drawings hold page links
        {"<template><a href=t.htm>t</a></template><svg><a href=s.htm>s</a></svg><noscript><a href=n>n</a></noscript>",
         {},
         {}},
        {"no links at all", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const HtmlDocument doc(QString::fromUtf8(c.html));
        EXPECT_EQ(hrefs(doc), c.hrefs) << c.html;
        EXPECT_EQ(texts(doc), c.texts) << c.html;
    }
}

TEST(HtmlDocument, OuterHtmlKeepsHandlersForScriptLinks)
{
    const HtmlDocument doc(QStringLiteral("<a href=# ONCLICK=\"window.open('12.htm')\">x &amp; y</a>"
                                          "<a href='#' onclick='show(12);'>z</a>"));
    const QList<HtmlElement> links = doc.links();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].outerHtml(), QStringLiteral("<a href=\"#\" onclick=\"window.open('12.htm')\">x &amp; y</a>"));
    EXPECT_EQ(links[1].outerHtml(), QStringLiteral("<a href=\"#\" onclick=\"show(12);\">z</a>"));
    EXPECT_EQ(links[0].innerHtml(), QStringLiteral("x &amp; y"));
}

TEST(HtmlDocument, BodyInnerTextRendersAsABrowser)
{
    struct Case
    {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"<p>甲</p><p>乙</p>", "甲\r\n\r\n乙"},
        {"甲<br>乙<br/>丙", "甲\r\n乙\r\n丙"},
        {"<div>甲</div><div>乙</div>", "甲\r\n乙"},
        {"  a \n\t b  <b> c </b> d ", "a b c d"},
        {"<div>a </div> <div> b</div>", "a\r\nb"},
        {"a<script>alert(1)</script><style>p{}</style>b", "ab"},
        {"<head><title>标题</title></head><body>正文</body>", "正文"},
        {"a&nbsp;&nbsp;b &lt;c&gt; &amp;", "a\u00a0\u00a0b <c> &"},
        {"<pre>  a\n   b</pre>c", "  a\r\n   b\r\nc"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>", "1\t2\r\n3\t4"},
        {"可见<span style=\"DISPLAY: none\">隐藏</span><div hidden>也隐藏</div>文字", "可见文字"},
        {"<ul><li>一<li>二</ul>", "一\r\n二"},
        {"<br><br>a", "\r\n\r\na"},
        {"<p>a</p><br>", "a\r\n\r\n\r\n"},
        {"<frameset><frame src=a.htm></frameset>", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlDocument(QString::fromUtf8(c.html)).bodyInnerText(), QString::fromUtf8(c.text)) << c.html;
}

TEST(HtmlDocument, WritesAppendAndClearEmpties)
{
    HtmlDocument doc;
    doc.write(QStringLiteral("<a href=1.htm>一"));
    EXPECT_EQ(doc.links().size(), 1);
    doc.write(QStringLiteral("</a><a href=2.htm>二</a>"));
    EXPECT_EQ(hrefs(doc), QStringList({"1.htm", "2.htm"}));
    doc.clear();
    EXPECT_TRUE(doc.links().isEmpty());
    EXPECT_EQ(doc.bodyInnerText(), QString());
}

TEST(HtmlDocument, ElementsAndAttributes)
{
    const HtmlDocument doc(QStringLiteral("<DIV ID=list Class=\"a b\"><IMG SRC=a.jpg><img src='b.gif'></div>"
                                          "<my-tag data-x=1>自定义</my-tag>"));
    const QList<HtmlElement> imgs = doc.elementsByTagName(QStringLiteral("IMG"));
    ASSERT_EQ(imgs.size(), 2);
    EXPECT_EQ(imgs[0].attribute(QStringLiteral("Src")), QStringLiteral("a.jpg"));
    EXPECT_EQ(imgs[1].parent().attribute(QStringLiteral("id")), QStringLiteral("list"));
    EXPECT_FALSE(imgs[0].hasAttribute(QStringLiteral("alt")));
    EXPECT_EQ(imgs[0].outerHtml(), QStringLiteral("<img src=\"a.jpg\">"));
    const QList<HtmlElement> custom = doc.elementsByTagName(QStringLiteral("MY-TAG"));
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom[0].tagName(), QStringLiteral("my-tag"));
    EXPECT_EQ(custom[0].innerText(), QStringLiteral("自定义"));
    const QList<QPair<QString, QString>> attrs = imgs[0].parent().attributes();
    ASSERT_EQ(attrs.size(), 2);
    EXPECT_EQ(attrs[1], qMakePair(QStringLiteral("class"), QStringLiteral("a b")));
    EXPECT_EQ(doc.elementsByTagName(QStringLiteral("*")).first().tagName(), QStringLiteral("html"));
    EXPECT_EQ(doc.documentElement().children().size(), 2); // head, body
}

TEST(HtmlDocument, ElementsOutliveTheirDocument)
{
    HtmlElement link;
    {
        HtmlDocument doc(QStringLiteral("<a href=keep.htm>留下</a>"));
        link = doc.links().value(0);
        doc.write(QStringLiteral("<a href=other.htm>x</a>"));
        EXPECT_EQ(doc.links().size(), 2);
    }
    EXPECT_EQ(link.href(), QStringLiteral("keep.htm"));
    EXPECT_EQ(link.innerText(), QStringLiteral("留下"));
    EXPECT_TRUE(HtmlElement().innerText().isEmpty());
    EXPECT_TRUE(HtmlElement().isNull());
}

// Pages that would keep a naive tree builder busy for minutes or exhaust its stack still give the sane answer.
// Sizes well past the tree guard's depth and attribute limits show its faults; the megabyte-sized forms of these
// pages are timed in bench/html_routines.cpp.
TEST(HtmlDocument, HostilePagesGiveASaneTree)
{
    const int n = 40'000;
    const QString tail = QStringLiteral("<a href=end.htm>末</a>");
    for (const QString& unit : {QStringLiteral("<div>"), QStringLiteral("<b>"), QStringLiteral("<ul>"),
                                QStringLiteral("<b><i>x</b>"), QStringLiteral("<table>"), QStringLiteral("<font>"),
                                QStringLiteral("<form><div></form>"), QStringLiteral("<p><b>x")}) {
        const HtmlDocument doc(repeated(unit, n / int(unit.size()) * 5) + tail);
        const QList<HtmlElement> links = doc.links();
        ASSERT_FALSE(links.isEmpty()) << unit.toStdString();
        EXPECT_EQ(links.last().href(), QStringLiteral("end.htm")) << unit.toStdString();
        EXPECT_EQ(links.last().innerText(), QStringLiteral("末")) << unit.toStdString();
        EXPECT_TRUE(doc.bodyInnerText().endsWith(QStringLiteral("末"))) << unit.toStdString();
    }

    const HtmlDocument lessThans(QString(5 * n, u'<'));
    EXPECT_EQ(lessThans.bodyInnerText(), QString(5 * n, u'<'));
    EXPECT_TRUE(lessThans.links().isEmpty());

    // Nesting beyond a browser's depth keeps every text, and block elements still start new lines.
    const HtmlDocument deep(repeated(QStringLiteral("<div>行"), 3000));
    const QString text = deep.bodyInnerText();
    EXPECT_EQ(text.count(QStringLiteral("行")), 3000);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2999);

    // Old sites leave a font open in every paragraph; the guard must not take such a page for tag soup.
    const HtmlDocument fonts(repeated(QStringLiteral("<p><font color=red>段"), 3000));
    const QString fontText = fonts.bodyInnerText();
    EXPECT_EQ(fontText.count(QStringLiteral("段")), 3000);
    EXPECT_EQ(fontText.count(QStringLiteral("段\r\n\r\n段")), 2999);

    // A tag with thousands of attributes keeps the first thousand; an unfinished one at the end of the page goes.
    QString wide = QStringLiteral("<div id=x");
    for (int i = 0; i < 5'000; ++i)
        wide += QStringLiteral(" a%1=1").arg(i);
    const HtmlDocument wideTag(wide + QStringLiteral(">文字</div><a href=e.htm>末</a>"));
    EXPECT_EQ(wideTag.elementsByTagName(QStringLiteral("div")).value(0).attributes().size(), 1000);
    EXPECT_EQ(wideTag.bodyInnerText(), QStringLiteral("文字\r\n末"));
    const HtmlDocument unfinished(QStringLiteral("前<a href=1.htm>一</a>") +
                                  repeated(QStringLiteral("<p a b c d"), n / 2));
    EXPECT_EQ(hrefs(unfinished), QStringList({"1.htm"}));
    EXPECT_EQ(unfinished.bodyInnerText(), QStringLiteral("前一"));

    // Unclosed script, comment and attribute quotes swallow the rest of the page, as in a browser.
    for (const char* html : {"a<script>b", "a<!--b", "a<img src=\"b>c", "a<"}) {
        const HtmlDocument doc(QString::fromUtf8(html));
        EXPECT_TRUE(doc.bodyInnerText().startsWith(u'a')) << html;
    }
}
