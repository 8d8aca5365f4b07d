// Carrying an edit made in a view of a page back into the page's own text.
#include "editor/editcarrier.h"

#include "core/html/htmldocument.h"
#include "core/storage/fileroutines.h"

#include <gtest/gtest.h>

#include <functional>

using editor::EditCarrier;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A view's text after an edit, and the original with that edit carried into it.
struct EditCase
{
    const char* what;
    QString edited;
    QString expected;
};

TEST(EditCarrier, OnlyTheEditedSpanReplacesTheOriginal)
{
    // The design view's form: "\r\n" read as "\n", attributes quoted, "<br />" as "<br>", paragraphs closed,
    // entities as characters, anything before <html> dropped.
    const QString original = "<!DOCTYPE html>\r\n<html><head><meta charset=gb2312>\n<title>序章</title></head>\r\n"
                             "<body class=pv><a href=List.htm>目录</a><!--BookContent Start-->&nbsp;&nbsp;第一段<br />"
                             "\r\n<p>第二段&#8364;<p>第三段<!--BookContent End--></body></html>";
    const QString shown = "<html><head><meta charset=\"gb2312\">\n<title>序章</title></head>\n"
                          "<body class=\"pv\"><a href=\"List.htm\">目录</a><!--BookContent Start-->&nbsp;&nbsp;第一段<br>"
                          "\n<p>第二段€</p><p>第三段<!--BookContent End--></p></body></html>";
    const EditCase cases[] = {
        {"nothing", shown, original},
        {"typed at the body's start", QString(shown).replace("&nbsp;&nbsp;第一段", "X&nbsp;&nbsp;第一段"),
         QString(original).replace("Start-->&nbsp;", "Start-->X&nbsp;")},
        {"typed after a break", QString(shown).replace("<br>\n", "<br>\nY"),
         QString(original).replace("<br />\r\n", "<br />\r\nY")},
        {"a word made bold", QString(shown).replace("第三段", "<b>第三</b>段"),
         QString(original).replace("第三段", "<b>第三</b>段")},
        {"a break deleted", QString(shown).replace("第一段<br>\n", "第一段"),
         QString(original).replace("第一段<br />\r\n", "第一段")},
        {"next to a character the view wrote otherwise", QString(shown).replace("€", "€Z"),
         QString(original).replace("&#8364;", "€Z")},
        {"a line added", QString(shown).replace("第二段", "新行\n第二段"),
         QString(original).replace("第二段", "新行\r\n第二段")},
    };
    for (const auto& c : cases) {
        const std::optional<QString> carried = EditCarrier::carry(original, shown, c.edited);
        ASSERT_TRUE(carried.has_value()) << c.what;
        EXPECT_EQ(*carried, c.expected) << c.what;
    }
    // A view that has almost nothing in common with the page is left to the caller.
    QString foreign;
    for (int i = 0; i < 4 * EditCarrier::kMaxDifferences; ++i)
        foreign += QString(QChar(u'a' + i % 7)) + QChar(u'0' + i % 3);
    EXPECT_FALSE(EditCarrier::carry(original, foreign, foreign + "x").has_value());
}

TEST(EditCarrier, TheTextBoxKeepsEachLinesOwnEnd)
{
    // Template lines end in "\n", the chapter's own lines in "\r\n", one old line in "\r".
    const QString original = "<html>\n<body>\r\n甲\r\n乙\r丙\n</body>";
    const QString shown = "<html>\n<body>\n甲\n乙\n丙\n</body>";
    const EditCase cases[] = {
        {"nothing", shown, original},
        {"a word", QString(shown).replace("乙", "乙乙"), QString(original).replace("乙", "乙乙")},
        {"a line", QString(shown).replace("甲\n", "甲\n新\n"), QString(original).replace("甲\r\n", "甲\r\n新\r\n")},
        {"two lines joined", QString(shown).replace("甲\n乙", "甲乙"), QString(original).replace("甲\r\n乙", "甲乙")},
    };
    for (const auto& c : cases) {
        const std::optional<QString> carried = EditCarrier::carryTextBox(original, shown, c.edited, "\r\n");
        ASSERT_TRUE(carried.has_value()) << c.what;
        EXPECT_EQ(*carried, c.expected) << c.what;
    }
    EXPECT_FALSE(EditCarrier::carryTextBox(original, "other", "other!", "\n").has_value());
}

