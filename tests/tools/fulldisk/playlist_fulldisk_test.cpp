// 播放列表 on a disk that runs out of room: 确定 says the list could not be saved and the dialog stays; what the player
// plays from and what the next start reads stay as they were. The disk is a real file system of its own
// (support/fulldisk.h); where none can be mounted the test skips and says why.
#include "core/commands/commandset.h"
#include "core/commands/toolsnames.h"
#include "core/data/datafiles.h"
#include "core/storage/filesafety.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "mainwindow/bookwindow.h"
#include "support/fulldisk.h"
#include "support/modaldialog.h"
#include "tools/join/toolsjoin.h"
#include "tools/playlist.h"
#include "tools/ui/frmplaylist.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

extern "C" void pelvoraTestProcessSetup()
{
    testsupport::FullDisk::enterPrivateMounts();
}

namespace cmd = core::cmd;

namespace {

// A data folder on the disk that fills, and a program context over it.
class PlayListOnAFullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk.available())
            GTEST_SKIP() << "needs a file system of its own to fill (" << disk.why().toStdString() << ")";
        home = disk.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(home));
        context = std::make_unique<core::ProgramContext>(home);
        context->setMessageSink(&sink);
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::FullDisk disk;
    QString home;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> context;
};

} // namespace

TEST_F(PlayListOnAFullDisk, OkSaysTheListWasNotSavedAndTheDialogStays)
{
    core::ProgramContext& ctx = *context;
    // The song the user adds, on the disk before it fills.
    const QString song = disk.path() + "/m/新歌.mp3";
    ASSERT_TRUE(QDir().mkpath(disk.path() + "/m"));
    ASSERT_TRUE(core::datafiles::writeText(song, "ID3"));
    ASSERT_TRUE(core::datafiles::writeText(home + "/musiclist.dat", "/m/旧歌.mp3\r\n"));
    ASSERT_TRUE(core::datafiles::writeText(ctx.IniFilePath, "[Main]\r\nbIsRndPlay=0\r\n"));
    core::LoadMusicList(ctx.arrays, home);
    ASSERT_EQ(ctx.arrays.MusicList, QStringList{"/m/旧歌.mp3"});
    const QByteArray listBefore = bytesOf(home + "/musiclist.dat");

    const QString randomBefore = ctx.settings.bIsRndPlay;
    mainwindow::BookWindow book(ctx);
    QMainWindow window;
    QHash<QString, QAction*> actions;
    core::CommandSet set;
    set.action = [&](core::CommandName command) {
        QAction*& a = actions[command.toString()];
        if (!a)
            a = new QAction(command.toString(), &window);
        return a;
    };
    tools::ToolsJoin join(ctx, book, &window, {}, set);

    bool stayed = false;
    QStringList shownWhileOpen;
    const auto answer = testsupport::onModalDialog<tools::frmPlayList>(&window, [&](tools::frmPlayList& d) {
        d.chooseFiles = [&] { return QStringList{song}; };
        d.cmdAdd->click();
        d.chkbIsRndPlay->setChecked(true);
        ASSERT_TRUE(disk.fill());
        d.cmdOK->click();
        stayed = d.isVisible() && d.result() != QDialog::Accepted;
        shownWhileOpen = ctx.arrays.MusicList;
        disk.release();
        d.cmdCancel->click();
    });
    set.trigger(cmd::mnuMusicList);

    EXPECT_TRUE(stayed);
    ASSERT_EQ(sink.messages.size(), 1) << qPrintable(sink.messages.join('|'));
    EXPECT_TRUE(sink.messages.first().startsWith(tools::PlayList::saveFailedText() + home + "/musiclist.dat"))
        << qPrintable(sink.messages.first());
    EXPECT_TRUE(sink.messages.first().contains(disk.path())) << qPrintable(sink.messages.first());
    // Nothing the player goes by changed, on disk or in the program.
    EXPECT_EQ(shownWhileOpen, QStringList{"/m/旧歌.mp3"});
    EXPECT_EQ(ctx.arrays.MusicList, QStringList{"/m/旧歌.mp3"});
    EXPECT_EQ(ctx.settings.bIsRndPlay, randomBefore);
    EXPECT_EQ(bytesOf(home + "/musiclist.dat"), listBefore);
    EXPECT_TRUE(QDir(home).entryList({"*.tmp*", ".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The list goes in but book.ini, which holds the two options, finds no room: the failure names book.ini and why, as
// the list's own does; the options stay as they were.
TEST_F(PlayListOnAFullDisk, ASettingsFileWithoutRoomIsNamedWithItsCause)
{
    core::ProgramContext& ctx = *context;
    // A settings file of some pages, the list a line: room for the list is no room for the settings.
    QByteArray ini = "[Main]\r\nbIsRndPlay=0\r\n";
    for (int k = 0; ini.size() < 40 * 1024; ++k)
        ini += "Note" + QByteArray::number(k) + "=" + QByteArray(60, 'x') + "\r\n";
    ASSERT_TRUE(core::datafiles::writeText(ctx.IniFilePath, QString::fromLatin1(ini)));
    const QByteArray iniBefore = bytesOf(ctx.IniFilePath);
    tools::PlayList list(ctx);
    list.load();
    ASSERT_TRUE(list.addPath("/m/新歌.mp3"));
    ASSERT_TRUE(disk.fill(8 * 1024));
    QString error;
    EXPECT_FALSE(list.save(0, false, true, &error));
    disk.release();
    EXPECT_TRUE(error.startsWith(ctx.IniFilePath)) << qPrintable(error);
    EXPECT_TRUE(core::IsDiskFullText(error)) << qPrintable(error);
    EXPECT_NE(ctx.settings.bIsRndPlay, QStringLiteral("1"));
    EXPECT_EQ(bytesOf(ctx.IniFilePath), iniBefore);
}
