/*
 * Tests the small helpers that windows share: list lookup, colour and path conversion, placeholder
 * colouring, and closing windows at the program's end. Most tests are plain input and output pairs
 * that pin the edge cases. The closing test needs real widgets, so NotedWindow counts the close
 * events it receives and the test compares that count for marked and unmarked windows in each
 * state of visibility.
 */
#include "core/widgets/windowhelpers.h"
#include "core/widgets/whileopen.h"

#include <QCloseEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace core::widgets;

TEST(WindowHelpers, ListIndexOfIgnoresCase)
{
    const QStringList entries{QStringLiteral("gb2312"), QStringLiteral("gbk")};
    EXPECT_EQ(ListIndexOf(QStringLiteral("GBK"), entries), 1);
    EXPECT_EQ(ListIndexOf(QStringLiteral("big5"), entries), -1);
    // Minus one stands for not found, and an empty list gives it too.
    EXPECT_EQ(ListIndexOf(QStringLiteral("x"), QStringList()), -1);
}

TEST(WindowHelpers, ColoursConvertBothWays)
{
    // The number keeps red in its lowest byte and blue in its highest, the reverse of the HTML
    // order: 255 is pure red, and 0x0A0B0C has red 0C, green 0B and blue 0A.
    EXPECT_EQ(ColorToHtml(255), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHtml(0x0A0B0C), QStringLiteral("#0C0B0A"));
    EXPECT_EQ(HtmlToColor(QStringLiteral("#FF0000")), 255);
    EXPECT_EQ(HtmlToColor(QStringLiteral("ff0000")), 255);
    EXPECT_EQ(HtmlToColor(QStringLiteral("#E7F4FE")), 0xFEF4E7);
    // A single bad digit makes the whole number 0; the valid 1 before it is not kept.
    EXPECT_EQ(HexToLong(QStringLiteral("1G")), 0);
    EXPECT_EQ(HexToLong(QStringLiteral("ff")), 255);
    // 256 digits are far too many for the result, and such an overflow gives 0 as well.
    EXPECT_EQ(HexToLong(QString(256, QLatin1Char('1'))), 0);
}

TEST(WindowHelpers, TextAndPathHelpers)
{
    EXPECT_EQ(TrimNull(QStringLiteral("abc") + QChar(0) + QStringLiteral("xyz")), QStringLiteral("abc"));
    EXPECT_EQ(TrimNull(QStringLiteral("abc")), QStringLiteral("abc"));
    // An empty path stays empty: a separator added to it would turn it into the root folder.
    EXPECT_EQ(AddBackslash(QString()), QString());
    EXPECT_EQ(AddBackslash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(AddBackslash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    // The images folder in the address is replaced by the given folder name; with an empty name,
    // as in the next check, the address stays as it was.
    EXPECT_EQ(ResolveImagesPath(QStringLiteral("file:///d/images/x.gif"), QStringLiteral("file:///d/"),
                                QStringLiteral("book")),
              QStringLiteral("file:///d/book/x.gif"));
    EXPECT_EQ(ResolveImagesPath(QStringLiteral("file:///d/images/x.gif"), QStringLiteral("file:///d/"), QString()),
              QStringLiteral("file:///d/images/x.gif"));
}

namespace {
QColor colourAt(QTextEdit& box, int pos)
{
    QTextCursor c(box.document());
    // A cursor's charFormat describes the character before it, so the cursor goes one place past
    // the character asked about.
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
}
} // namespace

TEST(WindowHelpers, HighlightPlaceholdersColoursSpans)
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("[[title]] - [[BookName]]"));
    HighlightPlaceholders(&box);
    // The first span covers positions 0 to 8 and the second 12 to 23, brackets included; position
    // 10 is the dash between them and keeps the plain colour.
    EXPECT_EQ(colourAt(box, 0), QColor(Qt::red));
    EXPECT_EQ(colourAt(box, 8), QColor(Qt::red));
    EXPECT_EQ(colourAt(box, 10), QColor(Qt::black));
    EXPECT_EQ(colourAt(box, 12), QColor(Qt::red));
    EXPECT_EQ(colourAt(box, 23), QColor(Qt::red));

    QTextEdit open;
    open.setPlainText(QStringLiteral("a [[x"));
    HighlightPlaceholders(&open);
    // Brackets that are never closed colour nothing, from the space at 1 to the last letter at 4.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(colourAt(open, i), QColor(Qt::black)) << i;
}

namespace {
// A window that notes each close it is given.
class NotedWindow : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};
} // namespace

// The program's end closes every window on screen, and a window that gives back in its close whether or not it is on
// screen: open but not yet shown, or hidden. A window given back is not closed again by a later end.
TEST(WindowHelpers, TheProgramsEndClosesEveryWindowThatGivesBackShownOrNot)
{
    QWidget main;
    const struct
    {
        const char* what;
        bool marked;
        int shows; // 0: never shown; 1: on screen; 2: shown, then hidden
        int closes;
    } cases[] = {
        {"marked, never shown", true, 0, 1}, {"marked, on screen", true, 1, 1},  {"marked, hidden", true, 2, 1},
        {"unmarked, never shown", false, 0, 0}, {"unmarked, on screen", false, 1, 1}, {"unmarked, hidden", false, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a window of its own that is destroyed at the end of the round, so no mark
        // or count carries over to the next.
        NotedWindow window;
        if (c.marked)
            ClosesAtTheEnd(&window);
        if (c.shows > 0)
            window.show();
        if (c.shows > 1)
            window.hide();
        EXPECT_TRUE(CloseOtherWindows(&main));
        EXPECT_EQ(window.closes, c.closes);
        EXPECT_FALSE(window.isVisible());
        // The second call finds the window already closed, and the count must not rise.
        EXPECT_TRUE(CloseOtherWindows(&main));
        EXPECT_EQ(window.closes, c.closes);
    }
}
