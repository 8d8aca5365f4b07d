#include "tools/join/toolsjoin.h"

#include "core/programcontext.h"
#include "core/readingdata.h"
#include "mainwindow/bookwindow.h"
#include "tools/desktopentries.h"
#include "tools/optionsmodel.h"
#include "tools/ui/frmbookset.h"
#include "tools/ui/frmcheck.h"
#include "tools/ui/frmdbmaintain.h"
#include "tools/ui/frmplaylist.h"
#include "tools/ui/mediaaudioplayer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace tools {

namespace {
const char* const kVolumeCaptions[] = {"最大", "较大", "中", "较小", "最小"};
}

ToolsJoin::ToolsJoin(core::ProgramContext& ctx, mainwindow::BookWindow& book, QWidget* window, WindowHooks hooks)
    : QObject(window), ctx_(ctx), book_(book), window_(window), hooks_(std::move(hooks)),
      entries_(std::make_unique<DesktopEntries>()), audio_(new MediaAudioPlayer(this))
{
    lyrics_.setPanel = [this](const QString& text) { book_.setStatusText(2, text); };
    lyrics_.setTimer = [this](bool on) { on ? tmrMusic_.start() : tmrMusic_.stop(); };
    tmrMusic_.setInterval(100);
    connect(&tmrMusic_, &QTimer::timeout, this, [this] { lyrics_.tmrMusic_Timer(audio_->currentPosition()); });
    music_ = std::make_unique<MusicPlayer>(ctx_, *audio_, lyrics_);
    audio_->playStateChange = [this] { music_->MediaPlayer1_PlayStateChange(); };
    audio_->failed = [this] { music_->playbackFailed(); };
    music_->showPlayList = [this] {
        frmPlayList dialog(ctx_, lastMusicFolder_, window_);
        dialog.exec();
    };
    music_->menuChanged = [this] { showMusicMenu(); };

    auto join = [this](const char* name, std::function<void()> handler) {
        if (hooks_.joinCommand)
            hooks_.joinCommand(QLatin1String(name), std::move(handler));
    };
    join("mnuProp", [this] { mnuProp_Click(); });
    join("mnuCheck", [this] { mnuCheck_Click(); });
    join("mnuMusicList", [this] { music_->mnuMusicOpen_Click(); });
    join("mnuMusicPlay", [this] { music_->mnuMusicPlay_Click(); });
    join("mnuMusicPause", [this] { music_->mnuMusicPause_Click(); });
    join("mnuMusicStop", [this] { music_->mnuMusicStop_Click(); });
    join("mnuMusicPrev", [this] { music_->mnuMusicPrev_Click(); });
    join("mnuMusicNext", [this] { music_->mnuMusicNext_Click(); });
    join("mnuMusicVolume", [] {});
    arrangeMusicMenu();

    core::LoadMusicList(ctx_.arrays, ctx_.ProgramFolder);
    music_->startUp();
}

ToolsJoin::~ToolsJoin() = default;

void ToolsJoin::arrangeMusicMenu()
{
    QMenu* menu = hooks_.menu ? hooks_.menu(QStringLiteral("mnuMusic")) : nullptr;
    auto command = [this](const char* name) { return hooks_.command ? hooks_.command(QLatin1String(name)) : nullptr; };
    QAction* volume = command("mnuMusicVolume");
    if (volume) {
        auto* levels = new QMenu(window_);
        auto* group = new QActionGroup(levels);
        for (int i = 0; i < 5; ++i) {
            QAction* item = levels->addAction(QString::fromUtf8(kVolumeCaptions[i]));
            item->setObjectName(QStringLiteral("mnuMusicVol") + QString::number(i + 1));
            item->setCheckable(true);
            group->addAction(item);
            connect(item, &QAction::triggered, this, [this, i] { music_->mnuMusicVol_Click(i + 1); });
            volumeItems_ << item;
        }
        volume->setMenu(levels);
    }
    if (QAction* stop = command("mnuMusicStop"))
        stop->setText(QStringLiteral("停止(&S)"));
    if (QAction* prev = command("mnuMusicPrev"))
        prev->setShortcut(QKeySequence(Qt::Key_F7));
    if (QAction* next = command("mnuMusicNext"))
        next->setShortcut(QKeySequence(Qt::Key_F8));
    if (QAction* pause = command("mnuMusicPause"))
        pause->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    if (!menu)
        return;
    // The play list first, then play, volume, previous, next, pause and stop, without separators.
    const QList<QAction*> old = menu->actions();
    for (QAction* a : old)
        menu->removeAction(a);
    for (const char* name : {"mnuMusicList", "mnuMusicPlay", "mnuMusicVolume", "mnuMusicPrev", "mnuMusicNext",
                             "mnuMusicPause", "mnuMusicStop"}) {
        if (QAction* a = command(name))
            menu->addAction(a);
    }
    for (QAction* a : old) {
        if (!menu->actions().contains(a) && !a->isSeparator())
            menu->addAction(a);
    }
}

void ToolsJoin::showMusicMenu()
{
    const MusicMenuState& m = music_->menu();
    mainwindow::CommandTable& table = book_.commands();
    table.setEnabled(QStringLiteral("mnuMusicPlay"), m.play);
    table.setEnabled(QStringLiteral("mnuMusicPause"), m.pause);
    table.setEnabled(QStringLiteral("mnuMusicStop"), m.stop);
    table.setEnabled(QStringLiteral("mnuMusicPrev"), m.prev);
    table.setEnabled(QStringLiteral("mnuMusicNext"), m.next);
    table.setEnabled(QStringLiteral("mnuMusicVolume"), m.volume);
    if (QAction* pause = hooks_.command ? hooks_.command(QStringLiteral("mnuMusicPause")) : nullptr)
        pause->setText(m.pauseCaption);
    for (int i = 0; i < volumeItems_.size(); ++i)
        volumeItems_[i]->setChecked(m.checkedVolume == i + 1);
}

void ToolsJoin::mnuProp_Click()
{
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
    frmCheck dialog(ctx_, window_);
    dialog.exec();
}

void ToolsJoin::showDBMaintain()
{
    frmDBMaintain dialog(ctx_, window_);
    dialog.exec();
}

} // namespace tools
