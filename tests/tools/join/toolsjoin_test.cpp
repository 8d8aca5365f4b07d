/*
 * Runs the music menu and the environment check through their menu commands, with a ToolsJoin
 * built over a temporary data folder. A test writes its files and settings first, then builds the
 * join, which fills the shared command set. It triggers commands on that set and reads the outcome
 * back from the actions, the book window's command states, the message sink or the open dialog. A
 * command that opens a modal dialog does not return until it closes, so the code that works the
 * dialog is armed beforehand.
 */
#include "core/commands/commandset.h"
#include "core/commands/toolsnames.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/library/settingsstore.h"
#include "mainwindow/bookwindow.h"
#include "support/fixtureserver.h"
#include "support/modaldialog.h"
#include "support/tempdatadir.h"
#include "support/waitfor.h"
#include "support/wavfile.h"
#include "tools/join/toolsjoin.h"
#include "tools/ui/frmcheck.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace cmd = core::cmd;

namespace {

// The music menu's declarations, with the few actions the join shows its states on.
class MusicMenuJoin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hands out one action per name, made on first request and owned by the window. The
        // reference into the hash stores the new action, so the join and a test asking for the
        // same command get the same object.
        set.action = [this](core::CommandName command) {
            const QString name = command.toString();
            QAction*& a = actions[name];
            if (!a) {
                a = new QAction(name, &window);
                // QAction ignores setChecked unless it is checkable, so the volume levels need
                // this before the join marks one.
                a->setCheckable(name.startsWith(QLatin1String("mnuMusicVol")));
            }
            return a;
        };
    }
    // Names stay in declaration order, so comparing the result checks the order of the menu too.
    // The five levels hang under mnuMusicVolume and are not listed.
    QStringList musicMenu() const
    {
        QStringList names;
        for (const core::CommandDecl& d : set.declarations())
            if (d.menus.contains(QStringLiteral("mnuMusic")))
                names << d.name;
        return names;
    }
    // Reads the state asked for at the book window, not the enabled flag of the QAction.
    bool enabled(core::CommandName name) { return book.commands().requested(name); }
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    mainwindow::BookWindow book{ctx};
    QMainWindow window;
    QHash<QString, QAction*> actions;
    core::CommandSet set;
};

} // namespace

TEST_F(MusicMenuJoin, OrderShortcutsAndStartUpStates)
{
    // Written before the join is built, because the join reads the list then. The track itself is
    // never created, which the failed play at the end relies on.
    home.write(QStringLiteral("musiclist.dat"), "/m/a.wav\r\n");
    tools::ToolsJoin join(ctx, book, &window, {}, set);
    EXPECT_EQ(musicMenu(), (QStringList{QStringLiteral("mnuMusicList"), QStringLiteral("mnuMusicPlay"),
                                        QStringLiteral("mnuMusicVolume"), QStringLiteral("mnuMusicPrev"),
                                        QStringLiteral("mnuMusicNext"), QStringLiteral("mnuMusicPause"),
                                        QStringLiteral("mnuMusicStop")}));
    EXPECT_EQ(set.find(cmd::mnuMusicPrev)->shortcut, QStringLiteral("F7"));
    EXPECT_EQ(set.find(cmd::mnuMusicNext)->shortcut, QStringLiteral("F8"));
    EXPECT_EQ(set.find(cmd::mnuMusicPause)->shortcut, QStringLiteral("Ctrl+P"));
    EXPECT_EQ(set.find(cmd::mnuMusicStop)->caption, QStringLiteral("停止(&S)"));

    EXPECT_FALSE(ctx.arrays.MusicListEmpty) << "the list is loaded at start-up";
    EXPECT_TRUE(enabled(cmd::mnuMusicList));
    EXPECT_TRUE(enabled(cmd::mnuMusicPlay));
    for (const core::CommandName off :
         {cmd::mnuMusicPause, cmd::mnuMusicStop, cmd::mnuMusicPrev, cmd::mnuMusicNext, cmd::mnuMusicVolume})
        EXPECT_FALSE(enabled(off)) << off.view();

    // The five levels: one checked at a time.
    for (const core::CommandName level : cmd::mnuMusicVol)
        EXPECT_TRUE(set.find(level)->menus.contains(QStringLiteral("mnuMusicVolume")));
    // The array counts from 0 and the names from 1, so index 1 is mnuMusicVol2.
    set.trigger(cmd::mnuMusicVol[1]);
    EXPECT_TRUE(actions.value(QStringLiteral("mnuMusicVol2"))->isChecked());
    EXPECT_FALSE(actions.value(QStringLiteral("mnuMusicVol1"))->isChecked());

    // A track that is not there: the message, and the menu as it was.
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    set.trigger(cmd::mnuMusicPlay);
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});
    EXPECT_TRUE(enabled(cmd::mnuMusicPlay));
    EXPECT_FALSE(enabled(cmd::mnuMusicStop));
}

