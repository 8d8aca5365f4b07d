// The chapter find-and-replace window driven offscreen over the main window's tree and list.
#include "core/commands/editornames.h"
#include "core/commands/toolbarnames.h"
#include "editor/join/editorjoin.h"
#include "editor/ui/frmfindcontent.h"

#include "chapters/chaptersdb.h"
#include "mainwindow/commandtable.h"
#include "support/browserprobe.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

namespace cmd = core::cmd;

using editor::EditorJoin;
using editor::frmFindContent;

class FindWindowTest : public ChaptersDb
{
protected:
    frmFindContent* open()
    {
        join = std::make_unique<EditorJoin>(
            *ctx, *book, nullptr,
            EditorJoin::Window{[this](const QString& p) { opened << p; }, [this] { ++shown; }, {}, {}});
        join->mnuFind_Click();
        return join->findWindow();
    }
    std::unique_ptr<EditorJoin> join;
    QStringList opened;
    int shown = 0;
};

TEST_F(FindWindowTest, OpensOnlyForANovelWithChaptersAndRemembersPlainInputs)
{
    openWindow();
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(sink.messages, QStringList{"无章节内容。"});

    chapter("一", 1, "ABC");
    openWindow();
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "章节内容-查找/替换 ");
    EXPECT_FALSE(book->commands().requested(cmd::mnuFind));
    EXPECT_FALSE(book->commands().requested(cmd::tbrWeb::Find));

    w->chkTitle->setChecked(true);
    w->chkVolume->setChecked(true);
    EXPECT_FALSE(w->chkTitle->isChecked());
    w->txtFindText->setText("找");
    w->txtLeft->setText("左");
    w->chkAll->setChecked(true);
    w->close();
    EXPECT_TRUE(book->commands().requested(cmd::mnuFind));
    EXPECT_EQ(ctx->LastFindText, "找");

    frmFindContent* again = open();
    EXPECT_EQ(again->txtFindText->text(), "找");
    EXPECT_TRUE(again->txtLeft->text().isEmpty());
    EXPECT_TRUE(again->chkAll->isChecked());
    again->close();
    frmFindContent::LastFindAll = false;
}

TEST_F(FindWindowTest, ChecksThenFindsAndReplacesTheSelectedChapters)
{
    const qint64 a = chapter("一", 1, "ABC 正文");
    const qint64 b = chapter("二", 2, "ABC 其他");
    openWindow();
    select({2});
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    w->txtFindText->clear();
    w->cmdFind->click();
    EXPECT_EQ(sink.messages.last(), "请输入查找内容");

    w->txtFindText->setText("ABC");
    w->cmdFind->click();
    ASSERT_EQ(opened.size(), 1);
    const QString result = core::ReadTextFile(opened[0]);
    EXPECT_TRUE(result.contains(QString::number(b) + ".htm>二"));
    EXPECT_FALSE(result.contains(QString::number(a) + ".htm>"));
    EXPECT_TRUE(w->fraButton->isEnabled());

    w->txtReplaceText->setText("xyz");
    sink.answer = false;
    w->cmdReplace->click();
    EXPECT_TRUE(pageText(b).contains("ABC"));
    sink.answer = true;
    w->cmdReplace->click();
    EXPECT_EQ(sink.questions.last(), "您是否确定将选中章节中的\"ABC\"替换为\"xyz\"");
    EXPECT_TRUE(pageText(b).contains("xyz 其他"));
    EXPECT_TRUE(pageText(a).contains("ABC 正文"));
    EXPECT_EQ(shown, 1);

    w->optType[1]->click();
    w->txtLeft->clear();
    w->cmdReplace->click();
    EXPECT_EQ(sink.messages.last(), "请输入开始内容");
    w->close();
}

