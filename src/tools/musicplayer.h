// The music menu's commands over the program-wide music list: play in list or random order, previous, next,
// pause/continue, stop, volume levels, the play list, and the next track at the end of one. Menu states are kept
// here and shown by the window.
#pragma once

#include "tools/audioplayer.h"
#include "tools/lyricsdisplay.h"

#include <QString>

#include <functional>

namespace core {
class ProgramContext;
}

namespace tools {

struct MusicMenuState
{
    bool play = false;
    bool pause = false;
    bool stop = false;
    bool prev = false;
    bool next = false;
    bool volume = false;
    QString pauseCaption = QStringLiteral("暂停");
    int checkedVolume = 0; // 1 to 5, 0 for none
};

class MusicPlayer
{
public:
    MusicPlayer(core::ProgramContext& ctx, AudioPlayer& player, LyricsDisplay& lyrics);

    static int volumeOf(int item); // 0, -400, -800, -1200, -1600 for items 1 to 5

    // The menu states of the start-up, by whether the list is empty.
    void startUp();
    void mnuMusicOpen_Click();
    bool mnuMusicPlay_Click();
    bool mnuMusicNext_Click();
    bool mnuMusicPrev_Click();
    void mnuMusicPause_Click();
    void mnuMusicStop_Click();
    void mnuMusicVol_Click(int item);
    void MediaPlayer1_PlayStateChange();
    // The engine found the current file unplayable: the music stops, once.
    void playbackFailed();

    const MusicMenuState& menu() const { return menu_; }
    bool bIsMusicStop = false;

    // The play-list dialog, shown modally: true after OK, false after Cancel or the close box.
    std::function<bool()> showPlayList;
    // The menu states changed.
    std::function<void()> menuChanged;

private:
    bool startTrack();
    void randomChoice();
    bool step(int delta);
    void fail();
    void changed()
    {
        if (menuChanged)
            menuChanged();
    }
    core::ProgramContext& ctx_;
    AudioPlayer& player_;
    LyricsDisplay& lyrics_;
    MusicMenuState menu_;
};

} // namespace tools
