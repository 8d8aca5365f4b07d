#include "tools/ui/mediaaudioplayer.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <cmath>

namespace tools {

MediaAudioPlayer::MediaAudioPlayer(QObject* parent) : QObject(parent) {}

QMediaPlayer* MediaAudioPlayer::player()
{
    // Made on first use: the audio engine's start costs the program's start nothing while no music plays.
    if (player_)
        return player_;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    output_->setVolume(volume_);
    player_->setAudioOutput(output_);
    // Only the end of a track is a stop the player acts on; a stop it asked for itself is not.
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::EndOfMedia)
            return;
        ended_ = true;
        if (playStateChange)
            playStateChange();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        if (error != QMediaPlayer::NoError && failed)
            failed();
    });
    return player_;
}

MediaAudioPlayer::~MediaAudioPlayer() = default;

bool MediaAudioPlayer::setFileName(const QString& path)
{
    fileName_ = path;
    ended_ = false;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    player()->setSource(QUrl::fromLocalFile(path));
    return true;
}

bool MediaAudioPlayer::play()
{
    if (!player_ || player_->source().isEmpty())
        return false;
    ended_ = false;
    player_->play();
    return player_->error() == QMediaPlayer::NoError;
}

void MediaAudioPlayer::pause()
{
    if (player_)
        player_->pause();
}

void MediaAudioPlayer::stop()
{
    if (player_)
        player_->stop();
}

int MediaAudioPlayer::playState() const
{
    if (ended_ || !player_)
        return 0;
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
        return 2;
    case QMediaPlayer::PausedState:
        return 1;
    default:
        return 0;
    }
}

void MediaAudioPlayer::setVolume(int hundredthsOfDecibel)
{
    // Hundredths of a decibel to a linear factor: 0 is full, -400 about 0.63, -1600 about 0.16.
    volume_ = float(std::pow(10.0, hundredthsOfDecibel / 2000.0));
    if (output_)
        output_->setVolume(volume_);
}

double MediaAudioPlayer::currentPosition() const
{
    return player_ ? player_->position() / 1000.0 : 0.0;
}

} // namespace tools
