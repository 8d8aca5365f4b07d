#include "core/messagesink.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"
#include "support/tempdatadir.h"
#include "tools/join/toolsjoin.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The main window's music menu as it builds it, joined as it joins commands.
class MusicMenuJoin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        music = new QMenu(&window);
        for (const char* name :
             {"mnuMusicPlay", "mnuMusicPause", "mnuMusicStop", "mnuMusicPrev", "mnuMusicNext", "mnuMusicVolume"}) {
            QAction* a = music->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
            actions.insert(a->objectName(), a);
        }
        music->addSeparator();
        QAction* list = music->addAction(QStringLiteral("播放列表(&O)"));
        list->setObjectName(QStringLiteral("mnuMusicList"));
        actions.insert(list->objectName(), list);
        for (QAction* a : actions)
            book.commands().setBuilt(a->objectName(), false);
        connect();
    }
    void connect()
    {
        QObject::connect(&book.commands(), &mainwindow::CommandTable::changed, &window, [this](const QString& name) {
            if (QAction* a = actions.value(name))
                a->setEnabled(book.commands().isEnabled(name));
        });
        hooks.joinCommand = [this](const QString& name, std::function<void()> handler) {
            if (QAction* a = actions.value(name)) {
                QObject::connect(a, &QAction::triggered, &window, [handler] { handler(); });
                book.commands().setBuilt(name, true);
                a->setEnabled(book.commands().isEnabled(name));
            }
        };
        hooks.command = [this](const QString& name) { return actions.value(name); };
        hooks.menu = [this](const QString& name) { return name == QLatin1String("mnuMusic") ? music : nullptr; };
    }
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    mainwindow::BookWindow book{ctx};
    QMainWindow window;
    QMenu* music = nullptr;
    QHash<QString, QAction*> actions;
    tools::WindowHooks hooks;
};

} // namespace

TEST_F(MusicMenuJoin, OrderShortcutsAndStartUpStates)
{
    home.write(QStringLiteral("musiclist.dat"), "/m/a.wav\r\n");
    tools::ToolsJoin join(ctx, book, &window, hooks);
    QStringList order;
    for (QAction* a : music->actions())
        order << a->objectName();
    EXPECT_EQ(order, (QStringList{QStringLiteral("mnuMusicList"), QStringLiteral("mnuMusicPlay"),
                                  QStringLiteral("mnuMusicVolume"), QStringLiteral("mnuMusicPrev"),
                                  QStringLiteral("mnuMusicNext"), QStringLiteral("mnuMusicPause"),
                                  QStringLiteral("mnuMusicStop")}));
    EXPECT_EQ(actions.value(QStringLiteral("mnuMusicPrev"))->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(actions.value(QStringLiteral("mnuMusicNext"))->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(actions.value(QStringLiteral("mnuMusicPause"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(actions.value(QStringLiteral("mnuMusicStop"))->text(), QStringLiteral("停止(&S)"));

    EXPECT_FALSE(ctx.arrays.MusicListEmpty) << "the list is loaded at start-up";
    EXPECT_TRUE(actions.value(QStringLiteral("mnuMusicList"))->isEnabled());
    EXPECT_TRUE(actions.value(QStringLiteral("mnuMusicPlay"))->isEnabled());
    for (const char* off : {"mnuMusicPause", "mnuMusicStop", "mnuMusicPrev", "mnuMusicNext", "mnuMusicVolume"})
        EXPECT_FALSE(actions.value(QString::fromLatin1(off))->isEnabled()) << off;

    QMenu* levels = actions.value(QStringLiteral("mnuMusicVolume"))->menu();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->actions().size(), 5);
    for (QAction* level : levels->actions())
        EXPECT_FALSE(level->isChecked());
    levels->actions().at(1)->trigger();
    EXPECT_TRUE(levels->actions().at(1)->isChecked());
    EXPECT_FALSE(levels->actions().at(0)->isChecked());

    // A track that is not there: the message, and the menu as it was.
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    actions.value(QStringLiteral("mnuMusicPlay"))->trigger();
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});
    EXPECT_TRUE(actions.value(QStringLiteral("mnuMusicPlay"))->isEnabled());
    EXPECT_FALSE(actions.value(QStringLiteral("mnuMusicStop"))->isEnabled());
}
