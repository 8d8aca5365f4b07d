#include "core/messagesink.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "mainwindow/commandset.h"
#include "support/tempdatadir.h"
#include "tools/join/toolsjoin.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

// The music menu's declarations, with the few actions the join shows its states on.
class MusicMenuJoin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set.action = [this](const QString& name) {
            QAction*& a = actions[name];
            if (!a) {
                a = new QAction(name, &window);
                a->setCheckable(name.startsWith(QLatin1String("mnuMusicVol")));
            }
            return a;
        };
    }
    QStringList musicMenu() const
    {
        QStringList names;
        for (const mainwindow::CommandDecl& d : set.declarations())
            if (d.menus.contains(QStringLiteral("mnuMusic")))
                names << d.name;
        return names;
    }
    bool enabled(const char* name) { return book.commands().requested(QString::fromLatin1(name)); }
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    mainwindow::BookWindow book{ctx};
    QMainWindow window;
    QHash<QString, QAction*> actions;
    mainwindow::CommandSet set;
};

} // namespace

TEST_F(MusicMenuJoin, OrderShortcutsAndStartUpStates)
{
    home.write(QStringLiteral("musiclist.dat"), "/m/a.wav\r\n");
    tools::ToolsJoin join(ctx, book, &window, {}, set);
    EXPECT_EQ(musicMenu(), (QStringList{QStringLiteral("mnuMusicList"), QStringLiteral("mnuMusicPlay"),
                                        QStringLiteral("mnuMusicVolume"), QStringLiteral("mnuMusicPrev"),
                                        QStringLiteral("mnuMusicNext"), QStringLiteral("mnuMusicPause"),
                                        QStringLiteral("mnuMusicStop")}));
    EXPECT_EQ(set.find(QStringLiteral("mnuMusicPrev"))->shortcut, QStringLiteral("F7"));
    EXPECT_EQ(set.find(QStringLiteral("mnuMusicNext"))->shortcut, QStringLiteral("F8"));
    EXPECT_EQ(set.find(QStringLiteral("mnuMusicPause"))->shortcut, QStringLiteral("Ctrl+P"));
    EXPECT_EQ(set.find(QStringLiteral("mnuMusicStop"))->caption, QStringLiteral("停止(&S)"));

    EXPECT_FALSE(ctx.arrays.MusicListEmpty) << "the list is loaded at start-up";
    EXPECT_TRUE(enabled("mnuMusicList"));
    EXPECT_TRUE(enabled("mnuMusicPlay"));
    for (const char* off : {"mnuMusicPause", "mnuMusicStop", "mnuMusicPrev", "mnuMusicNext", "mnuMusicVolume"})
        EXPECT_FALSE(enabled(off)) << off;

    // The five levels: one checked at a time.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(set.find(QStringLiteral("mnuMusicVol%1").arg(i))->menus.contains(QStringLiteral("mnuMusicVolume")));
    set.trigger(QStringLiteral("mnuMusicVol2"));
    EXPECT_TRUE(actions.value(QStringLiteral("mnuMusicVol2"))->isChecked());
    EXPECT_FALSE(actions.value(QStringLiteral("mnuMusicVol1"))->isChecked());

    // A track that is not there: the message, and the menu as it was.
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    set.trigger(QStringLiteral("mnuMusicPlay"));
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});
    EXPECT_TRUE(enabled("mnuMusicPlay"));
    EXPECT_FALSE(enabled("mnuMusicStop"));
}
