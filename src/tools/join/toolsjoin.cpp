/*
 * Wires the tools to the main window. The constructor registers the menu commands, connects
 * player, lyrics and timer through callbacks, and only then loads the music list and starts the
 * menu states. At run time a command calls music_, which changes its state and calls back into
 * showMusicMenu(), while the audio engine reports state changes and failures to music_. The
 * options, check and maintenance dialogs are opened from here with the shared context and window.
 */
#include "tools/join/toolsjoin.h"

#include "core/commands/commandset.h"
#include "core/commands/toolsnames.h"
#include "core/commands/windownames.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "core/widgets/mnemonics.h"
#include "mainwindow/bookwindow.h"
#include "tools/desktopentries.h"
#include "tools/optionsmodel.h"
#include "tools/ui/frmbookset.h"
#include "tools/ui/frmcheck.h"
#include "tools/ui/frmdbmaintain.h"
#include "tools/ui/frmplaylist.h"
#include "tools/ui/mediaaudioplayer.h"

#include <QAction>
#include <QNetworkAccessManager>

namespace tools {

namespace cmd = core::cmd;

namespace {
const char* const kVolumeCaptions[] = {"最大", "较大", "中", "较小", "最小"};
}

// audio_ and nam_ are children of this object and are deleted by QObject's destructor, after the
// members. So music_, which holds a reference to *audio_, is gone before the player is.
ToolsJoin::ToolsJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, WindowHooks hooks,
                     core::CommandSet& set)
    : QObject(window), ctx_(ctx), book_(book), window_(window), hooks_(std::move(hooks)), set_(set),
      entries_(std::make_unique<DesktopEntries>()), audio_(new MediaAudioPlayer(this)),
      nam_(new QNetworkAccessManager(this))
{
    // An earlier version's launcher claimed web addresses (and outlived the package); today's only offers itself,
    // behind the browsers installed now. Should that fail, 参数设置's 确定 tries again and says why.
    entries_->refreshHandoffEntry();
    set.hook(QStringLiteral("tools.addTrayIcon"), hooks_.addTrayIcon);
    set.hook(QStringLiteral("tools.removeTrayIcon"), hooks_.removeTrayIcon);
    set.hook(QStringLiteral("tools.showFilter"), hooks_.showFilter);
    set.hook(QStringLiteral("tools.showChmSet"), hooks_.showChmSet);
    // The lyrics display knows neither the status bar nor the timer; it reaches both through these
    // two callbacks, and text goes to status panel 2.
    lyrics_.setPanel = [this](const QString& text) { book_.setStatusText(2, text); };
    lyrics_.setTimer = [this](bool on) { on ? tmrMusic_.start() : tmrMusic_.stop(); };
    // The lyrics are matched by whole seconds, so ten ticks a second look up the same second
    // several times and a change of line shows with little delay.
    tmrMusic_.setInterval(100);
    connect(&tmrMusic_, &QTimer::timeout, this, [this] { lyrics_.tmrMusic_Timer(audio_->currentPosition()); });
    // Created before the callbacks below are set, as they dereference music_ without a check.
    music_ = std::make_unique<MusicPlayer>(ctx_, *audio_, lyrics_);
    audio_->playStateChange = [this] { music_->MediaPlayer1_PlayStateChange(); };
    audio_->failed = [this] { music_->playbackFailed(); };
    music_->showPlayList = [this] { return frmPlayList::ask(ctx_, lastMusicFolder_, window_); };
    // Has to be set before startUp() at the end, which reports the first menu states through it.
    music_->menuChanged = [this] { showMusicMenu(); };

    const core::CommandName info = cmd::mnuInfo;
    set.add(cmd::mnuProp, QStringLiteral("参数设置(&P)"), [this] { mnuProp_Click(); }).in(info);
    set.add(cmd::mnuCheck, QStringLiteral("常见问题检测"), [this] { mnuCheck_Click(); }).in(info);
    // The play list first, then play, volume, previous, next, pause and stop, without separators.
    const core::CommandName menu = cmd::mnuMusic;
    set.add(cmd::mnuMusicList, QStringLiteral("播放列表(&O)"), [this] { music_->mnuMusicOpen_Click(); }).in(menu);
    set.add(cmd::mnuMusicPlay, QStringLiteral("播放(&P)"), [this] { music_->mnuMusicPlay_Click(); }).in(menu);
    const core::CommandName volume = cmd::mnuMusicVolume;
    set.menu(volume, QStringLiteral("音量")).in(menu);
    // The array index runs from 0 and the player's volume items from 1, so "最大" at index 0 becomes
    // item 1. The index is captured by value because the loop variable is gone when the command
    // runs.
    for (int i = 0; i < 5; ++i)
        set.add(cmd::mnuMusicVol[i], QString::fromUtf8(kVolumeCaptions[i]),
                [this, i] { music_->mnuMusicVol_Click(i + 1); })
            .in(volume)
            .checkable();
    set.add(cmd::mnuMusicPrev, QStringLiteral("上一首"), [this] { music_->mnuMusicPrev_Click(); })
        .in(menu)
        .key(QStringLiteral("F7"));
    set.add(cmd::mnuMusicNext, QStringLiteral("下一首"), [this] { music_->mnuMusicNext_Click(); })
        .in(menu)
        .key(QStringLiteral("F8"));
    set.add(cmd::mnuMusicPause, QStringLiteral("暂停"), [this] { music_->mnuMusicPause_Click(); })
        .in(menu)
        .key(QStringLiteral("Ctrl+P"));
    set.add(cmd::mnuMusicStop, QStringLiteral("停止(&S)"), [this] { music_->mnuMusicStop_Click(); }).in(menu);

    // The list is loaded first because startUp() enables the play command only when the list is
    // not empty.
    core::LoadMusicList(ctx_.arrays, ctx_.ProgramFolder);
    music_->startUp();
}

