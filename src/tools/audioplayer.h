// What the music player needs of an audio engine: a file, play (also to continue), pause, stop, whether it is
// stopped, a volume in hundredths of a decibel, the position in seconds, and word of state changes and errors.
#pragma once

#include <QString>

#include <functional>

namespace tools {

class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;
    // False when the file cannot be played (missing or unreadable).
    virtual bool setFileName(const QString& path) = 0;
    virtual QString fileName() const = 0;
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // 0 when stopped (also at the end of a track).
    virtual int playState() const = 0;
    virtual void setVolume(int hundredthsOfDecibel) = 0;
    virtual double currentPosition() const = 0;

    // Raised on the window's thread when the play state changes (the end of a track among them).
    std::function<void()> playStateChange;
    // Raised when the engine finds, after play() has returned, that the file is not playable.
    std::function<void()> failed;
};

} // namespace tools
