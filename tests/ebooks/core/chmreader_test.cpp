// The help-file reader on files compiled by chmcmd: listing, reading, unpacking, and hostile or damaged files.
#include "ebooks/chmfixture.h"
#include "ebooks/chmreader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty. The callers compare with non-empty content, so a
// missing file still fails them.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// Each test gets a fresh fixture and so its own temporary folder, deleted with everything in it
// when the test ends.
class ChmReaderTest : public ::testing::Test
{
protected:
    // Compiles the pages below proj and returns the path of the book. The list must not be empty,
    // because the contents file points at its first page. A failed build is recorded as a test
    // failure but does not stop the caller.
    QString makeBook(const QList<chmtest::Page>& pages)
    {
        const QString chm = chmtest::build(tmp.path() + QStringLiteral("/proj"), QStringLiteral("book"), pages,
                                           chmtest::contentsFile({{QStringLiteral("一"), pages.first().name}}));
        EXPECT_FALSE(chm.isEmpty());
        return chm;
    }
    QTemporaryDir tmp;
};

TEST_F(ChmReaderTest, ListsReadsAndUnpacksEntriesWithTheirFolders)
{
    // 328,890 bytes, each line with its own number, so a piece lost, repeated or swapped while
    // reading shows up in the comparison.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "第" + QByteArray::number(i) + "行<br>\r\n";
    // The explicit length keeps the final zero byte of the UTF-16 page; measured as a C string it
    // would end after three bytes.
    const QString chm = makeBook({{QStringLiteral("List.htm"), "<html>list</html>"},
                                  {QStringLiteral("sub/1.htm"), big},
                                  {QStringLiteral("u16.htm"), QByteArray("\xFF\xFEx\0", 4)}});
    ebooks::ChmReader reader;
    ASSERT_TRUE(reader.open(chm)) << qPrintable(reader.error());
    const QStringList names = reader.entries();
    EXPECT_TRUE(names.contains(QStringLiteral("/List.htm")));
    EXPECT_TRUE(names.contains(QStringLiteral("/sub/1.htm")));
    EXPECT_TRUE(names.contains(QStringLiteral("/u16.htm")));
    // Folders and the format's internal entries must not be listed, just the pages and files a
    // user put in.
    for (const QString& n : names)
        EXPECT_FALSE(n.startsWith(QStringLiteral("/#")) || n.startsWith(QStringLiteral("::")) || n.endsWith('/'))
            << qPrintable(n);

    QByteArray bytes;
    ASSERT_TRUE(reader.read(QStringLiteral("/sub/1.htm"), bytes));
    EXPECT_EQ(bytes, big);
    EXPECT_FALSE(reader.read(QStringLiteral("/missing.htm"), bytes));

    // The test creates just the out folder; sub has to be made by the unpacking itself.
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    QStringList skipped;
    ASSERT_TRUE(reader.extractAll(out, &skipped)) << qPrintable(reader.error());
    EXPECT_TRUE(skipped.isEmpty());
    EXPECT_EQ(readAll(out + QStringLiteral("/sub/1.htm")), big);
    EXPECT_EQ(readAll(out + QStringLiteral("/u16.htm")), QByteArray("\xFF\xFEx\0", 4));
    EXPECT_EQ(readAll(out + QStringLiteral("/List.htm")), QByteArray("<html>list</html>"));
}

