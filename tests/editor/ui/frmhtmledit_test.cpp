// The HTML editor on real pages under a display: loading with pictures, the design commands, Save and every other
// way out, tabs and their enabling, find and replace, tables, and pages that fight back.
#include "designscript_wait.h"
#include "editor/ui/frmfindreplace.h"
#include "editor/ui/frmhtmledit.h"
#include "editor/ui/frminsertimage.h"
#include "editor/ui/frmtableinsert.h"
#include "support/testfolders.h"

#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/text/stringroutines.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

using editor::EditorTab;
using editor::frmFindReplace;
using editor::frmHtmlEdit;
using editor::frmInsertImage;
using editor::frmTableInsert;

// Drives the HTML editor in a real window through its commands, dialogs and tabs, then checks the
// text it hands back, the files it leaves and the messages it raised. The page's path goes in
// through ctx->DialogParam; after a save the same field holds the page's text, and after a
// cancelled edit it still holds the path. The design view works asynchronously, so a test must
// write the page, open it, and wait for idle after a step that changes the view before it reads
// the result. Hooks on the editor such as execDialog, chooseColor and askSave stand in for modal
// windows. They belong to one editor object, so each new editor needs them set again.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class HtmlEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx = std::make_unique<core::ProgramContext>(home.path());
        ctx->setMessageSink(&sink);
        path = home.file("chm/000012/7.htm");
        // The empty placeholder makes the chapter folder exist before a page is written into it.
        home.write("chm/000012/.keep", "");
    }
    // The editor was built on *ctx, so it goes first, while the context, the sink and the folder
    // are all still there.
    void TearDown() override { editor.reset(); }

    // A failed ASSERT in a helper returns from the helper only; the test body runs on and can
    // report follow-up failures.
    void write(const QString& text) { ASSERT_TRUE(core::WriteTextFile(text, path)); }
    void open()
    {
        ctx->DialogParam = path;
        // The reset matters because plain assignment would build the new editor before destroying
        // the old one, and both would hold the same page for a moment.
        editor.reset(); // one editor per page at a time, as the program has it
        editor = std::make_unique<frmHtmlEdit>(*ctx);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get(), 30000));
        idle();
    }
    // qWaitFor runs the event loop between polls, which is what lets the web view's answers arrive
    // at all.
    void idle() { ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isIdle(); }, 20000)); }
    QVariant js(const QString& script) { return designScript(*editor, script); }
    QString html() { return js("pel.html()").toString(); }
    // Selects the first occurrence of a text in the design view.
    void selectText(const QString& text)
    {
        // The search goes on from the caret, so it is first moved to the top; otherwise an earlier
        // occurrence could be missed.
        js("pel.caretTop()");
        // The text is pasted into a single-quoted script literal without escaping, so it must hold
        // no quote, backslash or line break.
        ASSERT_TRUE(js(QStringLiteral("pel.find(%1, 4)").arg("'" + text + "'")).toBool()) << qPrintable(text);
    }
    void tab(EditorTab t)
    {
        // The enum's value is used as the tab index, so EditorTab must stay in the order of the
        // tabs.
        editor->SSTab1->setCurrentIndex(int(t));
        idle();
    }
    // Runs the command and waits for the window to close.
    void closeBy(const std::function<void()>& how)
    {
        // Saving from the design view finishes only after the view has delivered its text, so the
        // window may still be open when the command returns.
        how();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 20000));
    }
    // The command is dereferenced unchecked, so the name must be one the editor has an action for.
    bool enabled(const QString& name) { return editor->command(name)->isEnabled(); }

    testsupport::TempDataDir home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<frmHtmlEdit> editor;
    QString path;
};

