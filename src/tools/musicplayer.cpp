/*
 * Runs the shared music list through an audio player and keeps the menu states the window shows.
 * Commands choose MusicIndex, and startTrack() loads, shows and plays that entry. The flag
 * bIsMusicStop tells a deliberate stop from the end of a track: while it is set,
 * MediaPlayer1_PlayStateChange() does not move on. State changes made by the commands are passed
 * on through changed().
 */
#include "tools/musicplayer.h"

#include "core/programcontext.h"

#include <QRandomGenerator>

namespace tools {

MusicPlayer::MusicPlayer(core::ProgramContext& ctx, AudioPlayer& player, LyricsDisplay& lyrics)
    : ctx_(ctx), player_(player), lyrics_(lyrics)
{}

// Each step below the loudest takes off 400, so item 3 gives -800. Items outside 1 to 5 are
// clamped to the nearest end.
int MusicPlayer::volumeOf(int item)
{
    return -400 * (qBound(1, item, 5) - 1);
}

void MusicPlayer::startUp()
{
    menu_ = MusicMenuState();
    menu_.play = !ctx_.arrays.MusicListEmpty;
    changed();
}

void MusicPlayer::fail()
{
    ctx_.message(QStringLiteral("不是音乐文件格式"), core::MessageIcon::Exclamation);
}

// Needs a list with entries; both callers have returned already when it is empty.
void MusicPlayer::randomChoice()
{
    ctx_.arrays.MusicIndex = QRandomGenerator::global()->bounded(int(ctx_.arrays.MusicList.size()));
}

bool MusicPlayer::startTrack()
{
    const core::RecordArrays& a = ctx_.arrays;
    // The index is checked again here because the list can have changed since it was set.
    if (a.MusicListEmpty || a.MusicIndex < 0 || a.MusicIndex >= a.MusicList.size()) {
        fail();
        return false;
    }
    if (!player_.setFileName(a.MusicList.at(a.MusicIndex))) {
        fail();
        return false;
    }
    // Set after the file name is accepted, because the lyrics are found from the player's own
    // fileName().
    lyrics_.ViewLyricOp(player_.fileName(), ctx_.settings.bIsViewLyric == QLatin1String("1"));
    if (!player_.play()) {
        fail();
        return false;
    }
    return true;
}

bool MusicPlayer::mnuMusicPlay_Click()
{
    bIsMusicStop = false;
    if (ctx_.arrays.MusicListEmpty)
        return false;
    if (ctx_.settings.bIsRndPlay == QLatin1String("1"))
        randomChoice();
    if (!startTrack())
        return false;
    menu_.play = false;
    menu_.pauseCaption = QStringLiteral("暂停");
    menu_.pause = menu_.stop = menu_.prev = menu_.next = menu_.volume = true;
    changed();
    return true;
}

bool MusicPlayer::step(int delta)
{
    core::RecordArrays& a = ctx_.arrays;
    if (a.MusicListEmpty)
        return false;
    // Wraps at both ends: with five tracks, next goes from index 4 to 0 and previous from 0 to 4.
    // Only the sign of delta counts.
    const int last = int(a.MusicList.size()) - 1;
    if (delta > 0)
        a.MusicIndex = a.MusicIndex >= last ? 0 : a.MusicIndex + 1;
    else
        a.MusicIndex = a.MusicIndex < 1 ? last : a.MusicIndex - 1;
    // Set before stop(), so that the state change it causes is not taken for the end of the track
    // and does not advance the index a second time. It is cleared only once the new track has
    // started.
    bIsMusicStop = true;
    player_.stop();
    if (!startTrack())
        return false;
    bIsMusicStop = false;
    menu_.play = false;
    menu_.pauseCaption = QStringLiteral("暂停");
    menu_.pause = menu_.stop = menu_.prev = menu_.next = true;
    changed();
    return true;
}

bool MusicPlayer::mnuMusicNext_Click()
{
    return step(1);
}

bool MusicPlayer::mnuMusicPrev_Click()
{
    return step(-1);
}

void MusicPlayer::mnuMusicPause_Click()
{
    bIsMusicStop = false;
    // The caption is also the record of the state: "暂停" means playing and "继续" means paused, so
    // every path that starts or stops a track has to reset it.
    if (menu_.pauseCaption == QStringLiteral("暂停")) {
        menu_.pauseCaption = QStringLiteral("继续");
        player_.pause();
    } else {
        menu_.pauseCaption = QStringLiteral("暂停");
        if (!player_.play()) {
            fail();
            return;
        }
    }
    menu_.stop = true;
    changed();
}

void MusicPlayer::mnuMusicStop_Click()
{
    bIsMusicStop = true;
    player_.stop();
    menu_.pauseCaption = QStringLiteral("暂停");
    menu_.pause = false;
    menu_.play = true;
    menu_.stop = false;
    // The timer is stopped so that ticks no longer change the panel.
    if (lyrics_.setTimer)
        lyrics_.setTimer(false);
    changed();
}

void MusicPlayer::mnuMusicVol_Click(int item)
{
    player_.setVolume(volumeOf(item));
    menu_.checkedVolume = qBound(1, item, 5);
    changed();
}

void MusicPlayer::mnuMusicOpen_Click()
{
    if (!showPlayList || !showPlayList())
        return;
    // The dialog can leave the list empty. The state change from stop() is then ignored because of
    // the empty list, even with bIsMusicStop unset.
    if (ctx_.arrays.MusicListEmpty) {
        if (!bIsMusicStop)
            player_.stop();
        menu_.play = menu_.pause = menu_.stop = menu_.prev = menu_.next = menu_.volume = false;
        menu_.pauseCaption = QStringLiteral("暂停");
        changed();
        return;
    }
    if (!bIsMusicStop) {
        // The old track is stopped silently first; mnuMusicPlay_Click() clears the flag again
        // before it starts the new list.
        bIsMusicStop = true;
        player_.stop();
    }
    mnuMusicPlay_Click();
    bIsMusicStop = false;
}

void MusicPlayer::MediaPlayer1_PlayStateChange()
{
    // Goes on to the next track only when the player reports state 0, nobody asked for a stop and
    // there is something to play.
    if (bIsMusicStop || player_.playState() != 0 || ctx_.arrays.MusicListEmpty)
        return;
    core::RecordArrays& a = ctx_.arrays;
    if (ctx_.settings.bIsRndPlay == QLatin1String("1"))
        randomChoice();
    else
        a.MusicIndex = a.MusicIndex >= int(a.MusicList.size()) - 1 ? 0 : a.MusicIndex + 1;
    if (!startTrack()) {
        // Stopped, so a list of unplayable files does not run on from one message to the next.
        mnuMusicStop_Click();
    }
}

void MusicPlayer::playbackFailed()
{
    // mnuMusicStop_Click() sets bIsMusicStop, so a second report of the same failure returns here
    // and the message appears once.
    if (bIsMusicStop)
        return;
    mnuMusicStop_Click();
    fail();
}

} // namespace tools
