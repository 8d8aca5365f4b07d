/*
 * Drives the cover editor, the e-book window settings and the collection dialog directly, by
 * calling their slots, clicking their buttons and reading their widgets. The fixture gives them a
 * current novel and its page folder in a temporary data folder. Messages and questions end up in
 * sink, whose answer field supplies the reply, so the tests check the wording and what happens on
 * yes or no. Results are then read back from the files and from ctx->settings.
 */
#include "ebooks/ui/frmchm.h"
#include "ebooks/ui/frmchmcollection.h"
#include "ebooks/ui/frmchmset.h"

#include "core/library/settingsstore.h"

#include "../core/ebooksdb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

using namespace ebooks;

class ChmDialogs : public EbooksDb
{
protected:
    void SetUp() override
    {
        EbooksDb::SetUp();
        // The cover editor takes its novel from here: its label is expected to show chm/000001/.
        ctx->CurrentNovelID = "000001";
        QDir().mkpath(home.file("chm/000001"));
    }
};

TEST_F(ChmDialogs, CoverEditorOpensOnTheRootAndMakesTheCoverFromTheTemplate)
{
    frmChm editor(*ctx);
    EXPECT_TRUE(editor.txtContent->toPlainText().isEmpty());
    EXPECT_EQ(editor.lblResume->text(), "文件路径：" + home.file("chm/000001/"));
    const QString cover = core::ReadTextFile(home.file("chm/000001/index.htm"));
    for (const char* placeholder : {"[[BookName]]", "[[author]]", "[[brief]]", "[[BookImg]]", "[[chmAuthor]]"})
        EXPECT_TRUE(cover.contains(placeholder)) << placeholder;

    // Saving with the root selected writes nothing and says nothing.
    editor.SaveCurrentPage();
    EXPECT_TRUE(sink.messages.isEmpty());

    editor.treeView1_NodeClick(editor.treeView1->topLevelItem(0)->child(0));
    // QTextEdit hands back bare LF line ends, so the file's CR LF is folded before comparing.
    EXPECT_EQ(editor.txtContent->toPlainText(), QString(cover).replace("\r\n", "\n"));
    EXPECT_FALSE(editor.modified());
    // Saved unchanged, the page keeps its CR LF line ends.
    editor.SaveCurrentPage();
    EXPECT_EQ(core::ReadTextFile(home.file("chm/000001/index.htm")), cover);
    EXPECT_EQ(sink.messages, QStringList({"已保存"}));
    EXPECT_EQ(editor.txtName->text(), "封面");
    EXPECT_EQ(editor.txtContent->textCursor().position(), 0);
}

TEST_F(ChmDialogs, FindWalksTheMatchesAndReplaceAsksFirst)
{
    home.write("chm/000001/List.htm", "ab xx AB yy");
    frmChm editor(*ctx);
    editor.treeView1_NodeClick(editor.treeView1->topLevelItem(0)->child(1));
    editor.txtFind->setText("ab");
    QList<int> starts;
    // The caret is moved to the end after every search, so the search has to remember its own
    // place. Case is ignored: matches start at 0 and 6, the third call finds nothing (-1) and
    // reports it, and the fourth starts over at 0.
    for (int i = 0; i < 4; ++i) {
        editor.cmdFind_Click();
        starts << (editor.txtContent->textCursor().hasSelection() ? editor.txtContent->textCursor().selectionStart()
                                                                  : -1);
        editor.txtContent->moveCursor(QTextCursor::End);
    }
    EXPECT_EQ(starts, QList<int>({0, 6, -1, 0}));
    EXPECT_EQ(sink.messages, QStringList({"没有找到匹配字符"}));

    editor.txtReplace->setText("CD");
    sink.answer = false;
    editor.cmdReplace_Click();
    EXPECT_EQ(editor.txtContent->toPlainText(), "ab xx AB yy");
    sink.answer = true;
    // Replacing does respect case, unlike finding: "ab" becomes "CD" while "AB" stays.
    editor.cmdReplace_Click();
    EXPECT_EQ(sink.questions.last(), "是否将内容里的\"ab\"替换为\"CD\"");
    EXPECT_EQ(editor.txtContent->toPlainText(), "CD xx AB yy");

    // Unsaved edits: Cancel stays, No drops them, the close counts as 退出.
    int answer = QMessageBox::Cancel;
    // The reply is captured by reference, so changing answer below changes what the next question
    // gets.
    editor.askSave = [&] { return answer; };
    QList<int> answers; // how the editor closed
    QObject::connect(&editor, &QDialog::finished, [&](int result) { answers << result; });
    editor.btnGen->trigger();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(editor.modified());
    answer = QMessageBox::No;
    editor.reject(); // the close box
    // The replaced text existed only in the editor, so after No the file still holds its first
    // content.
    EXPECT_EQ(answers, QList<int>{QDialog::Rejected});
    EXPECT_EQ(home.read("chm/000001/List.htm"), "ab xx AB yy");
}