TEST_F(HtmlEditor, DesignEditsSaveIntoThePageWithPicturesAndTables)
{
    // The width of 40 is what naturalWidth is compared with below; a picture that failed to load
    // would report 0.
    QImage pic(40, 30, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(home.file("chm/000012/000012_7_1.png")));
    write("<!DOCTYPE html>\r\n<html><head><meta charset=gb2312><title>t</title></head><body><p>一个 word 在此</p>"
          "<img id=p src=\"000012_7_1.png\"></body></html>");
    open();
    EXPECT_EQ(editor->windowTitle(), "编辑器");
    // The page's own pictures resolve against its folder.
    EXPECT_EQ(js("document.getElementById('p').naturalWidth").toInt(), 40);
    EXPECT_EQ(js("document.designMode").toString(), "on");

    selectText("word");
    editor->format("Bold");
    selectText("一个");
    // Index 2 is the third entry of the box and comes out as size="3" in the markup checked below.
    editor->fontSize(editor->cboFontSize->itemText(2));
    editor->chooseColor = [](const QColor&) { return QColor(255, 0, 0); };
    editor->colour("forecolor");
    editor->chooseColor = [](const QColor&) { return QColor(); }; // cancelled: nothing changes
    const QString before = html();
    editor->colour("backcolor");
    EXPECT_EQ(html(), before);

    // The table is inserted over this selection and takes its place, which is why the text must be
    // gone from the page afterwards.
    selectText("在此");
    // The hook runs in place of the modal loop. The cast is unchecked, so it must be set to match
    // the dialog the next command opens.
    editor->execDialog = [](QDialog& d) {
        auto& table = static_cast<frmTableInsert&>(d);
        table.txtRows->setText("3");
        table.cmdOK->click();
        return d.result();
    };
    editor->mnuInsertTable_Click();
    editor->execDialog = [&](QDialog& d) {
        auto& image = static_cast<frmInsertImage&>(d);
        image.chooseFile = [&] { return home.file("chm/000012/000012_7_1.png"); };
        image.cmdBrowse->click();
        image.cmdOK->click();
        return d.result();
    };
    editor->mnuImage_Click();
    idle();
    const QString edited = html();
    EXPECT_TRUE(edited.contains("<b>word</b>")) << qPrintable(edited);
    EXPECT_TRUE(edited.contains("<font size=\"3\" color=\"#ff0000\">一个</font>")) << qPrintable(edited);
    EXPECT_EQ(edited.count("<tr>"), 3);
    // Only the number of rows was set, so 6 cells in 3 rows show the dialog's own 2 columns, each
    // 100 / 2 = 50% wide.
    EXPECT_EQ(edited.count("<td width=\"50%\">"), 6);
    EXPECT_FALSE(edited.contains("在此"));
    EXPECT_TRUE(edited.contains("src=\"file://" + home.file("chm/000012/000012_7_1.png") + "\""));

    closeBy([&] { editor->command("Toolbar1.Save")->trigger(); });
    EXPECT_TRUE(editor->answer().has_value());
    // The edits go into the page; what the user did not touch keeps its own text.
    EXPECT_TRUE(ctx->DialogParam.startsWith("<!DOCTYPE html>\r\n<html><head><meta charset=gb2312><title>t</title>"))
        << qPrintable(ctx->DialogParam);
    EXPECT_TRUE(ctx->DialogParam.contains("<b>word</b>"));
    // The working copy temp.htm lies beside the page while the editor is open and must be gone
    // once it closes.
    EXPECT_FALSE(core::FileExists(home.file("chm/000012/temp.htm")));
}

