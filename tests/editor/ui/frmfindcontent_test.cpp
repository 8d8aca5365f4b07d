// The chapter find-and-replace window driven offscreen over the main window's tree and list.
#include "core/commands/editornames.h"
#include "core/commands/toolbarnames.h"
#include "editor/join/editorjoin.h"
#include "editor/ui/frmfindcontent.h"

#include "chapters/chaptersdb.h"
#include "mainwindow/commandtable.h"
#include "support/browserprobe.h"
#include "support/rungate.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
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
    // The run a click started goes on beside the window: waits for its end.
    static void finish(frmFindContent* w)
    {
        if (!w->run().running())
            return;
        QSignalSpy ended(&w->run(), &editor::ChapterToolRun::finished);
        ASSERT_TRUE(ended.wait(30000));
    }
    using Gate = testsupport::RunGate;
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
    EXPECT_EQ(w->windowTitle(), "章节内容-查找/替换");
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
    EXPECT_TRUE(ctx->LastFindAll);
    again->close();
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
    finish(w);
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
    finish(w);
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
    finish(w);
    EXPECT_EQ(book->list().row(1).cells[0], "第一章");
    EXPECT_EQ(value("select Title from book_novelcontent").toString(), "第一章");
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
    finish(w);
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
    Gate gate;
    gate.hold(w->tool());
    sink.answer = true;
    w->cmdDelPic->click();
    // In the middle of the run the user tries the other operations.
    ASSERT_TRUE(gate.waitReached());
    QList<bool> liveDuringRun;
    for (QPushButton* other : {w->cmdAlltoHalf, w->cmdHalfToAll, w->cmdClearContent, w->cmdOCR, w->cmdFind})
        liveDuringRun << other->isEnabled();
    const int asked = int(sink.questions.size());
    w->cmdClearContent->click();
    w->ReplaceInChapters(editor::ChapterTextTool::ClearContent);
    EXPECT_EQ(int(sink.questions.size()), asked);
    gate.open();
    finish(w);
    EXPECT_EQ(liveDuringRun, QList<bool>({false, false, false, false, false}));
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    // The first run went through every chapter, and nothing was emptied.
    EXPECT_TRUE(pageText(a).contains("甲乙")) << qPrintable(pageText(a));
    EXPECT_TRUE(pageText(b).contains("丙丁")) << qPrintable(pageText(b));
    EXPECT_TRUE(w->cmdClearContent->isEnabled());
    EXPECT_TRUE(w->lblOp->isVisible());
    EXPECT_EQ(w->lblOp->text(), "处理完毕。");
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_FALSE(w->cmdStop->isVisible());
    w->close();
}

// Whatever its scope, a run goes on beside the window: the window answers the user meanwhile, shows the run's
// progress and Stop, and Stop ends the run before its next chapter and says how far it got.
TEST_F(FindWindowTest, ARunOverSelectedChaptersLeavesTheWindowLiveAndAnswersStop)
{
    const qint64 a = chapter("一", 1, "ABC 一");
    const qint64 z = chapter("零", 2, "没有要替换的字");
    const qint64 b = chapter("二", 3, "ABC 二");
    const qint64 c = chapter("三", 4, "ABC 三");
    openWindow();
    select({1, 2, 3, 4});
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    w->chkAll->setChecked(false); // scope 选中
    w->txtFindText->setText("ABC");
    w->txtReplaceText->setText("xyz");
    Gate gate(3);
    gate.hold(w->tool());
    sink.answer = true;
    w->cmdReplace->click();
    EXPECT_EQ(sink.questions.last(), "您是否确定将选中章节中的\"ABC\"替换为\"xyz\"");
    ASSERT_TRUE(gate.waitReached()); // the window turned its event loop while the run went on

    // The run is held at its third chapter: the window shows it and takes the user's clicks.
    EXPECT_TRUE(w->run().running());
    EXPECT_TRUE(w->ProgressBar1->isVisible());
    EXPECT_TRUE(w->cmdStop->isVisible());
    EXPECT_FALSE(w->fraButton->isEnabled());
    book->clearListSelection();
    book->selectRow(3, true);
    EXPECT_TRUE(book->isRowSelected(3));
    EXPECT_FALSE(book->isRowSelected(1));
    w->cmdStop->click();
    gate.open();
    QSignalSpy ended(&w->run(), &editor::ChapterToolRun::finished);
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_FALSE(ended.first().at(0).toBool()); // cut short

    EXPECT_TRUE(pageText(a).contains("xyz 一"));
    EXPECT_TRUE(pageText(z).contains("没有要替换的字"));
    EXPECT_TRUE(pageText(b).contains("ABC 二"));
    EXPECT_TRUE(pageText(c).contains("ABC 三"));
    EXPECT_TRUE(w->fraButton->isEnabled());
    EXPECT_FALSE(w->cmdStop->isVisible());
    // Not "处理完毕。": it did not finish, and says what it changed and what it left.
    EXPECT_TRUE(w->lblOp->isVisible());
    EXPECT_EQ(w->lblOp->text(), "已停止：处理了2个章节，其中1个有改动；其余2个章节未处理。");
    w->close();
}

