#include "core/html/htmldocument.h"
#include "core/html/simplepage.h"
#include "qstringprinter.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// A caller's elements left out with what they hold: links, "newfont2" spans, scripts and option lists.
template <typename Name> bool leftOut(const Name& tag, bool hasAttributes, QStringView className)
{
    return (tag == QLatin1StringView("a") && hasAttributes) || tag == QLatin1StringView("script") ||
           tag == QLatin1StringView("option") || (tag == QLatin1StringView("span") && className == u"newfont2");
}

// The parser's text, and whether the simple reader took the page; where it took it, both must agree. The same with
// the elements above left out.
struct Read
{
    bool taken = false;
    QString parsed;
    QString simple;
    bool takenLeavingOut = false;
    QString parsedLeavingOut;
    QString simpleLeavingOut;
};

Read readBoth(const QString& html)
{
    Read r;
    const HtmlDocument document(html);
    r.parsed = document.bodyInnerText();
    r.taken = SimplePageBodyText(html, r.simple);
    r.parsedLeavingOut = document.body().innerText([](const HtmlElement& e) {
        return leftOut(e.tagName().toLower(), !e.attributes().isEmpty(), e.attribute("class"));
    });
    r.takenLeavingOut = SimplePageBodyText(html, r.simpleLeavingOut, [](const SimpleElement& e) {
        return leftOut(e.tag, e.hasAttributes, e.className);
    });
    return r;
}

void expectAgreed(const Read& r, const QString& page)
{
    if (r.taken) {
        EXPECT_EQ(r.simple, r.parsed) << qPrintable(page);
    }
    if (r.takenLeavingOut) {
        EXPECT_EQ(r.simpleLeavingOut, r.parsedLeavingOut) << qPrintable(page);
    }
}

QString page(const QString& body)
{
    return "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
           "<!--Pelvora样式-->\r\n<title>第一章 &amp; 出山</title>\r\n<link rel=\"stylesheet\" href=\"../style.css\">\r\n"
           "<style>p { margin: 0 } </p></style>\r\n</head>\r\n<body class=\"pv-page\">\r\n" +
           body + "\r\n</body>\r\n</html>\r\n";
}

} // namespace

// The forms stored pages take: the shipped templates' frames around text, breaks, paragraphs left open, a <PRE>
// start, pictures, entities and doubled angle brackets; navigation links and scripts, taken with them or left out.
TEST(SimplePage, StoredPageFormsReadAsTheParserReadsThem)
{
    const QStringList bodies = {
        "<div class=\"pv-nav\"> |  | </div>\r\n<h1 class=\"pv-title\">第一章</h1>\r\n<div class=\"pv-text\" id=content>"
        "\r\n<!--BookContent Start-->　　他抬头看了看天色。<br><br>　　心中暗道不妙&nbsp;&nbsp;。<br>\r\n"
        "<!--BookContent End-->\r\n</div>",
        "<div class=\"pv-nav\"><a href=\"Prior.htm\">上一章</a> | <a href=\"List.htm\">返回目录</a> | <a "
        "href=\"Next.htm\">下一章</a></div>\r\n<h1 class=\"pv-title\">第一章</h1>\r\n<!--BookContent Start-->正文"
        "<!--BookContent End-->",
        "<a href=\"Prior.htm\">上一章</a> <A HREF=List.htm>目录</A ><a>无属性的锚&amp;</a><a name=x></a>正文",
        "<p>段<a href=x>链&lt;</a>尾</p><pre><a href=y>\n预</a>\r\n</pre><h2><a href=z>题</a></h2>",
        "前<script type=\"text/javascript\">if (a < b) document.write(\"</div>\");</script>后<SCRIPT src=x></SCRIPT >",
        "<p>段<span class=\"newfont2\">藏<b>粗</b></span>显<span class=newfont2 class=x>又</span><span "
        "class=\"newfont\">留</span></p>",
        "<table class=\"pv-frame\" align=\"center\">\r\n<tr><td class=\"pv-frame-head\">第一章</td></tr>\r\n"
        "<tr><td class=\"pv-frame-nav\"> |  | </td></tr>\r\n<tr><td class=\"pv-text\" id=\"content\">\r\n"
        "<!--BookContent Start-->正文<br>第二行<!--BookContent End-->\r\n</td></tr>\r\n</table>",
        "<p>一段<p>二段<br><p>三段 &lt;&lt;书名&gt;&gt; << >> a<b",
        "<center><img src=\"000001_5_0.jpg\" border=0></center><br>图后文字",
        "<PRE>\r\n第一行\r\n  第二行\r\n\r\n第四行</PRE>后文",
        "<PRE>\r\n  未结束的预排版\r\n第二行 &#13;x",
        "<table><tr><td>甲</td> <td>乙</td>\r\n<th>丙</th></tr><tr><td>丁</td></tr></table>尾",
        "<table>\r\n<tbody><tr><td>a<table><tr><td>内</td><td>表</td></tr></table>b</td><td>c</td></tr></tbody></table>",
        "<font color=red><b>粗</b><i>斜</i></font> <span style=\"color: blue\">蓝</span>&#20013;&#x4e00;&copy2 &notit; &amp",
        "<h2>标题</h2><div><div>嵌套</div>块</div><blockquote>引</blockquote><hr>线下",
        "\r\n  前后有空白  \r\n\t\r\n",
        "</body>\r\n</html>\r\n文字在结束标记之后",
        "<div>未闭合的块<span>和行内",
        "<p>段<div>块</div><p>段<h3>题</h3><p>段<pre>预</pre>",
        "<div><p>块里的段</div><table><tr><td><p>格里的段</td><th><p>又</th></tr></table><h4><p>题</h4>",
    };
    for (const QString& body : bodies) {
        const Read r = readBoth(page(body));
        EXPECT_TRUE(r.taken) << qPrintable(body);
        EXPECT_TRUE(r.takenLeavingOut) << qPrintable(body);
        expectAgreed(r, body);
        // The body's markup alone, as the part of a page that holds the text is read: the body is implied. An end
        // tag first, or a tag the part's end cuts, is the parser's.
        const Read part = readBoth(body);
        EXPECT_EQ(part.taken, !body.startsWith("</") && !body.endsWith("<b")) << qPrintable(body);
        EXPECT_EQ(part.takenLeavingOut, part.taken) << qPrintable(body);
        expectAgreed(part, body);
    }
    // Pages without a head or a doctype in front.
    for (const QString& html : {QString("<html><body><!--BookContent Start-->一正文<!--BookContent End--></body></html>"),
                                QString("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<body>文</body>"),
                                QString("<body>"), QString("<html><head><title>题</title></head>\n<p>文"),
                                QString("<html><meta charset=gbk>文"), QString("<head><script>x</script><hr>文"),
                                QString("<!-- 注 -->\r\n<br>文"), QString(" \t\r\n")}) {
        const Read r = readBoth(html);
        EXPECT_TRUE(r.taken) << qPrintable(html);
        EXPECT_EQ(r.simple, r.parsed) << qPrintable(html);
    }
}

