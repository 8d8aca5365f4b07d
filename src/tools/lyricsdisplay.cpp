/*
 * Turns a play position into the text of the music panel. ViewLyricOp() runs on a change of track
 * and either shows the name or loads the .lrc file into List1 and starts the timer; each tick then
 * searches List1 for the current time. Output goes through the panel and timer callbacks, which do
 * nothing when unset.
 */
#include "tools/lyricsdisplay.h"

#include "core/text/charsetdecision.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tools {

// Pads each part to two digits: 65 gives "01:05" and 6000 gives "100:00".
QString LyricsDisplay::FormatMinSec(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    auto two = [](qint64 n) { return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n); };
    return two(minutes) + QLatin1Char(':') + two(rest);
}

int LyricsDisplay::ListIdx(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString LyricsDisplay::lyricsPath(const QString& trackPath)
{
    // Only the extension changes: a folder named "x.mp3s" stays as it is.
    if (!trackPath.endsWith(QLatin1String(".mp3")))
        return QString();
    // Cuts the four characters of ".mp3". Other names, "A.MP3" included, gave an empty path above,
    // which the caller takes as no lyrics.
    return trackPath.left(trackPath.size() - 4) + QStringLiteral(".lrc");
}

bool LyricsDisplay::readLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // readAll() can return part of the data when reading fails, so the error state is checked
    // before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        return false;
    QString text = core::CharsetDecision::readPlainText(bytes).text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.clear();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Blank lines are dropped, so the first entry, shown as the song's title, has text.
        if (!line.isEmpty())
            lines << line;
    }
    return true;
}

void LyricsDisplay::ViewLyricOp(const QString& fileName, bool viewLyric)
{
    // With lyrics off the timer is stopped first, or a later tick could replace the name with a
    // line of the lyrics.
    if (!viewLyric) {
        timer(false);
        panel(QFileInfo(fileName).isFile() ? QFileInfo(fileName).fileName() : QString());
        return;
    }
    const QString lrc = lyricsPath(fileName);
    if (!lrc.isEmpty()) {
        OpenLrc(lrc, fileName);
        return;
    }
    timer(false);
    panel(QString());
}

void LyricsDisplay::OpenLrc(const QString& path, const QString& trackPath)
{
    if (!QFileInfo(path).isFile()) {
        // An emptied list keeps the message in place: a timer still running from the previous
        // track finds no line and leaves the panel alone.
        List1.clear();
        panel(QStringLiteral("歌词文件没找到！"));
        return;
    }
    if (!readLines(path, List1)) {
        // Lyrics that cannot be read never keep the track from playing: its name shows instead.
        List1.clear();
        timer(false);
        panel(QFileInfo(trackPath).fileName());
        return;
    }
    panel(QStringLiteral("歌曲：") + (List1.isEmpty() ? QString() : List1.first()));
    timer(true);
}

void LyricsDisplay::tmrMusic_Timer(double position)
{
    // A position of 65.3 becomes "01:05" and finds a line such as "[01:05.20]words", of which the
    // part after the last bracket, "words", is shown. When no line holds the time, the panel keeps
    // its last text.
    const qint64 seconds = static_cast<qint64>(std::nearbyint(position));
    const int i = ListIdx(List1, FormatMinSec(seconds));
    if (i < 0)
        return;
    const QString& line = List1[i];
    const qsizetype bracket = line.lastIndexOf(QLatin1Char(']'));
    const QString text = bracket < 0 ? line : line.mid(bracket + 1);
    panel(text.isEmpty() ? QStringLiteral("音乐...") : text);
}

} // namespace tools