// 暂停 keeps the letter its menu gave it while a track plays, through 继续 and back: the entry's key stays one key.
TEST_F(MusicMenuJoin, PauseKeepsItsLetterThroughContinue)
{
    // The track really exists here, so playing it can start.
    home.write(QStringLiteral("a.wav"), testsupport::wav(30));
    home.write(QStringLiteral("musiclist.dat"), (home.file(QStringLiteral("a.wav")) + "\r\n").toUtf8());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    tools::ToolsJoin join(ctx, book, &window, {}, set);
    QAction* pause = set.action(cmd::mnuMusicPause);
    pause->setText(QStringLiteral("暂停(&B)")); // as the menu gave it
    set.trigger(cmd::mnuMusicPlay);
    // Stops here if play failed, since the captions below mean nothing without a playing track;
    // the messages tell why.
    ASSERT_TRUE(enabled(cmd::mnuMusicPause)) << qPrintable(sink.messages.join('|'));
    EXPECT_EQ(pause->text(), QStringLiteral("暂停(&B)"));
    set.trigger(cmd::mnuMusicPause);
    EXPECT_EQ(pause->text(), QStringLiteral("继续(&B)"));
    set.trigger(cmd::mnuMusicPause);
    EXPECT_EQ(pause->text(), QStringLiteral("暂停(&B)"));
    // The track is playing again by now, so this checks that stopping leaves the caption alone.
    set.trigger(cmd::mnuMusicStop);
    EXPECT_EQ(pause->text(), QStringLiteral("暂停(&B)"));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
}

namespace {

// The environment check opened from its menu command.
class CheckJoin : public MusicMenuJoin
{
protected:
    // Polls every 10 ms for the check window from inside its own modal loop, then runs act on it
    // once. Call it before triggering the command.
    testsupport::ModalAnswer onCheckWindow(std::function<void(tools::frmCheck&)> act)
    {
        auto* timer = new QTimer(&window);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            if (auto* d = qobject_cast<tools::frmCheck*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, because act may wait in an event loop of its own and
                // another tick would start it a second time.
                timer->stop();
                timer->deleteLater();
                act(*d);
            }
        });
        timer->start();
        return testsupport::ModalAnswer(timer);
    }
    testsupport::FixtureServer server;
};

} // namespace

TEST_F(CheckJoin, TheCheckShowsItsLinesAtOnceAndTheNetworkWhenTheTestPageAnswers)
{
    ctx.settings.NovelConnTimeOut = "10";
    testsupport::FixtureResponse slow;
    slow.body = "<html>ok</html>";
    // The delay keeps the answer from arriving before the waiting text has been looked at.
    slow.delayMs = 300;
    server.add("/check", slow);
    testsupport::FixtureResponse never;
    never.neverAnswer = true;
    server.add("/never", never);
    ASSERT_TRUE(core::WriteIniString(ctx, "Main", "NetCheckUrl", server.url("/check")));
    tools::ToolsJoin join(ctx, book, &window, {}, set);

    bool liveWhileFetching = false;
    QString report;
    auto answer = onCheckWindow([&](tools::frmCheck& d) {
        EXPECT_TRUE(d.isVisible());
        d.cmdOK->click();
        // The lines stand at once; the network line waits for the test page while the window stays live.
        liveWhileFetching = !d.cmdOK->isEnabled() && d.Web1->toPlainText().contains("检测中，请稍候");
        // The OK button is disabled during a check, so its return marks the end of the fetch.
        EXPECT_TRUE(testsupport::waitFor([&] { return d.cmdOK->isEnabled(); }, 30000));
        // Copied out while the dialog is still open, for the checks made after the trigger
        // returns.
        report = d.Web1->toPlainText();
        d.cmdCancel->click();
    });
    set.trigger(cmd::mnuCheck);
    EXPECT_TRUE(liveWhileFetching);
    EXPECT_TRUE(report.contains("正则表达式：正常")) << qPrintable(report);
    EXPECT_TRUE(report.endsWith("网络情况：网络连接正常")) << qPrintable(report);
    ASSERT_EQ(server.hits("/check"), 1);

    // Closing during the test fetch ends it at once.
    ASSERT_TRUE(core::WriteIniString(ctx, "Main", "NetCheckUrl", server.url("/never")));
    // The new address was stored after the join was built and still counts, because it is read
    // again for the next check.
    answer = onCheckWindow([&](tools::frmCheck& d) {
        d.cmdOK->click();
        // Waits until the request has reached the server, so that the cancel falls in the middle
        // of the fetch.
        EXPECT_TRUE(testsupport::waitFor([&] { return server.hits("/never") == 1; }, 30000));
        d.cmdCancel->click();
        // Checked straight after the click, with no events processed between: the cancel itself
        // must end the check.
        EXPECT_FALSE(d.report().isChecking());
    });
    set.trigger(cmd::mnuCheck);
    // The server notices the dropped connection only once events run, hence a wait instead of a
    // direct comparison.
    EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }, 30000));
}