// Pages that need more of the parser's rules are left to it: misnested and implied elements, text where a table's
// parts go, hidden content, scripts the tokenizer must judge, links holding markup, lists, forms, unknown tags, odd
// comments and text before the body.
TEST(SimplePage, PagesOutsideTheSimpleFormAreLeftToTheParser)
{
    const QStringList bodies = {
        "<b>粗<i>斜</b>体</i>",
        "<table>表里的字<tr><td>a</td></tr></table>",
        "<table><td>a</td></table>",
        "<div hidden>藏</div>",
        "<span style=\"DISPLAY: none\">藏</span>",
        "<script><!-- document.write(\"<script>x</script>\") --></script>后",
        "<a href=x><b>链</b></a>",
        "<a href=x>一<a href=y>二</a></a>",
        "<a href=x>没有结束",
        "<table><tr><a href=x>链</a><td>格</td></tr></table>",
        "<ul><li>一<li>二</ul>",
        "<form>表单</form>",
        "<o:p>未知</o:p>",
        "<!-->怪注释",
        "<!-- 没有结束",
        "</br>",
        "<h1>一<h2>二</h2></h1>",
        "<div/>自闭合",
        "<pre><!-- x -->\n文</pre>",
    };
    for (const QString& body : bodies + QStringList{QString("文") + QChar(0) + "字"}) {
        const Read r = readBoth(page(body));
        EXPECT_FALSE(r.taken) << qPrintable(body);
        EXPECT_FALSE(r.takenLeavingOut) << qPrintable(body);
    }
    // Left out, an element that is more than nesting is the parser's, and so is a class its rules would decode.
    for (const QString& body : {QString("<select><option>一<option>二</select>"),
                                QString("<span class=\"&#110;ewfont2\">藏</span>")}) {
        const Read r = readBoth(page(body));
        EXPECT_FALSE(r.takenLeavingOut) << qPrintable(body);
    }
    for (const QString& html : {QChar(0xFEFF) + QString("<html><body>文</body></html>"), QString("字<html><body>文"),
                                QString("<html><head><title>无结束"), QString("<html><frameset></frameset>"),
                                QString("<noscript>文</noscript>"), QString("<html><head></head><title>题</title>文"),
                                QString("<?xml version=\"1.0\"?><p>文"), QString("<o:p>文</o:p>"),
                                QString("<body style='display:none'>文</body>")}) {
        QString text;
        EXPECT_FALSE(SimplePageBodyText(html, text)) << qPrintable(html);
    }
}

