#include "tools/ui/mediaaudioplayer.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <cmath>

namespace tools {

MediaAudioPlayer::MediaAudioPlayer(QObject* parent)
    : QObject(parent), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this))
{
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
}

MediaAudioPlayer::~MediaAudioPlayer() = default;

bool MediaAudioPlayer::setFileName(const QString& path)
{
    fileName_ = path;
    ended_ = false;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    player_->setSource(QUrl::fromLocalFile(path));
    return true;
}

bool MediaAudioPlayer::play()
{
    if (player_->source().isEmpty())
        return false;
    ended_ = false;
    player_->play();
    return player_->error() == QMediaPlayer::NoError;
}

void MediaAudioPlayer::pause()
{
    player_->pause();
}

void MediaAudioPlayer::stop()
{
    player_->stop();
}

int MediaAudioPlayer::playState() const
{
    if (ended_)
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
    output_->setVolume(float(std::pow(10.0, hundredthsOfDecibel / 2000.0)));
}

double MediaAudioPlayer::currentPosition() const
{
    return player_->position() / 1000.0;
}

} // namespace tools