// Defined here, where DesktopEntries is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ToolsJoin::~ToolsJoin() = default;

// Gives null when the set has no lookup function, so callers test the result.
QAction* ToolsJoin::action(core::CommandName name) const
{
    return set_.action ? set_.action(name) : nullptr;
}

// Copies the player's menu state to the window in one direction. It runs after each change the
// player reports, so states set directly on these commands are overwritten the next time.
void ToolsJoin::showMusicMenu()
{
    const MusicMenuState& m = music_->menu();
    mainwindow::CommandTable& table = book_.commands();
    table.setEnabled(cmd::mnuMusicPlay, m.play);
    table.setEnabled(cmd::mnuMusicPause, m.pause);
    table.setEnabled(cmd::mnuMusicStop, m.stop);
    table.setEnabled(cmd::mnuMusicPrev, m.prev);
    table.setEnabled(cmd::mnuMusicNext, m.next);
    table.setEnabled(cmd::mnuMusicVolume, m.volume);
    if (QAction* pause = action(cmd::mnuMusicPause))
        core::widgets::SetCaption(pause, m.pauseCaption); // 暂停 and 继续 keep the entry's letter
    // Checks the one level that matches and clears the rest, since the levels are separate
    // checkable commands. A checkedVolume of 0 matches none and leaves all five unchecked.
    for (int i = 0; i < 5; ++i) {
        if (QAction* level = action(cmd::mnuMusicVol[i]))
            level->setChecked(m.checkedVolume == i + 1);
    }
}

void ToolsJoin::mnuProp_Click()
{
    // A fresh model for each opening. It is declared before the dialog so that it outlives it, and
    // it borrows entries_ without owning it.
    OptionsModel model(ctx_);
    model.addTrayIcon = hooks_.addTrayIcon;
    model.removeTrayIcon = hooks_.removeTrayIcon;
    model.entries = entries_.get();
    frmBookSet dialog(ctx_, model, window_);
    dialog.setFilterDialog(hooks_.showFilter);
    dialog.setChmSetDialog(hooks_.showChmSet);
    dialog.exec();
}

void ToolsJoin::mnuCheck_Click()
{
    // The network manager belongs to this object and is reused each time the check is opened.
    frmCheck dialog(ctx_, *nam_, window_);
    dialog.exec();
}

bool ToolsJoin::showDBMaintain()
{
    return frmDBMaintain::ask(ctx_, window_);
}

} // namespace tools