TEST(EditCarrier, BlanksTheBrowserTidiedOutsideTheBodyComeBack)
{
    const QString original = "<h1>题</h1>\r\n<div><!--BookContent Start-->正文<br><!--BookContent End-->\r\n</div>\r\n"
                             "<div class=nav>目录</div>";
    const EditCase cases[] = {
        {"a line added at the end took the line end after the end marker",
         "<h1>题</h1>\r\n<div><!--BookContent Start-->正文<br>新<!--BookContent End--></div>\r\n"
         "<div class=nav>目录</div>",
         "<h1>题</h1>\r\n<div><!--BookContent Start-->正文<br>新<!--BookContent End-->\r\n</div>\r\n"
         "<div class=nav>目录</div>"},
        {"a changed heading stays changed",
         "<h1>新题</h1><div><!--BookContent Start-->正文<br><!--BookContent End--></div>\r\n<div class=nav>目录</div>",
         "<h1>新题</h1><div><!--BookContent Start-->正文<br><!--BookContent End-->\r\n</div>\r\n"
         "<div class=nav>目录</div>"},
        {"the navigation changed, not only in blanks",
         "<h1>题</h1>\r\n<div><!--BookContent Start-->正文<!--BookContent End--></div><div class=nav>录</div>",
         "<h1>题</h1>\r\n<div><!--BookContent Start-->正文<!--BookContent End--></div><div class=nav>录</div>"},
        {"no end marker left: taken as carried", "<h1>题</h1>\r\n<div><!--BookContent Start-->正文</div>",
         "<h1>题</h1>\r\n<div><!--BookContent Start-->正文</div>"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(EditCarrier::keepOutsideBody(original, c.edited), c.expected) << c.what;
}

// Marker text in a title, a textarea or a quoted value bounds no body: the blanks around the real markers still come
// back, and the body is the one between them.
TEST(EditCarrier, MarkerTextInATitleTextareaOrValueBoundsNoBody)
{
    const struct
    {
        const char* what;
        QString original;
        QString edited;
        QString expected;
    } cases[] = {
        {"title holds the start marker",
         "<title><!--BookContent Start-->题</title>\r\n<div><!--BookContent Start-->正文<!--BookContent End-->\r\n</div>",
         "<title><!--BookContent Start-->题</title><div><!--BookContent Start-->正文新<!--BookContent End--></div>",
         "<title><!--BookContent Start-->题</title>\r\n<div><!--BookContent Start-->正文新<!--BookContent End-->\r\n</div>"},
        {"textarea in the body holds the end marker",
         "<div><!--BookContent Start-->甲<textarea><!--BookContent End--></textarea>乙<!--BookContent End-->\r\n</div>",
         "<div><!--BookContent Start-->甲<textarea><!--BookContent End--></textarea>乙新<!--BookContent End--></div>",
         "<div><!--BookContent Start-->甲<textarea><!--BookContent End--></textarea>乙新<!--BookContent End-->\r\n</div>"},
        {"a quoted value holds the start marker",
         "<div title='<!--BookContent Start-->'>\r\n<!--BookContent Start-->正文<!--BookContent End--></div>",
         "<div title='<!--BookContent Start-->'><!--BookContent Start-->正文新<!--BookContent End--></div>",
         "<div title='<!--BookContent Start-->'>\r\n<!--BookContent Start-->正文新<!--BookContent End--></div>"},
        {"only a textarea holds the markers: taken as carried",
         "<textarea><!--BookContent Start-->框<!--BookContent End--></textarea>\r\n<p>正文</p>",
         "<textarea><!--BookContent Start-->框<!--BookContent End--></textarea><p>正文新</p>",
         "<textarea><!--BookContent Start-->框<!--BookContent End--></textarea><p>正文新</p>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditCarrier::keepOutsideBody(c.original, c.edited), c.expected) << c.what;
}

namespace {

// A stored chapter page as the program's template writes it, around a body.
const QString kHead = "<html><head><meta http-equiv=Content-Type content='text/html; charset=gb2312'>\r\n<!--Pelvora样式-->"
                      "\r\n<title>第1章</title></head>\r\n<body class=pv-page>\r\n<div class=pv-nav><a href=Prior.htm>"
                      "上一章</a> | <a href='List.htm'>返回目录</a></div>\r\n<div class=pv-text><!--BookContent Start-->";
const QString kTail = "<!--BookContent End--></div>\r\n<div class=pv-nav><a href=Next.htm>下一章</a></div>\r\n</body>"
                      "</html>\r\n";
// The table 插入表格 puts in with its defaults, as the browser writes it out.
const QString kTable = "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"95%\"><tbody><tr>"
                       "<td width=\"50%\">&nbsp;</td><td width=\"50%\">&nbsp;</td></tr></tbody></table>";

// The design view's text of a page: the document element as a browser serialises it.
QString serialised(const QString& page)
{
    return core::HtmlDocument(page).documentElement().outerHtml();
}

QString bodyAsParsed(const QString& page)
{
    return core::HtmlDocument(page).body().innerHtml();
}

} // namespace

// The save after an edit in the design view, over the markup forms a stored page may hold and the forms it is stored
// in: what is written parses as the view showed it after the edit, and the page outside the chapter's body keeps every
// character (no quote of the view's stuck to an unquoted attribute of the page, no comment or textarea cut open).
TEST(EditCarrier, WhatTheSaveWritesParsesAsTheEditedView)
{
    const struct
    {
        const char* what;
        QString body;
        QString word; // a text the edits type after and make bold
    } bodies[] = {
        {"unquoted, single-quoted and valueless attributes, upper-case tags, entities",
         "<TABLE BORDER=1><TR><TD NOWRAP>甲乙</TD><TD class='a b'>丙&amp;丁</TD></TR></TABLE><BR>天地&nbsp;&#x4E00;<br />",
         "天地"},
        {"a table with an unquoted border at the text's start", "<table border=1><tr><td>甲乙</td><td>丙&amp;丁</td></tr></table><br>天地<br>", "甲乙"},
        {"comments a browser ends early or late", "甲<!-->乙<!---->丙。丁<!-- x --!>戊<!-- 注 <b> -->己", "丙"},
        {"RCDATA and raw text", "前<textarea><b>不是标签</b>&amp;</textarea>中<xmp><i>原样</i></xmp>后<title>题</title>尾",
         "中"},
        {"implied ends and a misnested tag", "<p>一<p>二<b>粗<p>三</b>四</p><ul><li>五<li>六</ul>", "六"},
    };
    const struct
    {
        const char* what;
        std::function<QString(QString shown, const QString& word)> edit;
    } edits[] = {
        {"插入表格 at the body's start",
         [](QString shown, const QString&) {
             return shown.replace("<!--BookContent Start-->", "<!--BookContent Start-->" + kTable);
         }},
        {"插入表格 at the body's end",
         [](QString shown, const QString&) {
             return shown.replace("<!--BookContent End-->", kTable + "<!--BookContent End-->");
         }},
        {"a word typed", [](QString shown, const QString& word) { return shown.replace(word, word + "改&amp;"); }},
        {"a word made bold",
         [](QString shown, const QString& word) { return shown.replace(word, "<b>" + word + "</b>"); }},
    };
    for (const auto& b : bodies) {
        const QString page = kHead + b.body + kTail;
        ASSERT_TRUE(serialised(page).contains(b.word)) << b.what;
        for (const auto& e : edits) {
            for (const core::PageForm form : {core::PageForm::Gbk, core::PageForm::Utf8, core::PageForm::Utf16Le}) {
                SCOPED_TRACE(std::string(b.what) + " / " + e.what + " / form " + std::to_string(int(form)));
                core::PageForm read = core::PageForm::Gbk;
                const QString original = core::DecodePage(core::EncodePage(page, form), &read);
                const QString shown = serialised(original);
                // The view's text after the edit is the browser's own serialisation of its document.
                const QString edited = serialised(e.edit(shown, b.word));
                const std::optional<QString> carried = EditCarrier::carry(original, shown, edited);
                ASSERT_TRUE(carried.has_value());
                const QString saved = core::DecodePage(core::EncodePage(*carried, read));
                EXPECT_EQ(bodyAsParsed(saved), bodyAsParsed(edited)) << qPrintable(saved);
                const qsizetype start = saved.indexOf("<!--BookContent Start-->");
                const qsizetype end = saved.indexOf("<!--BookContent End-->");
                ASSERT_GE(start, 0);
                ASSERT_GT(end, start);
                EXPECT_EQ(saved.left(start), original.left(original.indexOf("<!--BookContent Start-->")));
                EXPECT_EQ(saved.mid(end), original.mid(original.indexOf("<!--BookContent End-->")));
            }
        }
    }
}

// Where the page and the view cannot be matched node for node, or no splice would parse as the view, the carrier
// says so and the editor keeps the view's own text: it never writes markup that parses otherwise.
TEST(EditCarrier, APageItCannotMatchIsLeftToTheViewsText)
{
    const QString page = kHead + "<p>正文</p>" + kTail;
    // A view of some other page.
    const QString other = serialised("<html><body><div>别的</div><div>页面</div></body></html>");
    EXPECT_FALSE(EditCarrier::carry(page, other, QString(other).replace("别的", "改")).has_value());
    // Nothing edited: the page as it was, whatever the view wrote.
    EXPECT_EQ(EditCarrier::carry(page, other, other), page);
}
// The view writes its document out without the page's doctype, and a page in standards mode parses some markup
// otherwise than one in quirks mode (a table put into a paragraph ends the paragraph there): the view's text is read
// in the page's own mode, and what is saved parses in that mode as the view's text does.
TEST(EditCarrier, TheViewsTextIsReadInThePagesMode)
{
    const QString head = "<html><head><meta charset=gb2312><title>t</title></head>";
    const QString table = "<table border=\"1\"><tbody><tr><td>格</td></tr></tbody></table>";
    for (const QString& doctype : {QString("<!DOCTYPE html>\r\n"), QString()}) {
        SCOPED_TRACE(doctype.isEmpty() ? "quirks" : "standards");
        const QString original = doctype + head + "<body><p>一个 word 在此</p><img id=p src=a.png></body></html>";
        const QString shown = serialised(original);
        // The browser put the table into the paragraph, as its document allows.
        const QString edited = QString(shown).replace("在此", "在" + table + "此");
        const std::optional<QString> carried = EditCarrier::carry(original, shown, edited);
        ASSERT_TRUE(carried.has_value());
        EXPECT_TRUE(carried->startsWith(doctype + head)) << qPrintable(*carried);
        EXPECT_EQ(bodyAsParsed(*carried), bodyAsParsed(doctype + edited)) << qPrintable(*carried);
    }
}
