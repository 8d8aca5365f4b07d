// Joins options, maintenance, the environment check and the music player to the main window: their declared menu
// commands (the music menu's order and shortcuts), the music menu's states, the music panel and the lyrics timer.
#pragma once

#include "core/commands/commandname.h"
#include "tools/lyricsdisplay.h"
#include "tools/musicplayer.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QNetworkAccessManager;
class QWidget;

namespace core {
class CommandSet;
class ProgramContext;
} // namespace core
namespace mainwindow {
class BookWindow;
} // namespace mainwindow

namespace tools {

class DesktopEntries;
class MediaAudioPlayer;

// What the join needs of the main window.
struct WindowHooks
{
    std::function<void()> addTrayIcon;
    std::function<void()> removeTrayIcon;
    // Dialogs of other areas the options reach; empty when that area is not built.
    std::function<void()> showFilter;
    std::function<void()> showChmSet;
};

class ToolsJoin : public QObject
{
    Q_OBJECT
public:
    // Declares the options', maintenance's and music's commands in the set.
    ToolsJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, WindowHooks hooks,
              core::CommandSet& set);
    ~ToolsJoin() override;

    void mnuProp_Click();
    void mnuCheck_Click();
    // The maintenance wizard, modal (the main window's backup command wraps it).
    bool showDBMaintain();

    MusicPlayer& music() { return *music_; }
    LyricsDisplay& lyrics() { return lyrics_; }
    MediaAudioPlayer& audio() { return *audio_; }
    QTimer& tmrMusic() { return tmrMusic_; }

private:
    void showMusicMenu();
    QAction* action(core::CommandName name) const;
    core::ProgramContext& ctx_;
    mainwindow::BookWindow& book_;
    QWidget* window_;
    WindowHooks hooks_;
    core::CommandSet& set_;
    std::unique_ptr<DesktopEntries> entries_;
    MediaAudioPlayer* audio_;
    LyricsDisplay lyrics_;
    std::unique_ptr<MusicPlayer> music_;
    QTimer tmrMusic_;
    QString lastMusicFolder_;
    QNetworkAccessManager* nam_; // the environment check's test fetch
};

} // namespace tools
