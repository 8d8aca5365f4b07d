#include "core/storage/inifile.h"
#include "core/text/charset.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "support/byteforms.h"
#include "support/tempdatadir.h"
#include "tools/playlist.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class PlayListTest : public ::testing::Test
{
protected:
    QStringList paths() const
    {
        QStringList out;
        for (const auto& row : list.rows())
            out << row.path;
        return out;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const auto& row : list.rows())
            out << row.key;
        return out;
    }
    testsupport::TempDataDir home;
    core::ProgramContext ctx{home.path()};
    tools::PlayList list{ctx};
};

} // namespace

TEST_F(PlayListTest, RowsKeysAndDuplicates)
{
    ctx.arrays.MusicList = {QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")};
    ctx.arrays.MusicListEmpty = false;
    list.load();
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("音乐1"), QStringLiteral("音乐2")}));
    EXPECT_FALSE(list.addPath(QStringLiteral("/m/a.mp3")));
    EXPECT_TRUE(list.addPath(QStringLiteral("/m/A.mp3"))) << "letter case makes another path";
    // A choice of the dialog: its music files from the last back to the first; a name typed there that is no music
    // file, or no file, is refused with why.
    for (const char* name : {"m/x.wav", "m/y.WAV", "m/notes.txt"})
        home.write(QString::fromLatin1(name), "x");
    EXPECT_EQ(
        list.addFiles({home.file("m/x.wav"), home.file("m/notes.txt"), home.file("m/y.WAV"), home.file("m/gone.mp3")}),
        (QStringList{home.file("m/notes.txt") + "（不是音乐文件）", home.file("m/gone.mp3") + "（文件不存在）"}));
    EXPECT_EQ(paths().mid(3), (QStringList{home.file("m/y.WAV"), home.file("m/x.wav")}));

    EXPECT_EQ(list.remove(4), 3) << "the last row goes: the new last one is selected";
    EXPECT_EQ(list.remove(0), 0);
    list.addPath(QStringLiteral("/m/z.wav"));
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("音乐2"), QStringLiteral("音乐3"), QStringLiteral("音乐4"),
                                   QStringLiteral("音乐5")}))
        << "numbers go on after the last row's";
    list.clear();
    list.addPath(QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(keys(), QStringList{QStringLiteral("音乐1")});
}

TEST_F(PlayListTest, FolderAndItsDirectSubfolders)
{
    for (const char* name : {"music/b.MP3", "music/a.wav", "music/notes.txt", "music/sub2/c.mid", "music/sub1/d.wma",
                             "music/sub1/deeper/e.mp3"})
        home.write(QString::fromUtf8(name), "x");
    ASSERT_TRUE(list.addFolder(home.file(QStringLiteral("music")) + QLatin1Char('/')));
    const QString m = home.file(QStringLiteral("music"));
    EXPECT_EQ(paths(), (QStringList{m + "/a.wav", m + "/b.MP3", m + "/sub1/d.wma", m + "/sub2/c.mid"}));

    // Closing the dialog stops a scan at its next file.
    list.clear();
    int files = 0;
    list.addFolder(
        m, [&] { ++files; }, [&] { return files == 2; });
    EXPECT_EQ(paths(), QStringList{m + "/a.wav"});
}

TEST_F(PlayListTest, SaveWritesTheListAndTheOptions)
{
    list.addPath(QStringLiteral("/m/a.mp3"));
    list.addPath(QStringLiteral("/m/b.mp3"));
    ASSERT_TRUE(list.save(1, true, false));
    EXPECT_EQ(home.read(QStringLiteral("musiclist.dat")), QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n"));
    EXPECT_FALSE(ctx.arrays.MusicListEmpty);
    EXPECT_EQ(ctx.arrays.MusicIndex, 1);
    EXPECT_EQ(ctx.settings.bIsViewLyric, QStringLiteral("1"));
    EXPECT_EQ(ctx.settings.bIsRndPlay, QStringLiteral("0"));
    core::IniFile ini;
    ASSERT_TRUE(ini.load(ctx.IniFilePath));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("bIsViewLyric")), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("Main"), QStringLiteral("bIsRndPlay")), QStringLiteral("0"));

    core::RecordArrays loaded;
    core::LoadMusicList(loaded, home.path());
    EXPECT_EQ(loaded.MusicList, ctx.arrays.MusicList);

    ASSERT_TRUE(list.save(-1, false, true));
    EXPECT_EQ(ctx.arrays.MusicIndex, 0) << "no selection makes the first row current";

    list.clear();
    ASSERT_TRUE(list.save(-1, false, false));
    EXPECT_TRUE(ctx.arrays.MusicListEmpty);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("musiclist.dat"))));
}

// Every name survives a restart: the list is GBK when every path fits (as older versions wrote it, and read as
// before), else UTF-8 with its mark. And every byte form of a list reads as its sample (a list declares nothing: the
// Big5 row, which only a declaration tells, is left out).
TEST_F(PlayListTest, EveryNameSurvivesARestartAndEveryByteFormReads)
{
    const auto reloaded = [this] {
        core::RecordArrays arrays;
        core::LoadMusicList(arrays, home.path());
        return arrays.MusicList;
    };
    list.addPath(QStringLiteral("/m/노래.mp3"));
    list.addPath(QStringLiteral("/m/天下.mp3"));
    ASSERT_TRUE(list.save(0, false, false));
    EXPECT_TRUE(home.read(QStringLiteral("musiclist.dat")).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(reloaded(), (QStringList{QStringLiteral("/m/노래.mp3"), QStringLiteral("/m/天下.mp3")}));

    list.clear();
    list.addPath(QStringLiteral("/m/天下.mp3"));
    ASSERT_TRUE(list.save(0, false, false));
    EXPECT_EQ(home.read(QStringLiteral("musiclist.dat")), core::charset::toGbk(QStringLiteral("/m/天下.mp3\r\n")));
    EXPECT_EQ(reloaded(), QStringList{QStringLiteral("/m/天下.mp3")});
    // A list an older version wrote in GBK reads as it did, one whose bytes happen to be valid UTF-8 too (路 is C2 B7).
    home.write(QStringLiteral("musiclist.dat"), core::charset::toGbk(QStringLiteral("/m/路.mp3\r\n")));
    EXPECT_EQ(reloaded(), QStringList{QStringLiteral("/m/路.mp3")});

    namespace bf = testsupport::byteforms;
    for (const bf::Row& row : bf::rows()) {
        if (row.needsDeclaration)
            continue;
        SCOPED_TRACE(row.name);
        home.write(QStringLiteral("musiclist.dat"),
                   bf::bytesOf(row, [](const QString&) { return QStringLiteral("/m/甲.mp3\r\n/m/"); },
                               QStringLiteral(".mp3\r\n")));
        const QString last = QStringLiteral("/m/") + bf::expectedSample(row) +
                             (row.broken == bf::Break::Cut ? QString() : QStringLiteral(".mp3"));
        EXPECT_EQ(reloaded(), (QStringList{QStringLiteral("/m/甲.mp3"), last}));
    }
}