TEST_F(ChmReaderTest, EntryNamesThatLeaveTheFolderAreSkipped)
{
    // Same-length names patched into the directory after compiling.
    const QString chm = makeBook({{QStringLiteral("a.htm"), "<html>a</html>"},
                                  {QStringLiteral("zz/evil.htm"), "<html>evil</html>"},
                                  {QStringLiteral("a/zz/zz/x.htm"), "<html>x</html>"}});
    // Equal lengths keep the following directory bytes in place, so the book still opens and the
    // path check alone decides. The assertions make sure that the names really were replaced.
    ASSERT_TRUE(chmtest::patchBytes(chm, "/zz/evil.htm", "/../evil.htm"));
    ASSERT_TRUE(chmtest::patchBytes(chm, "/a/zz/zz/x.htm", "/a/../../x.htm"));

    // Two levels deep on purpose: both patched names would resolve to the w folder, which is still
    // inside the temporary folder, so a file that got out can be found below.
    const QString out = tmp.path() + QStringLiteral("/w/work");
    QDir().mkpath(out);
    QStringList skipped;
    // An empty result means success: a refused name is reported in the skipped list and does not
    // stop the other entries from being written.
    EXPECT_EQ(ebooks::ChmReader::ExtractFile(chm, out, &skipped), QString());
    EXPECT_TRUE(skipped.contains(QStringLiteral("/../evil.htm")));
    EXPECT_TRUE(skipped.contains(QStringLiteral("/a/../../x.htm")));
    const QStringList written = chmtest::filesBelow(tmp.path());
    EXPECT_TRUE(written.contains(QStringLiteral("w/work/a.htm")));
    // Looks at every file below the temporary folder, not just the two expected names, so an
    // escape to some other place in it fails as well.
    for (const QString& f : written)
        EXPECT_TRUE(f.startsWith(QStringLiteral("w/work/")) || f.startsWith(QStringLiteral("proj/"))) << qPrintable(f);
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/w/evil.htm")));
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/w/x.htm")));
}

TEST_F(ChmReaderTest, SafeEntryPathTable)
{
    // Dot segments are refused rather than resolved, but dots within a longer name are fine, as in
    // ..a. A double slash inside a path collapses to one; at the start it is refused. A drive is
    // one letter and a colon in first position, so CD: and a later C: pass as folder names.
    const struct
    {
        const char* name;
        const char* path; // "" = refused
    } cases[] = {
        {"/a.htm", "/f/a.htm"},
        {"/x/y/b.htm", "/f/x/y/b.htm"},
        {"/x//c.htm", "/f/x/c.htm"},
        {"/../evil.htm", ""},
        {"/a/../../x.htm", ""},
        {"/./a.htm", ""},
        {"/a\\..\\..\\x.htm", ""},
        {"/", ""},
        {"", ""},
        {"/a\nb.htm", ""},
        {"/..a/b..htm", "/f/..a/b..htm"},
        // Absolute after the file's root: refused, never made inside the folder as if relative.
        {"//x//c.htm", ""},
        {"//etc/x", ""},
        {"/C:/x", ""},
        {"C:/x", ""},
        {"/x/C:/y", "/f/x/C:/y"},
        {"/CD:/x", "/f/CD:/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ebooks::ChmReader::SafeEntryPath(QStringLiteral("/f"), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.path))
            << c.name;
}

TEST_F(ChmReaderTest, DamagedOrMissingFilesFailWithAReason)
{
    QList<chmtest::Page> pages;
    // Numbers run from i * 1000 to i * 1000 + 399, so no two pages share one. The 40 pages hold
    // about 364 KB of text before compression, leaving plenty to lose when the book is cut in
    // half.
    for (int i = 1; i <= 40; ++i) {
        QByteArray body;
        for (int j = 0; j < 400; ++j)
            body += "章节" + QByteArray::number(i * 1000 + j) + "的正文。";
        pages.append({QString::number(i) + QStringLiteral(".htm"), body});
    }
    const QString chm = makeBook(pages);
    chmtest::truncateHalf(chm);
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    // ExtractFile returns its reason as text, so a non-empty result is the failure. The skipped
    // list may be left out.
    EXPECT_FALSE(ebooks::ChmReader::ExtractFile(chm, out).isEmpty());

    EXPECT_FALSE(ebooks::ChmReader::ExtractFile(tmp.path() + QStringLiteral("/none.chm"), out).isEmpty());
    const QString notChm = tmp.path() + QStringLiteral("/text.chm");
    QFile f(notChm);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text, not a help file");
    // Closed before the reader opens it, so that the buffered text is on disk.
    f.close();
    ebooks::ChmReader reader;
    EXPECT_FALSE(reader.open(notChm));
    EXPECT_FALSE(reader.error().isEmpty());
}

} // namespace
