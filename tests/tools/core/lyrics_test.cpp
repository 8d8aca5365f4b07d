/*
 * Checks how the lyrics of a song are found, read and shown as it plays. The first case tries the
 * helpers for times, paths and line search alone; the fixture then opens songs in a temporary
 * folder and feeds in play positions by hand. Two callbacks stand for the window, storing the
 * panel's last text and the timer's state, so no player or real timer is needed.
 */
#include "support/tempdatadir.h"
#include "tools/lyricsdisplay.h"

#include <gtest/gtest.h>

using tools::LyricsDisplay;

TEST(Lyrics, TimesPathsAndSearch)
{
    EXPECT_EQ(LyricsDisplay::FormatMinSec(5), QStringLiteral("00:05"));
    EXPECT_EQ(LyricsDisplay::FormatMinSec(207), QStringLiteral("03:27"));
    // Minutes run past 59 without becoming hours: 7500 s is 125 times 60.
    EXPECT_EQ(LyricsDisplay::FormatMinSec(7500), QStringLiteral("125:00"));

    EXPECT_EQ(LyricsDisplay::lyricsPath(QStringLiteral("/m/song.mp3")), QStringLiteral("/m/song.lrc"));
    // Only the ending changes; the same letters in a folder's name stay.
    EXPECT_EQ(LyricsDisplay::lyricsPath(QStringLiteral("/m/a.mp3s/song.mp3")), QStringLiteral("/m/a.mp3s/song.lrc"));
    // The ending is matched by case, and a path without a lyrics name comes back empty.
    EXPECT_TRUE(LyricsDisplay::lyricsPath(QStringLiteral("/m/song.MP3")).isEmpty());
    EXPECT_TRUE(LyricsDisplay::lyricsPath(QStringLiteral("/m/song.wma")).isEmpty());

    const QStringList lines = {QStringLiteral("[ti:X]"), QStringLiteral("[01:00:12]a"), QStringLiteral("[00:12.00]b")};
    // "00:12" also occurs inside "[01:00:12]a", which comes before the line really stamped with
    // that time.
    EXPECT_EQ(LyricsDisplay::ListIdx(lines, QStringLiteral("00:12")), 1) << "the first line containing it wins";
    // The search ignores case.
    EXPECT_EQ(LyricsDisplay::ListIdx(lines, QStringLiteral("[TI")), 0);
    EXPECT_EQ(LyricsDisplay::ListIdx(lines, QStringLiteral("09:09")), -1);
    EXPECT_EQ(LyricsDisplay::ListIdx({}, QStringLiteral("00:00")), -1);
}

class LyricsShown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lyrics.setPanel = [this](const QString& text) { panel = text; };
        lyrics.setTimer = [this](bool on) { timer = on; };
        home.write(QStringLiteral("song.mp3"), "ID3");
    }
    testsupport::TempDataDir home;
    LyricsDisplay lyrics;
    QString panel = QStringLiteral("unset");
    bool timer = false;
};

TEST_F(LyricsShown, LinesFollowThePosition)
{
    // GBK text with CR line ends and an empty line.
    home.write(QStringLiteral("song.lrc"),
               QByteArray("\r[ti:\xb8\xe8]\r\n[00:12.00][01:40.00]text\r\n\r\n[02:00.00]\r[01:00.00]minute\r\n"
                          "[00:58.10]before"));
    lyrics.ViewLyricOp(home.file(QStringLiteral("song.mp3")), true);
    EXPECT_EQ(panel, QStringLiteral("歌曲：[ti:歌]"));
    EXPECT_TRUE(timer);
    // Lone CR and CR LF both end a line and empty lines are dropped, which leaves the title,
    // "text", the bare 02:00 stamp, "minute" and "before".
    EXPECT_EQ(lyrics.lines().size(), 5);

    const struct
    {
        // Positions are rounded to whole seconds, a half going to the even one: 59.5 becomes 60
        // and finds 01:00, while 58.5 becomes 58 and finds 00:58. At 30 no line matches, so the
        // panel keeps "text"; 100 is 01:40, the second stamp of that line; 120.4 finds a stamp
        // without words and shows the music text.
        double position;
        const char* shown;
    } ticks[] = {{12.2, "text"}, {30, "text"}, {100, "text"}, {120.4, "音乐..."}, {59.5, "minute"}, {58.5, "before"}};
    for (const auto& t : ticks) {
        lyrics.tmrMusic_Timer(t.position);
        EXPECT_EQ(panel, QString::fromUtf8(t.shown)) << t.position;
    }
}

TEST_F(LyricsShown, NamesEmptyPanelsAndMissingFiles)
{
    // With lyrics switched off the panel shows the file's name without its folder.
    lyrics.ViewLyricOp(home.file(QStringLiteral("song.mp3")), false);
    EXPECT_EQ(panel, QStringLiteral("song.mp3"));
    EXPECT_FALSE(timer);
    lyrics.ViewLyricOp(home.file(QStringLiteral("gone.mp3")), false);
    EXPECT_EQ(panel, QString());

    lyrics.ViewLyricOp(home.file(QStringLiteral("song.mp3")), true);
    EXPECT_EQ(panel, QStringLiteral("歌词文件没找到！"));

    home.write(QStringLiteral("song.MP3"), "x");
    // Set by hand, so that the check below sees the call itself turn it off.
    timer = true;
    lyrics.ViewLyricOp(home.file(QStringLiteral("song.MP3")), true);
    EXPECT_EQ(panel, QString());
    EXPECT_FALSE(timer);

    // A file of empty lines: the title line is bare and no tick finds anything.
    home.write(QStringLiteral("song.lrc"), "\r\n\r\n");
    lyrics.ViewLyricOp(home.file(QStringLiteral("song.mp3")), true);
    EXPECT_EQ(panel, QStringLiteral("歌曲："));
    lyrics.tmrMusic_Timer(0);
    EXPECT_EQ(panel, QStringLiteral("歌曲："));

    // UTF-8 lyrics with LF line ends are read as such.
    home.write(QStringLiteral("song.lrc"), QByteArray("[00:01.00]第一行\n[00:02.00]第二行\n"));
    lyrics.ViewLyricOp(home.file(QStringLiteral("song.mp3")), true);
    lyrics.tmrMusic_Timer(2);
    EXPECT_EQ(panel, QStringLiteral("第二行"));
}