TEST_F(HtmlEditor, InsertionsStayInsideTheChapterBody)
{
    // A chapter page as the program's first style writes it.
    QFile model(testsupport::fixturesDir() + QStringLiteral("/../../model/vbArticle1.htm"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    // The model is GBK on disk and is decoded first, so the placeholders are replaced in Unicode
    // text.
    write(core::charset::fromGbk(model.readAll())
              .replace("[[title]]", "第一章")
              .replace("[[Content]]", "第一句，第二句。<br>第二行"));
    open();
    // One hook serves both insertions; the cast tells which dialog was opened.
    editor->execDialog = [](QDialog& d) {
        if (auto* image = qobject_cast<frmInsertImage*>(&d)) {
            image->txtImage->setText("x.png");
            image->cmdOK->click();
        } else if (auto* table = qobject_cast<frmTableInsert*>(&d)) {
            table->txtRows->setText("2");
            table->cmdOK->click();
        }
        return d.result();
    };
    // Inside a sentence; then where a click after the last line leaves the caret, at the end of the text element.
    selectText("第二句");
    // Collapsing the selection puts the picture in front of the words instead of replacing them.
    js("getSelection().collapseToStart(); true");
    editor->command("mnuImage")->trigger();
    idle();
    // An offset equal to the number of children lies behind the last child but still inside the
    // element, so the table has to land before the end marker.
    js("var c = document.getElementById('content'), r = document.createRange(); r.setStart(c, c.childNodes.length);"
       "getSelection().removeAllRanges(); getSelection().addRange(r); true");
    editor->command("mnuInsertTable")->trigger();
    idle();
    closeBy([&] { editor->command("Toolbar1.Save")->trigger(); });
    const QString saved = ctx->DialogParam;
    // A second id here would mean the insertion had split the content element in two.
    EXPECT_EQ(saved.count("id=\"content\""), 1) << qPrintable(saved);
    const QString body = core::GetBetween(saved, "<!--BookContent Start-->", "<!--BookContent End-->");
    EXPECT_TRUE(body.startsWith("第一句，<img src=\"x.png\">第二句。<br>第二行<table")) << qPrintable(saved);
    EXPECT_TRUE(body.endsWith("</table>")) << qPrintable(saved);
}

TEST_F(HtmlEditor, EveryWayOutButSaveReportsCancellation)
{
    write("<html><body><p>abc</p></body></html>");
    // Kept to prove that a dropped edit leaves the file on disk byte for byte as it was.
    const QByteArray bytes = home.read("chm/000012/7.htm");
    int asked = 0;
    const std::function<void()> ways[] = {[&] { editor->command("mnuExit")->trigger(); },
                                          [&] { editor->command("Toolbar2.Exit")->trigger(); },
                                          [&] { editor->close(); }};
    for (const auto& way : ways) {
        open();
        EXPECT_TRUE(core::FileExists(home.file("chm/000012/temp.htm")));
        // A replace in the find dialog clears the program-wide flag on the way.
        editor->execDialog = [](QDialog& d) {
            auto& find = static_cast<frmFindReplace&>(d);
            find.txtFindText->setText("abc");
            find.txtReplaceText->setText("xyz");
            find.cmdReplaceAll->click();
            return 0;
        };
        editor->mnuFind_Click();
        idle();
        // The edit is asked about; 否 drops it.
        editor->askSave = [&] {
            // The count shows that each way out asks exactly once: three ways, three questions.
            ++asked;
            return int(QMessageBox::No);
        };
        closeBy(way);
        EXPECT_FALSE(editor->answer().has_value());
        EXPECT_EQ(ctx->DialogParam, path);
        EXPECT_FALSE(core::FileExists(home.file("chm/000012/temp.htm")));
        EXPECT_EQ(home.read("chm/000012/7.htm"), bytes);
    }
    EXPECT_EQ(asked, 3);
}

TEST_F(HtmlEditor, TabsCarryEditsAndSetTheCommands)
{
    write("<html>\r\n<body><p>one</p></body>\r\n</html>");
    open();
    tab(EditorTab::Source);
    EXPECT_TRUE(enabled("Toolbar1.Cut") && enabled("Toolbar1.Find") && enabled("mnuFind"));
    // The menu's cut is off here although the toolbar's cut is on, so the two are checked apart.
    EXPECT_FALSE(enabled("mnuCut") || enabled("Toolbar1.Undo") || enabled("Toolbar1.Table") ||
                 enabled("Toolbar2.Bold") || editor->cboFontName->isEnabled());
    EXPECT_EQ(editor->txtContent->textCursor().position(), 0);
    editor->setSourceText("<html>\r\n<body><p>two</p></body>\r\n</html>");

    tab(EditorTab::Preview);
    // Some listed names may have no action, hence the null check. In the preview only names
    // containing Save, Exit or Help stay enabled.
    for (const QString& name : editor::HtmlEditState::commandNames())
        if (editor->command(name)) {
            EXPECT_EQ(enabled(name), name.contains("Save") || name.contains("Exit") || name.contains("Help"))
                << qPrintable(name);
        }
    tab(EditorTab::Design);
    EXPECT_TRUE(html().contains("<p>two</p>"));
    // From the preview back to the design view nothing is reloaded.
    js("document.body.appendChild(document.createElement('hr'))");
    tab(EditorTab::Preview);
    tab(EditorTab::Design);
    // The rule was added to the live document alone, so a reload from the source text would have
    // lost it.
    EXPECT_TRUE(html().contains("<hr>"));
    EXPECT_TRUE(enabled("mnuCut") && enabled("Toolbar2.Bold") && editor->cboFontSize->isEnabled());

    // Source-tab Save returns the text exactly as typed, line ends included.
    tab(EditorTab::Source);
    // QPlainTextEdit hands out its text with bare line feeds, so getting \r\n back shows that the
    // editor restores the line ends.
    editor->setSourceText("<p>typed\r\nby hand</p>\r\n");
    closeBy([&] { editor->command("mnuSave")->trigger(); });
    EXPECT_TRUE(editor->answer().has_value());
    EXPECT_EQ(ctx->DialogParam, "<p>typed\r\nby hand</p>\r\n");
}

TEST_F(HtmlEditor, SourceClipboardCommandsAndDesignOnlyInsertions)
{
    write("<p>abc</p>");
    open();
    tab(EditorTab::Source);
    editor->setSourceText("<p>abc</p>");
    QApplication::clipboard()->setText("kept");
    editor->mnuCut_Click(); // nothing selected: clipboard and text stay
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    QTextCursor c = editor->txtContent->textCursor();
    // The tag <p> fills offsets 0 to 2, so 3 to 6 selects exactly "abc". After the cut the caret
    // stays at 3, and the paste restores the text.
    c.setPosition(3);
    c.setPosition(6, QTextCursor::KeepAnchor);
    editor->txtContent->setTextCursor(c);
    editor->mnuCut_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    EXPECT_EQ(editor->sourceText(), "<p></p>");
    editor->mnuPaste_Click();
    EXPECT_EQ(editor->sourceText(), "<p>abc</p>");
    editor->mnuImage_Click();
    editor->mnuLink_Click();
    EXPECT_EQ(sink.messages, QStringList(2, "请在编辑页面进行此项操作"));
    // The preview refuses the insertion silently: the count stays at the two messages from the
    // source tab.
    tab(EditorTab::Preview);
    editor->mnuImage_Click();
    EXPECT_EQ(sink.messages.size(), 2);

    tab(EditorTab::Design);
    editor->execDialog = [](QDialog& d) {
        auto& image = static_cast<frmInsertImage&>(d);
        // Blanks alone count as an empty path.
        image.txtImage->setText("   ");
        image.cmdOK->click();
        return 0;
    };
    editor->mnuImage_Click();
    EXPECT_EQ(sink.messages.last(), "图片文件路径不能为空");
    selectText("abc");
    // The address mixes & with single quotes, which would end a carelessly quoted script string.
    // Both must reach the link as typed; the & reads &amp; only because the page is shown as
    // markup.
    editor->askLink = [] { return QString("https://example.com/a?b=1&c='2'"); };
    editor->mnuLink_Click();
    idle();
    EXPECT_TRUE(html().contains("<a href=\"https://example.com/a?b=1&amp;c='2'\">abc</a>")) << qPrintable(html());
}

TEST_F(HtmlEditor, FindAndReplaceInTheDesignView)
{
    write("<html><body><p>ABC abc aBc</p><p>concatenate</p><p>a a</p></body></html>");
    open();
    frmFindReplace find(*editor);
    // The dialog's search also waits on the design view, so each step ends when the dialog itself
    // is idle.
    auto run = [&](const std::function<void()>& step) {
        step();
        ASSERT_TRUE(QTest::qWaitFor([&] { return find.isIdle(); }, 20000));
    };
    find.txtFindText->setText("abc");
    js("pel.caretTop()");
    run([&] { find.FindNext(); });
    EXPECT_EQ(js("pel.selectedText()").toString(), "ABC");
    find.chkMatchCase->setChecked(true);
    // Back to the top, or the search would start from the hit just selected.
    js("pel.caretTop()");
    run([&] { find.FindNext(); });
    EXPECT_EQ(js("pel.selectedText()").toString(), "abc");

    // Absent: the wrap question, again after each Yes, until No.
    find.chkMatchCase->setChecked(false);
    // "cat" occurs only inside "concatenate", so as a whole word it cannot be found and the wrap
    // question must come.
    find.chkMatchWord->setChecked(true);
    find.txtFindText->setText("cat");
    int asked = 0;
    sink.answer = true;
    // With Yes as the standing answer the search would ask forever. The timer fires while the
    // search waits and switches the answer to No once three questions have been counted.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        asked = sink.questions.size();
        if (asked >= 3)
            sink.answer = false;
    });
    stopper.start(1);
    run([&] { find.FindNext(); });
    stopper.stop();
    // At least three, not exactly: more questions may be asked before the timer gets its turn.
    EXPECT_GE(sink.questions.size(), 3);
    EXPECT_EQ(sink.questions.first(), "搜索完成，是否要从顶部开始重新搜索？");
    sink.answer = true;

    // Replace: a selection that is not the find text is left alone, and the next hit is found.
    find.chkMatchWord->setChecked(false);
    find.txtFindText->setText("abc");
    find.txtReplaceText->setText("x");
    selectText("concatenate");
    run([&] { find.cmdReplace_Click(); });
    EXPECT_TRUE(html().contains("concatenate"));
    run([&] { find.cmdReplaceAll_Click(); });
    EXPECT_EQ(sink.messages.last(), "3处文本被替换");
    EXPECT_TRUE(html().contains("<p>x x x</p>"));
    run([&] { find.cmdReplaceAll_Click(); });
    EXPECT_EQ(sink.messages.last(), "要查找的内容没有找到");
    // The replacement contains the search text, so the run must go on behind what it has just
    // written or it would find its own output again.
    find.txtFindText->setText("a");
    find.txtReplaceText->setText("aa");
    run([&] { find.cmdReplaceAll_Click(); });
    EXPECT_EQ(sink.messages.last(), "4处文本被替换"); // two in "a a", two in concatenate
    EXPECT_TRUE(html().contains("<p>aa aa</p>"));
    find.txtFindText->clear();
    run([&] { find.FindNext(); });
    EXPECT_EQ(sink.messages.last(), "请输入查找内容");
    find.txtFindText->setText("kept");
    // Closing the dialog hands the search text to the context, even though no search was run for
    // it.
    find.reject();
    EXPECT_EQ(ctx->LastFindText, "kept");
}