// A page's title is read without its tree where the head is simple, as the parser reads the first title element;
// a head the parser must read, or one without a title, is left to it.
TEST(SimplePage, TitlesReadAsTheParserReadsThem)
{
    const QStringList taken = {
        page("<p>文"),
        "<html><head><title>第一章\r\n 出山\r</title><title>二</title></head><body>文</body>",
        "<!DOCTYPE html>\n<TITLE>&lt;b&gt;粗&#13;&#x4e00;&nbsp;&copy2 & <b>不是标签</b></TITLE >\n<body>",
        "<meta charset=gbk><title></title>",
        "<html><head><title>题</title><p>正文开始<!--BookContent Start-->",
        "<head><script>if (a < b) x();</script><title>后</title></head>",
    };
    for (const QString& html : taken) {
        QString title;
        ASSERT_TRUE(SimplePageTitle(html, title)) << qPrintable(html);
        const QList<HtmlElement> titles = HtmlDocument(html).elementsByTagName("title");
        ASSERT_FALSE(titles.isEmpty()) << qPrintable(html);
        EXPECT_EQ(title, titles.first().textContent()) << qPrintable(html);
    }
    for (const QString& html : {QString("<html><head></head><body><title>体中</title>"), QString("<p>文<title>题</title>"),
                                QString("<noscript>x</noscript><title>题</title>"), QString("<title>无结束"),
                                QString("<html><head><meta x></head>"), QString("<title>空") + QChar(0) + "</title>"}) {
        QString title = "原样";
        EXPECT_FALSE(SimplePageTitle(html, title)) << qPrintable(html);
        EXPECT_EQ(title, "原样");
    }
}

// Random pages of the pieces stored and hand-edited pages are made of, well and badly nested: whatever the simple
// reader takes, it reads as the parser does, and it takes most of the well-nested ones.
TEST(SimplePage, RandomPagesTakenReadAsTheParserReadsThem)
{
    const QStringList texts = {"字",    "abc",   " ",      "  ",      "\r\n",      "\n",        "\r",     "\t",
                               "&nbsp;", "&amp;", "&lt;",   "&#12345;", "&#x4e00;", "&copy",   "& x",    "<3",
                               "< ",    "a<",    "&#10;",  "&#13;",   "　　",      "|",         "&gt;&gt;", "\f",
                               "\U00020000", QString(QChar(0xD840)), QString(QChar(0xDC00))};
    const QStringList containers = {"p",    "div",  "center", "span", "font color=red", "b",
                                    "i",    "h1",   "pre",    "blockquote", "strong", "u",
                                    "a href=x", "li", "nobr",  "div style='display:none'", "span hidden", "table",
                                    "a", "span class=newfont2", "script"};
    quint32 seed = 20240601;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int taken = 0;
    int wellNested = 0;
    int wellNestedTaken = 0;
    for (int round = 0; round < 20000; ++round) {
        const bool nested = next(2) == 0;
        QString body;
        QStringList open;
        for (int k = int(next(30)); k > 0; --k) {
            const quint32 what = next(10);
            if (what < 4) {
                body += texts[int(next(quint32(texts.size())))];
            } else if (what < 6 && open.size() < 6) {
                const QString c = containers[int(next(quint32(containers.size())))];
                if (c == "table") {
                    body += "<table>" + QString(next(2) ? "\r\n" : "") + "<tr><td>";
                    open << "table" << "tr" << "td";
                } else {
                    body += "<" + c + ">";
                    open << c.section(' ', 0, 0);
                }
            } else if (what < 8 && !open.isEmpty()) {
                const QString name = nested ? open.takeLast() : open.takeAt(int(next(quint32(open.size()))));
                if (name != "p" || next(3) != 0) // a paragraph is often left for its block's end to close
                    body += "</" + name + ">";
                if (nested && name == "td" && next(2)) {
                    body += next(2) ? " <td>" : "<th>";
                    open << (body.endsWith("<th>") ? "th" : "td");
                }
            } else if (what == 8) {
                body += QStringList{"<br>", "<br/>", "<img src=a.jpg>", "<hr>", "<!-- 注 -->", "<wbr>"}[int(next(6))];
            } else if (nested && !open.isEmpty() && open.last() == "p") {
                body += "<p>"; // an open paragraph ended by the next
            }
        }
        while (nested && !open.isEmpty())
            body += "</" + open.takeLast() + ">";
        const Read part = readBoth(body); // read where the body is implied
        if (part.taken) {
            ASSERT_EQ(part.simple, part.parsed) << round << ": " << qPrintable(body);
        }
        if (part.takenLeavingOut) {
            ASSERT_EQ(part.simpleLeavingOut, part.parsedLeavingOut) << round << ": " << qPrintable(body);
        }
        const Read r = readBoth(page(body));
        if (r.taken) {
            ++taken;
            ASSERT_EQ(r.simple, r.parsed) << round << ": " << qPrintable(body);
        }
        if (r.takenLeavingOut) {
            ASSERT_EQ(r.simpleLeavingOut, r.parsedLeavingOut) << round << ": " << qPrintable(body);
        }
        const bool plain = !body.contains("<a ") && !body.contains("<li") && !body.contains("nobr") &&
                           !body.contains("hidden") && !body.contains("none");
        if (nested && plain) {
            ++wellNested;
            wellNestedTaken += r.taken;
        }
    }
    EXPECT_GT(taken, 600);
    EXPECT_GT(wellNestedTaken * 2, wellNested);
}
