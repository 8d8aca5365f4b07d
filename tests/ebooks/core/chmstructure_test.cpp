// Damaged help files are refused before chmlib reads them: each hostile file is said to be damaged, at once, where
// chmlib alone would spin for ever or read outside the file; sound files, hand-made and compiled, still open.
#include "ebooks/chmfixture.h"
#include "ebooks/chmreader.h"
#include "ebooks/chmstructure.h"
#include "ebooks/hostilechm.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

struct Opened
{
    bool finished = false;
    bool open = false;
    bool damaged = false;
    QString error;
    QByteArray page;
};

// Opens the file on a thread of its own, so a reader that never returns fails the test instead of hanging it.
Opened openWithin(const QString& path, int ms)
{
    auto promise = std::make_shared<std::promise<Opened>>();
    std::future<Opened> result = promise->get_future();
    std::thread([promise, path] {
        ebooks::ChmReader reader;
        Opened o;
        o.finished = true;
        o.open = reader.open(path);
        o.damaged = reader.damaged();
        o.error = reader.error();
        if (o.open)
            reader.read(QStringLiteral("/a.htm"), o.page);
        promise->set_value(o);
    }).detach();
    if (result.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return Opened{};
    return result.get();
}

} // namespace

TEST(ChmStructure, AHandMadeSoundBookOpens)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/sound.chm");
    ASSERT_TRUE(chmtest::writeFile(path, chmtest::chmBytes(chmtest::soundChm())));
    EXPECT_EQ(ebooks::ChmStructure::problem(path), QString());
    const Opened o = openWithin(path, 10000);
    ASSERT_TRUE(o.finished);
    EXPECT_TRUE(o.open) << o.error.toStdString();
    EXPECT_EQ(o.page, QByteArray("hello"));
}

// A page in the compressed section reads through chmlib's decompressor; compressed bytes that do not decode fail every
// read of it, and unpacking names the help file with the page.
TEST(ChmStructure, AHandMadeCompressedBookOpensAndACorruptOneNamesTheFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/compressed.chm");
    ASSERT_TRUE(chmtest::writeFile(path, chmtest::chmBytes(chmtest::compressedChm())));
    EXPECT_EQ(ebooks::ChmStructure::problem(path), QString());
    const Opened o = openWithin(path, 10000);
    ASSERT_TRUE(o.finished);
    EXPECT_TRUE(o.open) << o.error.toStdString();
    EXPECT_EQ(o.page, QByteArray("hello"));

    const QString corrupt = tmp.path() + QStringLiteral("/corrupt.chm");
    ASSERT_TRUE(chmtest::writeFile(corrupt, chmtest::chmBytes(chmtest::compressedChm({.corruptData = true}))));
    const Opened c = openWithin(corrupt, 10000);
    ASSERT_TRUE(c.finished);
    EXPECT_TRUE(c.open);
    EXPECT_TRUE(c.page.isEmpty());
    // chmlib caches the block it failed to decode: a second read must fail as the first did, not hand its bytes back.
    ebooks::ChmReader reader;
    ASSERT_TRUE(reader.open(corrupt));
    QByteArray bytes;
    for (int attempt = 1; attempt <= 2; ++attempt)
        EXPECT_FALSE(reader.read(QStringLiteral("/a.htm"), bytes)) << attempt;
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    EXPECT_EQ(ebooks::ChmReader::ExtractFile(corrupt, out),
              QStringLiteral("chm文件已损坏：") + corrupt + QStringLiteral("（无法读出其中的 /a.htm）"));
}

// A directory whose header names its second listing chunk as the first (as chmcmd writes larger books): chmlib's
// chain misses the first chunk; the reader lists and reads the entries of both, in the directory's order.
TEST(ChmStructure, EveryEntryIsReadAlsoOfAChunkOnlyTheIndexReaches)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/split.chm");
    ASSERT_TRUE(chmtest::writeFile(path, chmtest::chmBytes(chmtest::splitDirectoryChm(
                                             {{"/a.htm", "one"}, {"/b.htm", "two"}, {"/c.htm", "three"}}, 2))));
    ebooks::ChmReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error().toStdString();
    EXPECT_EQ(reader.entries(), (QStringList{"/a.htm", "/b.htm", "/c.htm"}));
    QByteArray bytes;
    EXPECT_TRUE(reader.read(QStringLiteral("/a.htm"), bytes));
    EXPECT_EQ(bytes, QByteArray("one"));
}

TEST(ChmStructure, EveryHostileBookIsRefusedAsDamaged)
{
    QTemporaryDir tmp;
    for (const chmtest::HostileCase& c : chmtest::hostileCases()) {
        SCOPED_TRACE(c.name);
        chmtest::HostileChm h = chmtest::soundChm();
        c.damage(h);
        const QString path = tmp.path() + QStringLiteral("/hostile.chm");
        ASSERT_TRUE(chmtest::writeFile(path, chmtest::chmBytes(h)));
        EXPECT_FALSE(ebooks::ChmStructure::problem(path).isEmpty());
        const Opened o = openWithin(path, 10000);
        ASSERT_TRUE(o.finished) << "the reader never returned";
        EXPECT_FALSE(o.open);
        EXPECT_TRUE(o.damaged);
        EXPECT_EQ(o.error, QStringLiteral("chm文件已损坏：") + path);
        // Unpacking says the same and writes nothing.
        const QString out = tmp.path() + QStringLiteral("/out");
        QDir().mkpath(out);
        EXPECT_EQ(ebooks::ChmReader::ExtractFile(path, out), QStringLiteral("chm文件已损坏：") + path);
        EXPECT_TRUE(QDir(out).isEmpty());
    }
}

// Compiled books (several directory chunks, an index chunk, compressed pages) pass the check; cut short, they fail.
TEST(ChmStructure, CompiledBooksPassAndCutOnesFail)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chmcmd")).isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    QTemporaryDir tmp;
    QList<chmtest::Page> pages;
    for (int i = 1; i <= 300; ++i)
        pages.append({QStringLiteral("c/%1.htm").arg(i), "<html><body>第" + QByteArray::number(i) + "章</body></html>"});
    const QString chm = chmtest::build(tmp.path() + QStringLiteral("/proj"), QStringLiteral("book"), pages,
                                       chmtest::contentsFile({{QStringLiteral("一"), pages.first().name}}));
    ASSERT_FALSE(chm.isEmpty());
    EXPECT_EQ(ebooks::ChmStructure::problem(chm), QString());
    ebooks::ChmReader reader;
    ASSERT_TRUE(reader.open(chm)) << reader.error().toStdString();
    EXPECT_GE(reader.entries().size(), 300);
    reader.close();
    chmtest::truncateHalf(chm);
    EXPECT_FALSE(ebooks::ChmStructure::problem(chm).isEmpty());
}