TEST_F(FindWindowTest, ReplacedTitleShowsInTheList)
{
    chapter("第一回", 1, "x");
    openWindow();
    select({1});
    frmFindContent* w = open();
    w->txtFindText->setText("回");
    w->txtReplaceText->setText("章");
    w->chkTitle->setChecked(true);
    w->cmdReplace->click();
    EXPECT_EQ(book->list().row(1).cells[0], "第一章");
    w->close();
}

TEST_F(FindWindowTest, TheResultPageShowsAHostileTitleWithoutRunningIt)
{
    const QString hostile = "<img src=x onerror=\"document.title='ran'\">";
    chapter(hostile + "甲", 1, "&lt;img src=y onerror=&quot;document.title='ran2'&quot;&gt;甲 正文");
    openWindow();
    select({1});
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    w->txtFindText->setText("甲");
    w->cmdFind->click();
    ASSERT_EQ(opened.size(), 1);
    // As the pane shows it: no picture element, no handler run, the title and the line readable as text.
    const QString seen =
        testsupport::evaluateInPage(QUrl::fromLocalFile(opened[0]),
                                    "document.images.length + '|' + document.title + '|' + document.body.innerText");
    EXPECT_TRUE(seen.startsWith("0|搜索结果|")) << seen.toStdString();
    EXPECT_TRUE(seen.contains(hostile + "甲")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("<img src=y onerror=\"document.title='ran2'\">甲 正文")) << seen.toStdString();
    w->close();
}

TEST_F(FindWindowTest, TheModeFrameFollowsTheRadioHoweverItIsChecked)
{
    chapter("一", 1, "x");
    openWindow();
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    // A screen reader toggles the radio, code checks it.
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(w->optType[1]);
    ASSERT_TRUE(radio && radio->actionInterface());
    radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(w->optType[1]->isChecked());
    EXPECT_TRUE(w->fra[1]->isVisible());
    EXPECT_FALSE(w->fra[0]->isVisible());

    w->optType[0]->setChecked(true);
    EXPECT_TRUE(w->fra[0]->isVisible());
    EXPECT_FALSE(w->fra[1]->isVisible());
    // Typing now goes into the plain mode's box, and its check is the one that speaks.
    w->txtFindText->clear();
    w->cmdFind->click();
    EXPECT_EQ(sink.messages.last(), "请输入查找内容");
    w->close();
}

TEST_F(FindWindowTest, ARunRefusesTheOtherCommandsUntilItHasFinishedAndSaysSo)
{
    const qint64 a = chapter("一", 1, "甲<img src=\"a.jpg\">乙");
    const qint64 b = chapter("二", 2, "丙<img src=\"b.jpg\">丁");
    openWindow();
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    w->chkAll->setChecked(true);
    w->optType[3]->setChecked(true);
    QList<bool> liveDuringRun;
    int questionsDuringRun = -1;
    w->tool().progress = [&](int) {
        if (!liveDuringRun.isEmpty())
            return;
        for (QPushButton* other : {w->cmdAlltoHalf, w->cmdHalfToAll, w->cmdClearContent, w->cmdOCR, w->cmdFind})
            liveDuringRun << other->isEnabled();
        // The user tries another operation in the middle of the run.
        const int asked = int(sink.questions.size());
        w->cmdClearContent->click();
        questionsDuringRun = int(sink.questions.size()) - asked;
    };
    sink.answer = true;
    w->cmdDelPic->click();
    EXPECT_EQ(liveDuringRun, QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(questionsDuringRun, 0);
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    // The first run went through every chapter, and nothing was emptied.
    EXPECT_TRUE(pageText(a).contains("甲乙")) << qPrintable(pageText(a));
    EXPECT_TRUE(pageText(b).contains("丙丁")) << qPrintable(pageText(b));
    EXPECT_TRUE(w->cmdClearContent->isEnabled());
    EXPECT_TRUE(w->lblOp->isVisible());
    EXPECT_EQ(w->lblOp->text(), "处理完毕。");
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    w->close();
}
