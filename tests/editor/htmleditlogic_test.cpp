// The HTML editor's logic without its window: enabling per tab, what tab changes carry, the hand-off, the font
// tables, the source-view find and the exact insert-table HTML.
#include "editor/htmleditstate.h"
#include "editor/sourcefind.h"
#include "editor/tablehtml.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"

#include <gtest/gtest.h>

using editor::EditorTab;
using editor::HtmlEditState;
using editor::SourceFind;
using editor::TableHtml;
using editor::TableOptions;

// gtest finds this overload through argument-dependent lookup, so it must stay in QString's own
// global namespace; a failed comparison then prints the text as UTF-8.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The loop walks the names the editor itself reports, so a command added there and put in neither
// list below is expected to work in Design alone.
TEST(HtmlEditEnabling, FollowsTheTab)
{
    const QStringList always = {"Toolbar1.Save", "Toolbar1.Help", "Toolbar2.Exit", "mnuSave", "mnuExit", "mnuHelp"};
    const QStringList source = {"Toolbar1.Cut", "Toolbar1.Copy", "Toolbar1.Paste", "Toolbar1.Find", "mnuFind"};
    for (const QString& name : HtmlEditState::commandNames()) {
        EXPECT_TRUE(HtmlEditState::isEnabled(name, EditorTab::Design)) << qPrintable(name);
        // Source allows the union of both lists, Preview only the first: mnuFind is on in Source
        // and off in Preview.
        EXPECT_EQ(HtmlEditState::isEnabled(name, EditorTab::Source), always.contains(name) || source.contains(name))
            << qPrintable(name);
        EXPECT_EQ(HtmlEditState::isEnabled(name, EditorTab::Preview), always.contains(name)) << qPrintable(name);
    }
    // Spelled out by hand because the loop covers only what commandNames() returns; a name dropped
    // from there would otherwise go unchecked.
    for (const char* name : {"mnuCut", "mnuUndo", "Toolbar1.Undo", "Toolbar1.Table", "mnuLink", "Toolbar2.Bold",
                             "Toolbar2.forecolor", "cboFontName", "cboFontSize", "mnuSelectAll"})
        EXPECT_FALSE(HtmlEditState::isEnabled(QString::fromLatin1(name), EditorTab::Source)) << name;
}

TEST(HtmlEditEnabling, TabChangesCarryTheTextThroughTheSourceBox)
{
    using D = EditorTab;
    // All six moves between two different tabs. Leaving Design copies its text to the source box,
    // leaving Source reloads Design from it, leaving Preview carries nothing back; entering
    // Preview adds the page load to whichever applies.
    const struct
    {
        D from, to;
        bool copy, reload, preview;
    } cases[] = {{D::Design, D::Source, true, false, false},  {D::Design, D::Preview, true, false, true},
                 {D::Source, D::Design, false, true, false},  {D::Source, D::Preview, false, true, true},
                 {D::Preview, D::Design, false, false, false}, {D::Preview, D::Source, false, false, false}};
    for (const auto& c : cases) {
        const HtmlEditState::TabChange t = HtmlEditState::change(c.from, c.to);
        EXPECT_EQ(t.copyDesignToSource, c.copy);
        EXPECT_EQ(t.reloadDesign, c.reload);
        EXPECT_EQ(t.loadPreview, c.preview);
    }
}

TEST(HtmlEditEnabling, FontTables)
{
    EXPECT_EQ(HtmlEditState::fontNames().size(), 22);
    EXPECT_EQ(HtmlEditState::fontNames().first(), "宋体");
    EXPECT_EQ(HtmlEditState::fontNames().last(), "Wingdings");
    const QStringList sizes = HtmlEditState::fontSizeEntries();
    EXPECT_EQ(sizes, (QStringList{"1 (8 磅)", "2 (10 磅)", "3 (12 磅)", "4 (14 磅)", "5 (18 磅)", "6 (24 磅)",
                                  "7 (36 磅)"}));
    // The value is the leading size number, not the points: "3 (12 磅)" gives "3".
    EXPECT_EQ(HtmlEditState::fontSizeValue(sizes[2]), "3");
}

