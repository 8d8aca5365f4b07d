// The lyrics line of the music panel: the track's name, or the line of its .lrc file that holds the play position
// written mm:ss, looked up ten times a second by a plain search over the file's lines.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tools {

class LyricsDisplay
{
public:
    // mm:ss (minutes may grow past two digits).
    static QString FormatMinSec(qint64 seconds);
    // Index of the first line containing text without regard to case; -1 when none.
    static int ListIdx(const QStringList& lines, const QString& text);
    // The lyrics file of a track whose name ends in ".mp3" (exact case): the same path ending in ".lrc"; "" else.
    static QString lyricsPath(const QString& trackPath);
    // The file's non-empty lines in order; lines end in CR LF, CR or LF. Read as every plain text file is
    // (core::CharsetDecision). False when the file exists and cannot be read.
    static bool readLines(const QString& path, QStringList& lines);

    // After every change of track: the track's name (lyrics off), its lyrics (on, for .mp3) or nothing.
    void ViewLyricOp(const QString& fileName, bool viewLyric);
    void OpenLrc(const QString& path, const QString& trackPath);
    // A tick of the lyrics timer at the play position in seconds.
    void tmrMusic_Timer(double position);

    const QStringList& lines() const { return List1; }

    // The music panel of the status bar and the 100 ms timer.
    std::function<void(const QString&)> setPanel;
    std::function<void(bool)> setTimer;

private:
    void panel(const QString& text)
    {
        if (setPanel)
            setPanel(text);
    }
    void timer(bool on)
    {
        if (setTimer)
            setTimer(on);
    }
    QStringList List1;
};

} // namespace tools
