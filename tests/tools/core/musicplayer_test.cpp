/*
 * Drives the music player through its menu commands against a fake audio engine. Control runs both
 * ways: the player calls the fake to load, play, pause and stop, and the fake's end of track runs
 * a callback that re-enters the player and may start the next file. Tracks live in the shared
 * context's arrays, so a test calls list() first, issues commands, then compares the menu flags,
 * the paths played, the list index and the messages in the sink.
 */
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"
#include "tools/musicplayer.h"

#include <gtest/gtest.h>

namespace {

// Records what the player was told; a path containing "bad" is not playable.
class FakeAudio : public tools::AudioPlayer
{
public:
    // The path is stored even when it is refused, so fileName() gives the last path offered, not
    // the last one accepted.
    bool setFileName(const QString& path) override
    {
        file = path;
        return !path.contains(QLatin1String("bad"));
    }
    QString fileName() const override { return file; }
    bool play() override
    {
        played << file;
        // States in this fake are 0 stopped, 1 paused, 2 playing. No other method sets 2, so
        // resuming from a pause has to call play() too and adds the path to played again.
        state = 2;
        return true;
    }
    void pause() override { state = 1; }
    void stop() override { state = 0; }
    int playState() const override { return state; }
    void setVolume(int v) override { volume = v; }
    double currentPosition() const override { return 0; }
    // The state drops to 0 before the callback, as the player may call play() from inside it; on
    // return the state can be 2 again. stop() does not run the callback.
    void endOfTrack()
    {
        state = 0;
        if (playStateChange)
            playStateChange();
    }
    QString file;
    QStringList played;
    int state = 0;
    // Starts at 1, a value volumeOf() gives for none of the items 1 to 5, so a volume set by the
    // player is recognisable.
    int volume = 1;
};

class Music : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctx.setMessageSink(&sink);
        audio.playStateChange = [this] { player.MediaPlayer1_PlayStateChange(); };
        lyrics.setPanel = [this](const QString& text) { panel = text; };
    }
    // Replaces the list and restarts the player at index 0. The empty flag is separate from the
    // list and has to be set with it. The fake's record is kept, so a test that counts afresh
    // clears played itself.
    void list(const QStringList& tracks)
    {
        ctx.arrays.MusicList = tracks;
        ctx.arrays.MusicListEmpty = tracks.isEmpty();
        ctx.arrays.MusicIndex = 0;
        player.startUp();
    }
    // Play, Pause, Stop, Previous, Next, Volume as on/off, with the pause caption.
    QString states() const
    {
        // Example: "011111 暂停" means Play is off and the other five are on.
        const tools::MusicMenuState& m = player.menu();
        QString s;
        for (bool on : {m.play, m.pause, m.stop, m.prev, m.next, m.volume})
            s += on ? QLatin1Char('1') : QLatin1Char('0');
        return s + QLatin1Char(' ') + m.pauseCaption;
    }
    // Declaration order matters: ctx needs the folder's path, and player is built from ctx, audio
    // and lyrics, so it comes after them and is destroyed before them.
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    core::RecordingMessageSink sink;
    FakeAudio audio;
    tools::LyricsDisplay lyrics;
    tools::MusicPlayer player{ctx, audio, lyrics};
    QString panel;
};

} // namespace

