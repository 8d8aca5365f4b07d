/*
 * Exercises the reading data kept in files of the data folder: bookmarks, user model folders,
 * display schemes and the music list. Loading fills a list in RecordArrays and sets an Empty flag
 * beside it; saving writes the list back or removes its file. The flag can be set while the list
 * still holds older entries, so the tests look at both. Those that touch files work in a temporary
 * data folder.
 */
#include "core/data/bookmarks.h"
#include "core/data/datatablexml.h"
#include "core/text/charset.h"
#include "core/data/readingdata.h"
#include "support/tempdatadir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace core;

namespace {

// Leaves the page key empty, since loading derives it from the address and the data folder.
BookmarkRecord mark(const QString& name, const QString& url, const QString& pos)
{
    return BookmarkRecord{name, url, pos, QString()};
}

} // namespace

TEST(Bookmarks, NextNumberCountsOnlyTheSamePage)
{
    RecordArrays arrays;
    arrays.Bookmarks = {
        {"a", "u", "001", "/d/chm/000001/1.htm"}, {"b", "u", "7", "/d/chm/000001/1.htm"},
        {"c", "u", "x", "/d/chm/000001/1.htm"},   {"d", "u", "050", "/d/chm/000001/2.htm"},
        {"e", "u", "090", "/D/CHM/000001/1.HTM"},
    };
    // Marks a, b and c lie on this page with positions 1, 7 and no number, so the highest is 7 and
    // the next is 8, padded to three digits. The 050 belongs to another page, and the 090 to a
    // path that differs in case and therefore counts as another page.
    EXPECT_EQ(NextBookmarkNumber(arrays, "/d/chm/000001/1.htm"), "008");
    EXPECT_EQ(NextBookmarkNumber(arrays, "/d/chm/000001/9.htm"), "001");
    arrays.Bookmarks[1].strPos = "32767";
    EXPECT_EQ(NextBookmarkNumber(arrays, "/d/chm/000001/1.htm"), "32768"); // no 16-bit ceiling
}

TEST(Bookmarks, PageKeyOfRelativeAndFullAddresses)
{
    const QString folder = "/home/u/.local/share/pelvora";
    // A relative address is placed under the chm folder, while a full one, next, comes back
    // unchanged with its file scheme.
    EXPECT_EQ(BookmarkPageKey("000001/12.htm", folder), folder + "/chm/000001/12.htm");
    EXPECT_EQ(BookmarkPageKey("file://" + folder + "/chm/000001/12.htm", folder),
              "file://" + folder + "/chm/000001/12.htm");
    EXPECT_EQ(BookmarkPageKey("000001\\12.htm", folder), folder + "/chm/000001/12.htm");
}

TEST(Bookmarks, SavedBookmarksLoadBackUnderOneFileName)
{
    testsupport::TempDataDir dir;
    // An older version wrote the file with a capital letter.
    dir.write("Bookmark.xml", "");
    RecordArrays arrays;
    // The entry without an address is not written, so two of the three come back. The others carry
    // markup characters, and one a character beyond the 16-bit range, which must survive the XML.
    arrays.Bookmarks = {mark(QStringLiteral("镕鬥<第一章>"), "000001/1.htm", "001"), mark("gone", "", "002"),
                        mark(QStringLiteral("😀 & more"), dir.path() + "/chm/000002/5.htm", "003")};
    ASSERT_TRUE(SaveBookmarks(arrays, dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.xml"}, QDir::Files), QStringList{"bookmark.xml"});

    RecordArrays loaded;
    ASSERT_TRUE(LoadBookmarks(loaded, dir.path()));
    ASSERT_EQ(loaded.Bookmarks.size(), 2);
    EXPECT_EQ(loaded.Bookmarks[0], (BookmarkRecord{QStringLiteral("镕鬥<第一章>"), "000001/1.htm", "001",
                                                   dir.path() + "/chm/000001/1.htm"}));
    EXPECT_EQ(loaded.Bookmarks[1].name, QStringLiteral("😀 & more"));
    EXPECT_EQ(loaded.Bookmarks[1].pageKey, dir.path() + "/chm/000002/5.htm");

    // A file spelled otherwise is still found.
    QFile::rename(dir.file("bookmark.xml"), dir.file("BOOKMARK.XML"));
    RecordArrays again;
    EXPECT_TRUE(LoadBookmarks(again, dir.path()));
    EXPECT_EQ(again.Bookmarks, loaded.Bookmarks);
}

TEST(Bookmarks, LosingTheLastAddressDeletesTheFile)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    arrays.Bookmarks = {mark("a", "000001/1.htm", "001")};
    ASSERT_TRUE(SaveBookmarks(arrays, dir.path()));
    // A bookmark without an address is not saved. With none left, saving removes the file and sets
    // BookmarksEmpty.
    arrays.Bookmarks[0].url.clear();
    arrays.Bookmarks[0].name.clear();
    ASSERT_TRUE(SaveBookmarks(arrays, dir.path()));
    EXPECT_FALSE(QFile::exists(dir.file("bookmark.xml")));
    EXPECT_TRUE(arrays.BookmarksEmpty);
    // Assigning a new list does not reset the flag, so BookmarksEmpty must be cleared before a new
    // bookmark can reach the file.
    arrays.Bookmarks = {mark("b", "000001/2.htm", "001")};
    EXPECT_TRUE(SaveBookmarks(arrays, dir.path())); // does nothing while the flag is set
    EXPECT_FALSE(QFile::exists(dir.file("bookmark.xml")));
}

TEST(Bookmarks, MissingAndUnreadableFiles)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    arrays.Bookmarks = {mark("kept", "000001/1.htm", "001")};
    EXPECT_FALSE(LoadBookmarks(arrays, dir.path()));
    EXPECT_TRUE(arrays.BookmarksEmpty);
    const QByteArray broken = "<?xml version=\"1.0\"?><MESSAGE><Bookmark><name>x</name>";
    dir.write("bookmark.xml", broken);
    // Loading returns false for a missing file and for a broken one; the flag tells them apart,
    // true for the first and false here. The list in memory and the broken file both stay as they
    // were.
    EXPECT_FALSE(LoadBookmarks(arrays, dir.path()));
    EXPECT_FALSE(arrays.BookmarksEmpty);
    EXPECT_EQ(arrays.Bookmarks.size(), 1);
    EXPECT_EQ(arrays.Bookmarks[0].name, "kept");
    EXPECT_EQ(dir.read("bookmark.xml"), broken);
}

