#include "core/storage/fileroutines.h"
#include "core/programcontext.h"
#include "reading/ui/frmmodel.h"
#include "core/widgets/mnemonics.h"
#include "support/focus.h"
#include "support/shownlabel.h"
#include "support/tempdatadir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using reading::frmModel;

namespace {

// A data folder and its program context, whose messages are kept.
class TemplateWindow : public ::testing::Test
{
protected:
    void SetUp() override { ctx.setMessageSink(&sink); }
    testsupport::TempDataDir dir;
    core::ProgramContext ctx{dir.path()};
    core::RecordingMessageSink sink;
};

} // namespace

// The window opens on the system styles; its hint names the body markers exactly as a style's page holds them (whole
// comments, found in the system style); a style is added and saved.
TEST_F(TemplateWindow, OpensOnTheSystemRootAndAddsAStyle)
{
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
            again->click();
        return true;
    }
    QAbstractButton* again = nullptr;
    QStringList messages, questions;
};

} // namespace

TEST_F(TemplateWindow, ASecondDeleteWhileTheQuestionIsOpenIsRefused)
{
    SecondDeleteWhileAsking asking;
    ctx.setMessageSink(&asking);
    frmModel form(ctx);
    form.askName = [] { return QStringLiteral("甲"); };
    form.extAddCls_Click();
    form.askName = [] { return QStringLiteral("乙"); };
    form.extAddCls_Click();
    QTreeWidgetItem* users = form.treeView1->topLevelItem(1);
    ASSERT_EQ(users->childCount(), 2);
    form.treeView1->setCurrentItem(users->child(0));

    auto* remove = form.findChild<QToolButton*>(QStringLiteral("cmdDelete"));
    ASSERT_NE(remove, nullptr);
    asking.again = remove;
    remove->click();
    EXPECT_EQ(asking.questions, QStringList{"您确定删除该项吗?"});
    ASSERT_EQ(users->childCount(), 1);
    EXPECT_EQ(users->child(0)->text(0), QStringLiteral("乙"));
    EXPECT_TRUE(core::FolderExists(dir.file("usermodel/乙")));
    EXPECT_FALSE(core::FolderExists(dir.file("usermodel/甲")));
}

// A style reached with the keys in the tree is shown as a clicked one is: its source is loaded, so 浏览 and 保存 take
// what the style holds (with the user's edit), never the empty source of the root before it.
TEST_F(TemplateWindow, AStyleReachedWithTheKeysIsShown)
{
    frmModel form(ctx);
    form.show();
    // It opens in the tree: Down is the first key a user gives it.
    ASSERT_TRUE(testsupport::activate(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.treeView1);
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

// The window's commands carry access keys, the letters the tree's popup gives the same commands (增加(A), 删除(D),
// 保存(S)) and 退出(X) as everywhere, and Alt with a letter runs its command.
TEST_F(TemplateWindow, ItsCommandsHaveTheKeysThePopupHas)
{
    frmModel form(ctx);
    form.show();
    core::widgets::GiveWindowMnemonics(&form); // as the program gives every window its keys when it shows
    const QStringList popup = core::widgets::GiveMnemonics({QStringLiteral("增加"), QStringLiteral("删除"),
                                                            QStringLiteral("保存")});
    const struct
    {
        const char* button;
        QChar letter;
    } commands[] = {{"cmdAdd", core::widgets::MnemonicOf(popup[0])},
                    {"cmdDelete", core::widgets::MnemonicOf(popup[1])},
                    {"cmdSave", core::widgets::MnemonicOf(popup[2])},
                    {"cmdExit", u'X'}};
    for (const auto& c : commands) {
        auto* button = form.findChild<QToolButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_FALSE(c.letter.isNull());
        EXPECT_EQ(core::widgets::MnemonicOf(button->text()), c.letter) << qPrintable(button->text());
    }
    int asked = 0;
    form.askName = [&asked] {
        ++asked;
        return QString();
    };
    ASSERT_TRUE(testsupport::activate(&form));
    ASSERT_TRUE(testsupport::focusOn(form.treeView1));
    QTest::keyClick(form.treeView1, Qt::Key(commands[0].letter.unicode()), Qt::AltModifier);
    // The key presses the button as a click would, after the moment it shows pressed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 30000))
        << "Alt+" << commands[0].letter.toLatin1() << " adds a style";
}