TEST_F(Music, MenuStatesFollowTheCommands)
{
    list({});
    EXPECT_EQ(states(), QStringLiteral("000000 暂停"));
    list({QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav")});
    EXPECT_EQ(states(), QStringLiteral("100000 暂停"));
    EXPECT_EQ(player.menu().checkedVolume, 0);

    ASSERT_TRUE(player.mnuMusicPlay_Click());
    EXPECT_EQ(states(), QStringLiteral("011111 暂停"));
    // The same command pauses and resumes; the caption names what the next click will do.
    player.mnuMusicPause_Click();
    EXPECT_EQ(states(), QStringLiteral("011111 继续"));
    EXPECT_EQ(audio.state, 1);
    player.mnuMusicPause_Click();
    EXPECT_EQ(states(), QStringLiteral("011111 暂停"));
    EXPECT_EQ(audio.state, 2);
    // Stop turns off Pause and Stop but leaves Previous, Next and Volume usable.
    player.mnuMusicStop_Click();
    EXPECT_EQ(states(), QStringLiteral("100111 暂停"));
    ASSERT_TRUE(player.mnuMusicNext_Click());
    EXPECT_EQ(states(), QStringLiteral("011111 暂停"));

    // Item 3 gives -400 * (3 - 1) = -800; item 1 is full volume at 0 and item 5 gives -1600.
    player.mnuMusicVol_Click(3);
    EXPECT_EQ(audio.volume, -800);
    EXPECT_EQ(player.menu().checkedVolume, 3);
    for (int item = 1; item <= 5; ++item)
        EXPECT_EQ(tools::MusicPlayer::volumeOf(item), -400 * (item - 1));
}

TEST_F(Music, NextAndPreviousWrapAround)
{
    list({QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav"), QStringLiteral("/m/c.wav")});
    ctx.settings.bIsRndPlay = QStringLiteral("1");
    // From index 0, Previous wraps to c at index 2; three Next calls then give a, b and c.
    player.mnuMusicPrev_Click();
    player.mnuMusicNext_Click();
    player.mnuMusicNext_Click();
    player.mnuMusicNext_Click();
    EXPECT_EQ(audio.played, (QStringList{QStringLiteral("/m/c.wav"), QStringLiteral("/m/a.wav"),
                                         QStringLiteral("/m/b.wav"), QStringLiteral("/m/c.wav")}))
        << "previous and next move in list order, also in random mode";

    list({QStringLiteral("/m/only.wav")});
    audio.played.clear();
    // With one track, Next, Previous and a random pick at the end of the track all land on index
    // 0, hence three plays of the same file.
    player.mnuMusicNext_Click();
    player.mnuMusicPrev_Click();
    audio.endOfTrack();
    EXPECT_EQ(audio.played, QStringList(3, QStringLiteral("/m/only.wav")));
}

TEST_F(Music, EndOfTrackAdvancesUnlessStopped)
{
    list({QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav")});
    player.mnuMusicPlay_Click();
    audio.endOfTrack();
    audio.endOfTrack();
    EXPECT_EQ(audio.played,
              (QStringList{QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav"), QStringLiteral("/m/a.wav")}));
    player.mnuMusicStop_Click();
    // After Stop, an end-of-track signal must not start anything, so the count stays at 3.
    audio.endOfTrack();
    EXPECT_EQ(audio.played.size(), 3);
    player.mnuMusicNext_Click();
    EXPECT_EQ(audio.played.last(), QStringLiteral("/m/b.wav")) << "next plays the entry after the stopped one";

    // Random mode may pick any entry, the one that ended among them.
    ctx.settings.bIsRndPlay = QStringLiteral("1");
    // Three plays before Stop, one from Next and one for each of the 20 endings make 24.
    for (int i = 0; i < 20; ++i)
        audio.endOfTrack();
    EXPECT_EQ(audio.played.size(), 24);
}

TEST_F(Music, UnplayableTrackStopsOnceWithAMessage)
{
    list({QStringLiteral("/m/a.wav"), QStringLiteral("/m/bad1.txt"), QStringLiteral("/m/bad2.txt")});
    player.mnuMusicPlay_Click();
    // The end of a moves on to bad1, which setFileName() refuses; the menu then looks as it does
    // after Stop.
    audio.endOfTrack();
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});
    EXPECT_EQ(states(), QStringLiteral("100111 暂停"));
    audio.endOfTrack();
    EXPECT_EQ(sink.messages.size(), 1) << "no run from one bad file to the next";

    // A failed Next keeps the new index and leaves the player stopped.
    sink.messages.clear();
    // The index stood at 1 on bad1, so Next goes to 2, where bad2 is refused as well.
    EXPECT_FALSE(player.mnuMusicNext_Click());
    EXPECT_EQ(ctx.arrays.MusicIndex, 2);
    EXPECT_TRUE(player.bIsMusicStop);
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});

    // The engine finding a file bad after play() returned stops the music once.
    sink.messages.clear();
    ctx.arrays.MusicIndex = 0;
    player.mnuMusicPlay_Click();
    player.playbackFailed();
    player.playbackFailed();
    EXPECT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(player.menu().play);
}

TEST_F(Music, PlayListDialogOutcomes)
{
    list({QStringLiteral("/m/a.wav"), QStringLiteral("/m/b.wav")});
    player.mnuMusicPlay_Click();

    player.showPlayList = [] { return false; }; // closed without OK
    player.mnuMusicOpen_Click();
    EXPECT_EQ(audio.played.size(), 1);
    EXPECT_EQ(states(), QStringLiteral("011111 暂停"));

    // The callback stands for the dialog: it changes the context's arrays itself, and returning
    // true means OK.
    player.showPlayList = [this] {
        ctx.arrays.MusicIndex = 1;
        return true;
    };
    player.mnuMusicOpen_Click();
    EXPECT_EQ(audio.played.last(), QStringLiteral("/m/b.wav")) << "starts at the selected row";
    EXPECT_FALSE(player.bIsMusicStop);

    player.showPlayList = [this] {
        ctx.arrays.MusicListEmpty = true;
        ctx.arrays.MusicList.clear();
        return true;
    };
    // Accepting an emptied list stops the playing track and turns the whole menu off.
    player.mnuMusicOpen_Click();
    EXPECT_EQ(audio.state, 0);
    EXPECT_EQ(states(), QStringLiteral("000000 暂停"));
}

TEST_F(Music, TrackNameInThePanel)
{
    home.write(QStringLiteral("a.wav"), "RIFF");
    list({home.file(QStringLiteral("a.wav"))});
    player.mnuMusicPlay_Click();
    // The panel gets the bare file name, without its folder, through the setPanel callback of the
    // fixture.
    EXPECT_EQ(panel, QStringLiteral("a.wav"));
}