TEST_F(ChmDialogs, EbookWindowSettingsStoreTrimmedTextsAndFlagsOnlyOnOk)
{
    home.write("book.ini", "[Chm]\r\nchmBookmark=\r\n");
    ctx->settings.chmBookmark = "";
    ctx->settings.chmJump1Title = "old";
    const QByteArray before = home.read("book.ini");
    {
        // The block destroys the cancelled dialog before the checks, so a write made while it
        // closes would show up too.
        frmChmSet dialog(*ctx);
        EXPECT_FALSE(dialog.checks["chmBookmark"]->isChecked());
        EXPECT_EQ(dialog.texts["chmJump1Title"]->text(), "old");
        dialog.texts["chmJump1Title"]->setText("changed");
        dialog.cmdCancel->click();
    }
    EXPECT_EQ(ctx->settings.chmJump1Title, "old");
    EXPECT_EQ(home.read("book.ini"), before);

    frmChmSet dialog(*ctx);
    dialog.checks["chmJump1"]->setChecked(true);
    dialog.texts["chmJump1Title"]->setText("  标题 ");
    dialog.texts["chmJump1Url"]->clear();
    dialog.cmdOK->click();
    // The box was never touched: an empty setting loads as unchecked, and OK stores it as an
    // explicit "0".
    EXPECT_EQ(ctx->settings.chmBookmark, "0");
    EXPECT_EQ(ctx->settings.chmJump1, "1");
    EXPECT_EQ(ctx->settings.chmJump1Title, "标题");
    const QString ini = core::ReadTextFile(home.file("book.ini"));
    EXPECT_TRUE(ini.contains("chmJump1Title=标题"));
    EXPECT_TRUE(ini.contains("chmBookmark=0"));
}

TEST_F(ChmDialogs, CollectionDialogRefusesBadNamesAndCopiesOutsidePictures)
{
    frmChmCollection dialog(*ctx, "玄幻合集", {}, 1);
    EXPECT_EQ(dialog.txtName->text(), "玄幻合集");
    EXPECT_FALSE(dialog.chkIndex->isChecked());
    dialog.txtName->setText("a#b");
    dialog.cmdOK_Click();
    EXPECT_EQ(sink.messages, QStringList({"合集名称不能包含<>?:\"|*%#等特殊符号，请重新输入"}));
    EXPECT_FALSE(dialog.bIsMaking);

    testsupport::TempDataDir outside;
    // The file has no extension but its folder name holds a dot, so the extension must come from
    // the file name alone. The copy then gets .jpg, whatever the bytes say.
    outside.write("pics.d/cover", "GIF89a");
    sink.answer = true;
    const QString first = dialog.takePicture(outside.file("pics.d/cover"));
    // Taking the same picture twice must give a second name, so that one copy never overwrites
    // another.
    const QString second = dialog.takePicture(outside.file("pics.d/cover"));
    EXPECT_TRUE(first.startsWith(home.file("chm/")) && first.endsWith(".jpg")) << qPrintable(first);
    EXPECT_NE(first, second);
    EXPECT_EQ(home.read(QDir(home.path()).relativeFilePath(second)), "GIF89a");
    // A picture already in the data folder is used in place, without the question.
    sink.questions.clear();
    EXPECT_EQ(dialog.takePicture(first), first);
    EXPECT_TRUE(sink.questions.isEmpty());
}
