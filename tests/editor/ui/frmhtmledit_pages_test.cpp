// The HTML editor's table operations, the insert-table dialog and pages that are large, scripted or missing.
#include "editor/ui/frmhtmledit.h"
#include "designscript_wait.h"
#include "editor/ui/frmtableinsert.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using editor::frmHtmlEdit;
using editor::frmTableInsert;

class EditorPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        home.write("chm/000012/.keep", "");
        path = home.file("chm/000012/7.htm");
    }
    void open(const QString& text, bool writeIt = true)
    {
        if (writeIt) {
            ASSERT_TRUE(core::WriteTextFile(text, path));
        }
        ctx->DialogParam = path;
        editor.reset(); // one editor per page at a time, as the program has it
        editor = std::make_unique<frmHtmlEdit>(*ctx);
        editor->show();
        // Large pages take long on a loaded machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isIdle(); }, 120000));
    }
    QVariant js(const QString& script) { return designScript(*editor, script); }
    // Puts the caret into the element with the id and runs the table item through the context menu's test.
    QString operate(const QString& id, const QString& item)
    {
        js(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.getElementById('%1'));"
                          "r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);})()")
               .arg(id));
        EXPECT_TRUE(js("pel.findCell()").toBool()) << qPrintable(id);
        editor->tableOperation(item);
        return table();
    }
    // The table as rows of cells: "a/2" for a cell with text a and colSpan 2, "_" for a new cell.
    QString table()
    {
        return js("Array.prototype.map.call(document.getElementById('t').rows, function (r) {"
                  "  return Array.prototype.map.call(r.cells, function (c) {"
                  "    var t = c.innerHTML === '&nbsp;' ? '_' : c.textContent;"
                  "    return t + (c.colSpan > 1 ? '/' + c.colSpan : '') + (c.rowSpan > 1 ? '^' + c.rowSpan : ''); })"
                  "  .join(' '); }).join(' | ')")
            .toString();
    }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<frmHtmlEdit> editor;
    QString path;
};

TEST_F(EditorPages, TableOperationsOnTheCellOfTheCaret)
{
    const QString page = "<html><body><table id=t border=1>"
                         "<tr><td id=a colspan=2>a</td><td id=b>b</td></tr>"
                         "<tr><td id=c>c</td><td id=d>d</td><td id=e>e</td></tr></table></body></html>";
    const struct
    {
        const char* id;
        const char* item;
        const char* result;
    } cases[] = {
        {"a", "extInRow", "a/2 b | _ _ _ | c d e"},
        {"e", "extInCol", "a/2 b _ | c d e _"},
        {"a", "extDelCol", "a b | c e"}, // the spanned cell narrows; in the other row the cell as far from the end goes
        {"c", "extMerge", "a/2 b | cd/2 e"},
        {"a", "extSplit", "a _ b | c d e"},
        {"c", "extSplit", "a/3 b | c _ d e"},
        {"b", "extMerge", "a/2 b | c d e"}, // the last cell of its row: nothing
        {"d", "extDelRow", "a/2 b"},
    };
    for (const auto& c : cases) {
        open(page);
        EXPECT_EQ(operate(QString::fromLatin1(c.id), QString::fromLatin1(c.item)), QString::fromLatin1(c.result))
            << c.item << " on " << c.id;
    }
    // Rows without cells and cells spanning rows give no script error and leave what they cannot reach alone.
    open("<html><body><table id=t><tr><td id=a rowspan=2>a</td><td id=b>b</td></tr><tr></tr>"
         "<tr><td id=c>c</td></tr></table></body></html>");
    EXPECT_EQ(operate("b", "extInCol"), "a^2 b _ |  | c _");
    EXPECT_EQ(operate("b", "extSplit"), "a^2 b _ _ |  | c _/2");
    EXPECT_EQ(operate("c", "extDelCol"), "a^2 b _ |  | _/2");
    EXPECT_TRUE(js("typeof pel").toString() == "object");
}

