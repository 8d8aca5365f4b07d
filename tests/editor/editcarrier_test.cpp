// Carrying an edit made in a view of a page back into the page's own text.
#include "editor/editcarrier.h"

#include <gtest/gtest.h>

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
