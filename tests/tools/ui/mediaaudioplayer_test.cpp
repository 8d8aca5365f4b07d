/*
 * Plays files through MediaAudioPlayer with a MusicPlayer driving it, and checks the lyric lines,
 * play states and messages that result. Each test does the wiring itself: the audio object's
 * playStateChange and failed callbacks are handed on to the player, and in the first test a timer
 * feeds the playback position to the lyrics. Playback reports back through the event loop, so a
 * test starts a track and then waits for the expected effect.
 */
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "support/tempdatadir.h"
#include "support/wavfile.h"
#include "tools/musicplayer.h"
#include "tools/ui/mediaaudioplayer.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    limit.setSingleShot(true);
    limit.start(ms);
    // A condition that already holds returns without entering the loop. It is asked again after
    // the loop, so one that came true between the last poll and the limit still counts.
    if (!done())
        loop.exec();
    return done();
}

} // namespace

TEST(MediaAudio, PlaysAGeneratedTrackWithItsLyrics)
{
    testsupport::TempDataDir home;
    // The engine recognises the sound by its content; the name gives the track its lyrics file.
    home.write(QStringLiteral("song.mp3"), testsupport::wav(2.5));
    home.write(QStringLiteral("song.lrc"), "[ti:test]\r\n[00:00.00]first\r\n[00:01.00]second\r\n");
    core::ProgramContext ctx(home.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    ctx.settings.bIsViewLyric = QStringLiteral("1");
    ctx.arrays.MusicList = {home.file(QStringLiteral("song.mp3"))};
    ctx.arrays.MusicListEmpty = false;

    tools::MediaAudioPlayer audio;
    tools::LyricsDisplay lyrics;
    tools::MusicPlayer player(ctx, audio, lyrics);
    QStringList panel;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] { lyrics.tmrMusic_Timer(audio.currentPosition()); });
    // The timer reports ten times a second, so only a text that differs from the last one is kept;
    // the order of lines can then be checked by index.
    lyrics.setPanel = [&](const QString& text) {
        if (panel.isEmpty() || panel.last() != text)
            panel << text;
    };
    lyrics.setTimer = [&](bool on) { on ? tick.start() : tick.stop(); };
    int ends = 0;
    // The end is counted before the player hears of it, because the player may restart the track
    // from this call and the state would no longer read 0.
    audio.playStateChange = [&] {
        if (audio.playState() == 0)
            ++ends;
        player.MediaPlayer1_PlayStateChange();
    };
    audio.failed = [&] { player.playbackFailed(); };

    player.startUp();
    ASSERT_TRUE(player.mnuMusicPlay_Click());
    // No event loop has run since the click, so the title line must have been set during it. On an
    // empty list value(0) gives an empty string, which fails the check instead of crashing.
    EXPECT_EQ(panel.value(0), QStringLiteral("歌曲：[ti:test]"));
    ASSERT_TRUE(waitFor([&] { return audio.currentPosition() > 0.3; }, 30000)) << "the position advances";
    ASSERT_TRUE(waitFor([&] { return panel.contains(QStringLiteral("second")); }, 30000)) << qPrintable(panel.join('|'));
    EXPECT_TRUE(panel.contains(QStringLiteral("first")));
    EXPECT_LT(panel.indexOf(QStringLiteral("first")), panel.indexOf(QStringLiteral("second")));
    // At its end the one-track list starts the track again.
    ASSERT_TRUE(waitFor([&] { return ends > 0; }, 30000));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.messages.join('|'));
    // The track may be playing again by now; the state must read 0 straight after the stop, with
    // no wait between.
    player.mnuMusicStop_Click();
    EXPECT_EQ(audio.playState(), 0);
}

TEST(MediaAudio, NotASoundFile)
{
    testsupport::TempDataDir home;
    // The file exists and has content, so the failure has to come from reading that content, not
    // from a failed lookup.
    home.write(QStringLiteral("noise.wav"), QByteArray(4096, 'x'));
    core::ProgramContext ctx(home.path());
    core::RecordingMessageSink sink;
    ctx.setMessageSink(&sink);
    ctx.arrays.MusicList = {home.file(QStringLiteral("noise.wav")), home.file(QStringLiteral("missing.wav"))};
    ctx.arrays.MusicListEmpty = false;
    tools::MediaAudioPlayer audio;
    tools::LyricsDisplay lyrics;
    tools::MusicPlayer player(ctx, audio, lyrics);
    audio.playStateChange = [&] { player.MediaPlayer1_PlayStateChange(); };
    audio.failed = [&] { player.playbackFailed(); };
    player.startUp();
    player.mnuMusicPlay_Click();
    ASSERT_TRUE(waitFor([&] { return !sink.messages.isEmpty(); }, 30000));
    // Comparing the whole list also proves that the failure was reported once only.
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("不是音乐文件格式")});
    EXPECT_TRUE(player.menu().play);
    EXPECT_FALSE(player.mnuMusicNext_Click()) << "a missing file fails at once";
}