// 图片→文字 recognises beside the window: the window answers meanwhile and shows the progress over the pictures and
// 停止. 停止 ends the recognition and leaves the page as it was; a page edited meanwhile keeps the edit; a
// recognition let be writes the texts in place of the pictures.
TEST_F(FindWindowTest, PictureToTextRecognisesBesideTheWindowWithProgressAndStop)
{
    const qint64 a = chapter("一", 1, "前<img src=\"p1.gif\">中<img src=\"p2.gif\">后");
    home.write("chm/000123/p1.gif", "GIF89a....");
    home.write("chm/000123/p2.gif", "GIF89a....");
    openWindow();
    select({1});
    frmFindContent* w = open();
    ASSERT_NE(w, nullptr);
    w->chkAll->setChecked(false);
    w->optType[3]->click();
    // Each picture waits on the run's thread until the test lets it go (at most 10 s: a recogniser called on the
    // window thread would otherwise hold it for good).
    struct Held
    {
        QSemaphore reached, release;
    };
    auto held = std::make_shared<Held>();
    w->recognise = [held](const QString& path, QString& text) {
        held->reached.release();
        held->release.tryAcquire(1, 10000);
        text = QFileInfo(path).baseName() + "<字>";
        return true;
    };
    auto reached = [&] { return QTest::qWaitFor([&] { return held->reached.tryAcquire(); }, 30000); };
    auto ended = [&] { return QTest::qWaitFor([&] { return !w->pictureRun().running(); }, 30000); };
    const QByteArray before = home.read("chm/000123/" + QString::number(a) + ".htm");

    w->cmdOCR->click();
    ASSERT_TRUE(reached()); // the window turned its event loop while the first picture was recognised
    EXPECT_TRUE(w->ProgressBar1->isVisible());
    EXPECT_EQ(w->ProgressBar1->value(), 0);
    EXPECT_TRUE(w->cmdStop->isVisible());
    EXPECT_FALSE(w->cmdOCR->isEnabled());
    EXPECT_FALSE(w->fraButton->isEnabled());
    held->release.release();
    ASSERT_TRUE(reached());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->ProgressBar1->value() == 50; }, 30000));
    w->cmdStop->click();
    held->release.release();
    ASSERT_TRUE(ended());
    EXPECT_EQ(home.read("chm/000123/" + QString::number(a) + ".htm"), before);
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    EXPECT_TRUE(w->cmdOCR->isEnabled());
    EXPECT_FALSE(w->cmdStop->isVisible());
    // Not silent: the window says that nothing was written.
    EXPECT_TRUE(w->lblOp->isVisible());
    EXPECT_EQ(w->lblOp->text(), "已停止：图片没有转为文字，本章没有改动。");

    // The page is edited while its pictures are recognised: the edit stays, and the user is told.
    w->cmdOCR->click();
    ASSERT_TRUE(reached());
    page("000123", a, "改过<img src=\"p1.gif\">", "一");
    const QByteArray edited = home.read("chm/000123/" + QString::number(a) + ".htm");
    held->release.release(2);
    ASSERT_TRUE(reached());
    ASSERT_TRUE(ended());
    EXPECT_EQ(home.read("chm/000123/" + QString::number(a) + ".htm"), edited);
    EXPECT_EQ(sink.messages, QStringList{"本章在识别期间已被改动，识别出的文字没有写入"});

    // Let be, the texts take the pictures' places once the last is recognised.
    sink.messages.clear();
    page("000123", a, "前<img src=\"p1.gif\">中<img src=\"p2.gif\">后", "一");
    held->release.release(2);
    w->cmdOCR->click();
    ASSERT_TRUE(ended());
    EXPECT_TRUE(pageText(a).contains("前p1&lt;字&gt;中p2&lt;字&gt;后")) << qPrintable(pageText(a));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    EXPECT_EQ(w->lblOp->text(), "处理完毕。");
    w->close();
}