TEST(HtmlEditHandOff, OnlySaveReportsAPageAndTheTemporaryPageLivesInThePageFolder)
{
    testsupport::TempDataDir home;
    core::ProgramContext ctx(home.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    home.write("chm/000012/7.htm", "x");
    const QString path = home.file("chm/000012/7.htm");
    // DialogParam works both ways: it brings in the page's path, whose folder decides where
    // temp.htm goes, and takes back the HTML after a save.
    ctx.DialogParam = path;
    {
        HtmlEditState state(ctx);
        EXPECT_EQ(state.tempPagePath(), home.file("chm/000012/temp.htm"));
        EXPECT_TRUE(state.tempPageUrl().startsWith("file:///"));
        // One character GBK has and one beyond it: U+20000 is 131072, so its surrogate pair must
        // become a single reference, not two.
        EXPECT_TRUE(state.writeTempPage(QStringLiteral("<p>镕 𠀀</p>")));
        // GBK with the characters it lacks as references.
        EXPECT_EQ(core::ReadTextFile(state.tempPagePath()), QStringLiteral("<p>镕 &#131072;</p>"));
        // Finishing without a save gives no answer and leaves the path in DialogParam, which the
        // second state below starts from.
        state.finish();
        EXPECT_FALSE(state.answer().has_value());
        EXPECT_EQ(ctx.DialogParam, path);
        state.removeTempPage();
        EXPECT_FALSE(core::FileExists(state.tempPagePath()));
    }
    HtmlEditState saved(ctx);
    saved.save("<html></html>");
    saved.finish();
    EXPECT_EQ(saved.answer(), std::optional<QString>("<html></html>"));
    EXPECT_EQ(ctx.DialogParam, "<html></html>");
}

TEST(SourceFindTest, FindsOneAfterAnotherThenStartsAgainFromTheTop)
{
    const QString text = "abc abc abc";
    // The position carries the search from call to call. Results count from 1, so 0 is free to
    // mean no further match; the fourth call returns it and the fifth finds the first match again.
    int position = 0;
    QList<int> hits;
    for (int i = 0; i < 5; ++i)
        hits << SourceFind::findNext(text, "abc", false, position);
    EXPECT_EQ(hits, (QList<int>{1, 5, 9, 0, 1}));
    position = 0;
    EXPECT_EQ(SourceFind::findNext("abc", "Abc", true, position), 0);
    // The miss just before must leave the position where a new search begins at the top, or this
    // would not give 1.
    EXPECT_EQ(SourceFind::findNext("abc", "Abc", false, position), 1);
}

TEST(SourceFindTest, ReplaceAllNeverSearchesAReplacement)
{
    bool found = false;
    // Searching the inserted "aa" again would find another "a" every time and never end.
    EXPECT_EQ(SourceFind::replaceAll("aXa", "a", "aa", false, &found), "aaXaa");
    EXPECT_TRUE(found);
    EXPECT_EQ(SourceFind::replaceAll("AxA", "a", "b", false, &found), "bxb");
    EXPECT_EQ(SourceFind::replaceAll("AxA", "a", "b", true, &found), "AxA");
    // The flag was true after the previous call, so this also shows that a replacement without a
    // match resets it.
    EXPECT_FALSE(found);
    EXPECT_TRUE(SourceFind::selectionMatches("ABC", "abc", false));
    EXPECT_FALSE(SourceFind::selectionMatches("ABC", "abc", true));
    EXPECT_FALSE(SourceFind::selectionMatches("", "abc", false));
}

TEST(TableHtmlTest, BuildsTheExactTable)
{
    TableOptions o;
    // Defaults give two rows and two columns, each cell 100 / 2 = 50%. The double space after
    // "table" is where the align attribute goes when one is chosen.
    EXPECT_EQ(TableHtml::build(o), "<table  border=1 cellpadding=3 cellspacing=1 width=95%><tr><td Width=50%></td>"
                                   "<td Width=50%></td></tr><tr><td Width=50%></td><td Width=50%></td></tr></table>");
    o.align = 3;
    // Cell widths are whole percents rounded down: 100 / 7 gives 14. The same options object is
    // changed step by step from here on, so each expectation depends on the settings before it.
    o.cols = "7";
    o.rows = "1";
    o.height = true;
    o.heightText = " 40 ";
    EXPECT_EQ(TableHtml::build(o), "<table align=center border=1 cellpadding=3 cellspacing=1 width=95% height=40><tr>" +
                                       QString("<td Width=14%></td>").repeated(7) + "</tr></table>");
    // With the width off its attribute disappears, while the height stays 40 and gains a percent
    // sign.
    o.width = false;
    o.heightPercent = true;
    o.cols = "3";
    EXPECT_TRUE(TableHtml::build(o).startsWith("<table align=center border=1 cellpadding=3 cellspacing=1 height=40%>"
                                               "<tr><td Width=33%>"));
    // This style writes its own width of 95% and leaves out the table height, although the options
    // still say no width and 40% height; the cells get a fixed height instead of a width share.
    o.style = TableOptions::EditStyle;
    EXPECT_EQ(TableHtml::build(o), "<table class=detail border=0 cellpadding=\"3\" cellspacing=\"1\" width=\"95%\" "
                                   "align=\"center\"><tr>" +
                                       QString("<td class=detail_list height=30></td>").repeated(3) + "</tr></table>");
    // Here too the 95% width appears despite the option, but the cells keep their share, 100 / 3 =
    // 33%.
    o.style = TableOptions::PrintStyle;
    EXPECT_TRUE(TableHtml::build(o).startsWith(
        "<table align=center border=1 width=95% cellspacing=1 style='border-collapse: collapse;word-break:break-all' "
        "cellpadding=3><tr><td Width=33%></td>"));
    o.style = TableOptions::Custom;
    o.rows = "2.7"; // pasted with a fraction: its integer part
    o.cols = "1";
    EXPECT_EQ(TableHtml::build(o).count("<tr>"), 2);
}

TEST(TableHtmlTest, ChecksRowsAndColumns)
{
    // An empty expected message means the value is accepted. Blank or non-numeric text gets the
    // plain message, a number outside 1 to 100 the one naming the limit. Fractions count by their
    // integer part: 0.5 is refused like 0, 1.9 passes as 1.
    const struct
    {
        const char* text;
        const char* rows;
        const char* cols;
    } cases[] = {{"", "请输入正整数型的行数值", "请输入正整数型的列数值"},
                 {"  ", "请输入正整数型的行数值", "请输入正整数型的列数值"},
                 {"abc", "请输入正整数型的行数值", "请输入正整数型的列数值"},
                 {"0", "请输入正整数型且小于等于100的行数值", "请输入正整数型且小于等于100的列数值"},
                 {"101", "请输入正整数型且小于等于100的行数值", "请输入正整数型且小于等于100的列数值"},
                 {"0.5", "请输入正整数型且小于等于100的行数值", "请输入正整数型且小于等于100的列数值"},
                 {"1", "", ""},
                 {"100", "", ""},
                 {"1.9", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(TableHtml::checkRows(QString::fromUtf8(c.text)), QString::fromUtf8(c.rows)) << c.text;
        EXPECT_EQ(TableHtml::checkCols(QString::fromUtf8(c.text)), QString::fromUtf8(c.cols)) << c.text;
    }
}
