#include "core/fileroutines.h"
#include "core/programcontext.h"
#include "reading/ui/frmmodel.h"
#include "support/focus.h"
#include "support/shownlabel.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using reading::frmModel;

// The window opens on the system styles; its hint names the body markers exactly as a style's page holds them (whole
// comments, found in the system style); a style is added and saved.
TEST(TemplateWindow, OpensOnTheSystemRootAndAddsAStyle)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    frmModel form(ctx);
    ASSERT_EQ(form.treeView1->topLevelItemCount(), 2);
    EXPECT_EQ(form.treeView1->currentItem()->text(0), QStringLiteral("系统"));
    EXPECT_TRUE(form.txtContent->toPlainText().isEmpty());
    EXPECT_TRUE(form.treeView1->topLevelItem(1)->isExpanded());
    EXPECT_EQ(form.treeView1->topLevelItem(0)->child(1)->text(0), QStringLiteral("简洁样式"));
    QString hint;
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("BookContent")))
            hint = testsupport::shownText(*label);
    form.treeView1_NodeClick(form.treeView1->topLevelItem(0)->child(0));
    const QString page = form.txtContent->toPlainText();
    for (const char* marker : {"<!--BookContent Start-->", "<!--BookContent End-->"}) {
        EXPECT_TRUE(hint.contains(QLatin1String(marker))) << marker << "\n" << qPrintable(hint);
        EXPECT_TRUE(page.contains(QLatin1String(marker))) << marker;
    }
    EXPECT_FALSE(hint.contains(QStringLiteral("--!>"))) << qPrintable(hint);

    form.askName = [] { return QStringLiteral("我的样式"); };
    form.extAddCls_Click();
    EXPECT_EQ(form.treeView1->currentItem()->text(0), QStringLiteral("我的样式"));
    EXPECT_TRUE(form.txtName->isEnabled());
    const QString source =
        QStringLiteral("<!--Pelvora样式--><b>[[title]]</b><!--BookContent Start-->[[Content]]<!--BookContent End-->"
                       "xABCyabc");
    form.txtContent->setPlainText(source);
    form.txtFind->setText("abc");
    form.cmdFind_Click();
    EXPECT_EQ(form.txtContent->textCursor().selectionStart(), 90); // "ABC": letter case is ignored
    form.extSave_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已保存"));
    EXPECT_EQ(core::ReadTextFile(dir.file("usermodel/我的样式/chaptermodel.htm")), source);
    form.ShowPreview();
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/我的样式/temp.htm")));
}

namespace {

// Answers Yes, but first does what a screen reader can do while the question is open: trigger the window's 删除
// again.
class SecondDeleteWhileAsking : public core::MessageSink
{
public:
    void message(const QString& text, core::MessageIcon, const QString&) override { messages << text; }
    bool ask(const QString& text, core::MessageIcon, const QString&) override
    {
        questions << text;
        if (questions.size() == 1 && again)
            again->trigger();
        return true;
    }
    QAction* again = nullptr;
    QStringList messages, questions;
};

} // namespace

TEST(TemplateWindow, ASecondDeleteWhileTheQuestionIsOpenIsRefused)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    SecondDeleteWhileAsking sink;
    ctx.setMessageSink(&sink);
    frmModel form(ctx);
    form.askName = [] { return QStringLiteral("甲"); };
    form.extAddCls_Click();
    form.askName = [] { return QStringLiteral("乙"); };
    form.extAddCls_Click();
    QTreeWidgetItem* users = form.treeView1->topLevelItem(1);
    ASSERT_EQ(users->childCount(), 2);
    form.treeView1->setCurrentItem(users->child(0));

    QAction* remove = nullptr;
    for (QAction* a : form.findChild<QToolBar*>()->actions())
        if (a->text() == QStringLiteral("删除"))
            remove = a;
    ASSERT_NE(remove, nullptr);
    sink.again = remove;
    remove->trigger();
    EXPECT_EQ(sink.questions, QStringList{"您确定删除该项吗?"});
    ASSERT_EQ(users->childCount(), 1);
    EXPECT_EQ(users->child(0)->text(0), QStringLiteral("乙"));
    EXPECT_TRUE(core::FolderExists(dir.file("usermodel/乙")));
    EXPECT_FALSE(core::FolderExists(dir.file("usermodel/甲")));
}

// A style reached with the keys in the tree is shown as a clicked one is: its source is loaded, so 浏览 and 保存 take
// what the style holds (with the user's edit), never the empty source of the root before it.
TEST(TemplateWindow, AStyleReachedWithTheKeysIsShown)
{
    testsupport::TempDataDir dir;
    core::ProgramContext ctx(dir.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    frmModel form(ctx);
    form.show();
    ASSERT_TRUE(testsupport::focusOn(form.treeView1));
    ASSERT_TRUE(form.txtContent->toPlainText().isEmpty());
    QTest::keyClick(form.treeView1, Qt::Key_Down);
    EXPECT_EQ(form.treeView1->currentItem()->text(0), QStringLiteral("普通样式"));
    EXPECT_EQ(form.txtName->text(), QStringLiteral("普通样式"));
    EXPECT_TRUE(form.txtContent->toPlainText().contains(QStringLiteral("[[Content]]")));
    form.txtContent->setPlainText(form.txtContent->toPlainText() + QStringLiteral("<!--mine-->"));
    // Its preview, on a data folder that has no model/ yet.
    form.ShowPreview();
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('\n'));
    EXPECT_TRUE(core::ReadTextFile(dir.file("model/temp.htm")).endsWith(QStringLiteral("<!--mine-->")));
    form.extSave_Click();
    EXPECT_EQ(sink.messages, QStringList{"已保存"});
    const QString saved = core::ReadTextFile(dir.file("model/vbArticle1.htm"));
    EXPECT_TRUE(saved.contains(QStringLiteral("[[Content]]")) && saved.endsWith(QStringLiteral("<!--mine-->")));
}