TEST(UserModels, FoldersOfUsermodelInNameOrder)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    arrays.BookModels = {BookModelRecord{0, "old", ""}};
    LoadUserModels(arrays, dir.path()); // no folder
    EXPECT_TRUE(arrays.BookModelsEmpty);
    QDir(dir.path()).mkpath("usermodel");
    LoadUserModels(arrays, dir.path()); // empty folder
    EXPECT_TRUE(arrays.BookModelsEmpty);
    // Finding no folders sets the flag but leaves the old record in place.
    EXPECT_EQ(arrays.BookModels.size(), 1);
    for (const char* name : {"蓝色", "b", "a"})
        QDir(dir.path()).mkpath(QStringLiteral("usermodel/") + QString::fromUtf8(name));
    dir.write("usermodel/file.htm", "x");
    // Now the folder names replace the old record. They were created in another order, and the
    // plain file beside them is not taken for a model.
    LoadUserModels(arrays, dir.path());
    EXPECT_FALSE(arrays.BookModelsEmpty);
    QStringList names;
    for (const BookModelRecord& m : arrays.BookModels)
        names << m.Name;
    EXPECT_EQ(names, (QStringList{"a", "b", QStringLiteral("蓝色")}));
}

TEST(ShowTypes, SchemesRoundTrip)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    EXPECT_FALSE(LoadShowTypes(arrays, dir.path()));
    EXPECT_TRUE(arrays.ShowTypesEmpty);
    ShowTypeRecord night{
        QStringLiteral("夜间 ☾"), "#000000", "", "14", "#C0C0C0", QStringLiteral("文泉驿正黑"), "Bold", "None",
        QStringLiteral("宋体"),   "19"};
    ShowTypeRecord unnamed;
    unnamed.BgColor = "#FFFFFF";
    arrays.ShowTypes = {night, unnamed};
    // The failed load above left ShowTypesEmpty set, yet the schemes are written: unlike
    // SaveBookmarks, this save is not held back by the flag.
    ASSERT_TRUE(SaveShowTypes(arrays, dir.path()));
    RecordArrays loaded;
    ASSERT_TRUE(LoadShowTypes(loaded, dir.path()));
    EXPECT_FALSE(loaded.ShowTypesEmpty);
    EXPECT_EQ(loaded.ShowTypes, arrays.ShowTypes); // a scheme without a name is written too

    dir.write("showtype.xml", "<MESSAGE><ShowType>");
    EXPECT_FALSE(LoadShowTypes(loaded, dir.path()));
    // A broken scheme file sets the flag, where a broken bookmark file clears it.
    EXPECT_TRUE(loaded.ShowTypesEmpty);
    arrays.ShowTypes.clear();
    // An empty list removes the file, here the broken one written above.
    ASSERT_TRUE(SaveShowTypes(arrays, dir.path()));
    EXPECT_FALSE(QFile::exists(dir.file("showtype.xml")));
}

TEST(MusicList, NonBlankLinesInFileOrder)
{
    testsupport::TempDataDir dir;
    RecordArrays arrays;
    LoadMusicList(arrays, dir.path());
    EXPECT_TRUE(arrays.MusicListEmpty);
    // The list is read as GBK. Blank lines and line ends are dropped, but the two spaces after the
    // second name are kept as part of it.
    dir.write("musiclist.dat", charset::toGbk(QStringLiteral("/m/a.mp3\r\n\r\n  \r\n/m/乐 b.mp3  \r\n")));
    LoadMusicList(arrays, dir.path());
    EXPECT_FALSE(arrays.MusicListEmpty);
    EXPECT_EQ(arrays.MusicList, (QStringList{"/m/a.mp3", QStringLiteral("/m/乐 b.mp3  ")}));
    dir.write("musiclist.dat", "\r\n   \r\n");
    LoadMusicList(arrays, dir.path());
    EXPECT_TRUE(arrays.MusicListEmpty); // nothing to play
    // The two entries are left from the load before, so a reader has to ask the flag and not the
    // size of the list.
    EXPECT_EQ(arrays.MusicList.size(), 2);
}