TEST_F(EditorPages, TheContextMenuIsOursAndKnowsTheCell)
{
    open("<html><body><p id=out>out</p><table id=t><tr><td id=x>x<img id=i src=none.png width=5 height=5>"
         "<table id=inner><tr><td id=y>y</td></tr></table></td></tr></table></body></html>");
    int shown = 0;
    QObject counting; // the count ends with this body, before the editor the fixture keeps
    QObject::connect(editor->mnuExt, &QMenu::aboutToShow, &counting, [&shown] { ++shown; });
    auto menuFor = [&](const QString& selectScript) {
        js(selectScript);
        const int before = shown;
        editor->ShowTableMenu(editor->webEdit->mapToGlobal(QPoint(20, 20)));
        // The menu comes with the design view's answer, which a loaded machine may give only on a later attempt; a
        // popup the display closes again at once (another window taking the pointer) was shown all the same.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown > before; }, 90000));
        const bool on = editor->command("extInRow")->isEnabled();
        EXPECT_TRUE(editor->command("extCut")->isEnabled());
        editor->mnuExt->hide();
        return on;
    };
    const QString caretIn = "(function(){var r=document.createRange();r.selectNodeContents(document.getElementById('%1'));"
                            "r.collapse(true);var s=getSelection();s.removeAllRanges();s.addRange(r);})()";
    EXPECT_FALSE(menuFor(caretIn.arg("out")));
    EXPECT_TRUE(menuFor(caretIn.arg("y")));
    EXPECT_EQ(js("pel.table.id").toString(), "inner");
    EXPECT_FALSE(menuFor("(function(){var r=document.createRange();r.selectNode(document.getElementById('i'));"
                         "var s=getSelection();s.removeAllRanges();s.addRange(r);})()"));
    EXPECT_EQ(js("pel.table.id").toString(), "inner"); // kept from the last cell found
}

TEST_F(EditorPages, InsertTableDialogChecksItsBoxes)
{
    open("<html><body><p>x</p></body></html>");
    QStringList shown;
    editor->execDialog = [&](QDialog& d) {
        auto& t = static_cast<frmTableInsert&>(d);
        EXPECT_EQ(t.windowTitle(), "插入表格");
        for (const char* rows : {"0", "", "abc"}) {
            t.txtRows->setText(QString::fromLatin1(rows));
            t.cmdOK->click();
            EXPECT_EQ(t.focusWidget(), t.txtRows); // the dialog's own focus, whether or not it is active yet
        }
        t.txtRows->setText("1");
        t.txtCols->setText("0");
        t.cmdOK->click();
        // Letters and a minus cannot be typed; a third digit does not fit.
        t.txtCols->clear();
        QTest::keyClicks(t.txtCols, "a-123");
        EXPECT_EQ(t.txtCols->text(), "12");
        t.chkWidth->setChecked(false);
        EXPECT_FALSE(t.txtWidth->isEnabled());
        t.chkWidth->setChecked(true);
        EXPECT_EQ(t.txtWidth->text(), "95");
        t.cmdCancel->click();
        return 0;
    };
    editor->mnuInsertTable_Click();
    EXPECT_EQ(sink.messages, (QStringList{"请输入正整数型且小于等于100的行数值", "请输入正整数型的行数值",
                                          "请输入正整数型的行数值", "请输入正整数型且小于等于100的列数值"}));
    EXPECT_FALSE(js("pel.html()").toString().contains("<table"));
    EXPECT_FALSE(editor->bIsInsertTable);
}

TEST_F(EditorPages, ScriptsOfThePageNeverRunAndNeverLeadAway)
{
    open("<html><head><meta http-equiv=refresh content=\"0;url=http://127.0.0.1:9/\"></head><body>"
         "<p id=p>as left</p><script>document.body.innerHTML='rewritten';location='about:blank#x';</script>"
         "<img src=x onerror=\"document.body.innerHTML='gone'\"></body></html>");
    QTest::qWait(300);
    EXPECT_TRUE(js("pel.html()").toString().contains("<p id=\"p\">as left</p>"));
    EXPECT_TRUE(editor->webEdit->url().toString().endsWith("/temp.htm"));
    editor->command("mnuSave")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 20000));
    EXPECT_TRUE(editor->answer().has_value());
    EXPECT_TRUE(ctx->DialogParam.contains("<p id=p>as left</p>")); // saved unedited: the page as it was
}

TEST_F(EditorPages, AMissingPageOpensEmptyAndALargeOneOpensAndSaves)
{
    open(QString(), false);
    EXPECT_EQ(editor->sourceText(), "");
    EXPECT_EQ(js("document.body ? document.body.innerHTML : ''").toString(), "");
    editor->command("mnuExit")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 20000));
    EXPECT_FALSE(editor->answer().has_value());
    EXPECT_FALSE(core::FileExists(path));

    QString body;
    const QString para = QStringLiteral("<p>第%1段，这是一段用于测试的中文正文。</p>\r\n");
    for (int i = 0; body.size() < 3'300'000; ++i) // about 5 MB in GBK
        body += para.arg(i);
    open("<html><head><meta charset=gb2312></head><body>" + body + "</body></html>");
    EXPECT_GT(QFileInfo(path).size(), 5'000'000);
    EXPECT_EQ(js("document.getElementsByTagName('p').length").toInt(), body.count("<p>"));
    editor->command("mnuSave")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 120000));
    EXPECT_TRUE(editor->answer().has_value());
    EXPECT_EQ(ctx->DialogParam.count("<p>"), body.count("<p>"));
}
