// The program's message boxes: modal, with the answer the user gives, whether a command or a run's task asks.
#include "app/messageboxsink.h"
#include "core/tasks/task.h"
#include "support/modaldialog.h"
#include "support/shownlabel.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Answers the next message box with `button`, noting the loop level it was shown in and whether it was modal.
testsupport::ModalAnswer answer(QObject* owner, QMessageBox::StandardButton button, int* level, bool* modal)
{
    return testsupport::onModalDialog<QMessageBox>(owner, [=](QMessageBox& box) {
        *level = QThread::currentThread()->loopLevel();
        *modal = box.isModal() && box.isVisible();
        box.button(button)->click();
    });
}

} // namespace

TEST(MessageBoxSink, AnswersReachTheAskerInATaskWithoutALoopOfItsOwn)
{
    app::MessageBoxSink sink(QStringLiteral("Pelvora"));
    QObject owner;
    const int outer = QThread::currentThread()->loopLevel();
    struct Case
    {
        bool inTask;
        QMessageBox::StandardButton button;
        bool expected;
    };
    for (const Case& c : {Case{false, QMessageBox::Yes, true}, Case{false, QMessageBox::No, false},
                          Case{true, QMessageBox::Yes, true}, Case{true, QMessageBox::No, false}}) {
        SCOPED_TRACE(c.inTask ? "in a task" : "in a command");
        int level = -1;
        bool modal = false;
        const auto answered = answer(&owner, c.button, &level, &modal);
        std::optional<bool> said;
        auto ask = [&] { said = sink.ask(QStringLiteral("删除这本小说吗？")); };
        if (c.inTask)
            core::startTask(ask);
        else
            ask();
        ASSERT_TRUE(testsupport::waitFor([&] { return said.has_value(); }, 30000));
        EXPECT_EQ(*said, c.expected);
        EXPECT_TRUE(modal);
        // A command's box turns a loop of its own; a task's box is served by the loop the caller turns.
        EXPECT_EQ(level, c.inTask ? outer : outer + 1);
        EXPECT_EQ(core::openTasks(), 0);
    }

    // A plain message is closed by its one button.
    int level = -1;
    bool modal = false;
    const auto answered = answer(&owner, QMessageBox::Ok, &level, &modal);
    bool shown = false;
    core::startTask([&] {
        sink.message(QStringLiteral("没有新章节"));
        shown = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return shown; }, 30000));
    EXPECT_EQ(level, outer);
}

TEST(MessageBoxSink, AGoAheadOffersOkAndCancelAndAQuestionYesAndNo)
{
    app::MessageBoxSink sink(QStringLiteral("Pelvora"));
    QObject owner;
    struct Case
    {
        bool confirm;
        QMessageBox::StandardButtons offered;
        QMessageBox::StandardButton pressed;
        bool expected;
    };
    const Case cases[] = {{true, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, true},
                          {true, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, false},
                          {false, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true}};
    for (const Case& c : cases) {
        QMessageBox::StandardButtons offered;
        const auto answer = testsupport::onModalDialog<QMessageBox>(&owner, [&](QMessageBox& box) {
            offered = box.standardButtons();
            box.button(c.pressed)->click();
        });
        const QString text = QStringLiteral("您是否确定删除选中的章节吗?");
        const bool said = c.confirm ? sink.confirm(text) : sink.ask(text);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(said, c.expected);
    }
}

// What a message names (a file and its folder, an address the desktop could not open) can be selected and copied.
TEST(MessageBoxSink, AMessagesTextCanBeSelectedAndCopied)
{
    app::MessageBoxSink sink(QStringLiteral("Pelvora"));
    QObject owner;
    Qt::TextInteractionFlags flags;
    QString shown;
    const auto answer = testsupport::onModalDialog<QMessageBox>(&owner, [&](QMessageBox& box) {
        flags = box.textInteractionFlags();
        shown = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    const QString text =
        QStringLiteral("系统中没有能打开此网址的程序（浏览器），或该程序打开失败。请复制下面的网址，在浏览器中"
                       "打开：\nhttps://novel.example.com/1/2.html");
    sink.message(text, core::MessageIcon::Exclamation);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
}

// A message shows what it quotes as written: tag names, a title or a file name that look like markup are never read
// as markup, whatever the first line holds.
TEST(MessageBoxSink, AMessageShowsWhatItQuotesAsWritten)
{
    app::MessageBoxSink sink(QStringLiteral("Pelvora"));
    QObject owner;
    const QString texts[] = {
        QStringLiteral("章节页面中的格式（<b>、<a>）在写作助手中无法显示，保存后将不再保留。\n是否仍然保存？"),
        QStringLiteral("<b>、<font>）在写作助手中无法显示"),
        QStringLiteral("《<i>斜体</i>的书名》出新章节了"),
        QStringLiteral("无法写入文件：/home/reader/<table>&amp;.txt"),
        QStringLiteral("<a href=\"http://x/\">点此</a>"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        bool plain = false;
        QString shown;
        const auto answer = testsupport::onModalDialog<QMessageBox>(&owner, [&](QMessageBox& box) {
            const QLabel* label = testsupport::messageLabel(box);
            plain = label && !testsupport::readsMarkup(*label);
            shown = label ? testsupport::shownText(*label) : QString();
            box.button(QMessageBox::No)->click();
        });
        sink.ask(text);
        EXPECT_TRUE(plain);
        EXPECT_EQ(shown, text);
    }
}
