// The audio engine of the music player: Qt Multimedia's QMediaPlayer with an audio output.
#pragma once

#include "tools/audioplayer.h"

#include <QObject>

// Plays one local file at a time through Qt Multimedia, keeping the file name, volume and
// end-of-track state beside the Qt objects.
class QAudioOutput;
class QMediaPlayer;

namespace tools {

class MediaAudioPlayer : public QObject, public AudioPlayer
{
    Q_OBJECT
public:
    explicit MediaAudioPlayer(QObject* parent = nullptr);
    ~MediaAudioPlayer() override;

    bool setFileName(const QString& path) override;
    QString fileName() const override { return fileName_; }
    bool play() override;
    void pause() override;
    void stop() override;
    int playState() const override;
    void setVolume(int hundredthsOfDecibel) override;
    double currentPosition() const override;

    QMediaPlayer* player();

private:
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    // Linear factor, kept here so that a volume set before the output exists is applied when it is
    // made.
    float volume_ = 1.0f;
    QString fileName_;
    bool ended_ = false;
};

} // namespace tools