TEST_F(HtmlEditor, FindInTheSourceViewSelectsHitsOneAfterAnother)
{
    write("<p>x</p>");
    open();
    tab(EditorTab::Source);
    editor->setSourceText("abc abc abc");
    QList<int> starts;
    // A hit accepts the dialog, so each search uses a fresh one and goes on from the editor's
    // selection.
    for (int i = 0; i < 5; ++i) {
        frmFindReplace find(*editor);
        find.txtFindText->setText("abc");
        find.FindNext();
        starts << (find.result() == QDialog::Accepted ? editor->txtContent->textCursor().selectionStart() : -1);
    }
    // Hits at 0, 4 and 8, then a miss recorded as -1 with the one message; the search after the
    // miss starts again at the top.
    EXPECT_EQ(starts, (QList<int>{0, 4, 8, -1, 0}));
    EXPECT_EQ(sink.messages, QStringList{"没有找到匹配字符"});

    frmFindReplace find(*editor);
    find.txtFindText->setText("a");
    find.txtReplaceText->setText("aa");
    // Both single letters double to give "aaXaa"; the inserted letters are not replaced a second
    // time.
    editor->setSourceText("aXa");
    find.cmdReplaceAll_Click();
    EXPECT_EQ(editor->sourceText(), "aaXaa");
}
