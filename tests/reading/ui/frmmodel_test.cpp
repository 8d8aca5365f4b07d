#include "core/fileroutines.h"
#include "core/programcontext.h"
#include "reading/ui/frmmodel.h"
#include "support/tempdatadir.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using reading::frmModel;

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

    form.askName = [] { return QStringLiteral("我的样式"); };
    form.extAddCls_Click();
    EXPECT_EQ(form.treeView1->currentItem()->text(0), QStringLiteral("我的样式"));
    EXPECT_TRUE(form.txtName->isEnabled());
    form.txtContent->setPlainText("<b>[[title]]</b>[[Content]]xABCyabc");
    form.txtFind->setText("abc");
    form.cmdFind_Click();
    EXPECT_EQ(form.txtContent->textCursor().selectionStart(), 28); // "ABC": letter case is ignored
    form.extSave_Click();
    EXPECT_EQ(sink.messages.last(), QStringLiteral("已保存"));
    EXPECT_EQ(core::ReadTextFile(dir.file("usermodel/我的样式/chaptermodel.htm")),
              QStringLiteral("<b>[[title]]</b>[[Content]]xABCyabc"));
    form.ShowPreview();
    EXPECT_TRUE(core::FileExists(dir.file("usermodel/我的样式/temp.htm")));
}
