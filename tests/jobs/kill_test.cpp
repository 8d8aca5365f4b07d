// kill -9 in the middle of the long jobs: a child program runs the job and kills itself at a point each case names
// (the Nth call of one of the job's hooks), the library is then started again, and it must be whole: its file passes
// the integrity check, every row has its page, every page its row. Each test prints its kill points and what held.
#include "jobsfixture.h"
#include "support/testfolders.h"
#include "support/testprocess.h"

#include "ebooks/chmfixture.h"

#include "core/text/charset.h"
#include "support/waitfor.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

struct KillPoint
{
    const char* hook;
    int at;
};

void report(const char* job, int tried, int killed, int held)
{
    std::printf("[kill figures] %s: %d kill points tried, %d killed mid-job, %d libraries whole after restart\n", job,
                tried, killed, held);
}

// The e-book of the import tests, compiled once: chmcmd takes seconds for a book of this size.
constexpr int kImportChapters = 1200;
QString importBook()
{
    static const QString path =
        chmtest::numberedBook("book", kImportChapters, [](int k) { return QStringLiteral("〔%1〕的正文").arg(k); });
    return path;
}

// The failures the running test has recorded so far.
int failures()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// True when the process is gone or only waits to be reaped.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

} // namespace

class KillTest : public JobsFixture
{
};

// An import killed while its rows go in or its pages are written is undone at the next start, with a word; one that
// ended before the kill is whole.
// Each kills the job program it started: a process of its own.
PELVORA_OWN_PROCESS("KillTest.*");

TEST_F(KillTest, AnInterruptedEbookImportIsUndoneAtTheNextStart)
{
    const QString chm = importBook();
    ASSERT_FALSE(chm.isEmpty());
    const KillPoint points[] = {{"rows", 1},   {"rows", 300},  {"rows", 501},  {"rows", 1000}, {"rows", kImportChapters},
                                {"turns", 1},  {"turns", 2},   {"turns", 4},   {"turns", 8},   {"turns", 16},
                                {"turns", 32}, {"turns", 64},  {"turns", 128}, {"turns", 100000}};
    int killed = 0, held = 0;
    for (const KillPoint& p : points) {
        SCOPED_TRACE(std::string(p.hook) + " " + std::to_string(p.at));
        const int failed = failures();
        const int novelsBefore = value("select count(*) from book_novel").toInt();
        const bool wasKilled = runChild({"import", home.path(), chm, p.hook, QString::number(p.at)});
        killed += wasKilled;
        const QStringList words = restart();
        const auto rows = expectWhole([this](qint64 id, const QByteArray& bytes) {
            const QString title = value("select Title from book_novelcontent where ID=?", {id}).toString();
            return core::charset::fromGbk(bytes).contains(
                QStringLiteral("〔%1〕的正文").arg(title.mid(1, title.size() - 2)));
        });
        const int novels = value("select count(*) from book_novel").toInt();
        if (wasKilled && novels == novelsBefore) {
            // Undone, and the user hears of it when a novel row had been stored.
            EXPECT_LE(words.size(), 1);
            if (!words.isEmpty()) {
                EXPECT_TRUE(words.first().contains("未完成的导入已撤销")) << qPrintable(words.first());
            }
        } else {
            // It ran to its end: one more novel, with every chapter.
            EXPECT_EQ(novels, novelsBefore + 1);
            EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID=(select max(NovelID) from "
                            "book_novel)")
                          .toInt(),
                      kImportChapters);
            EXPECT_TRUE(words.isEmpty());
        }
        EXPECT_TRUE(QDir(home.file("temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        held += failures() == failed;
    }
    report("e-book import", int(std::size(points)), killed, held);
    EXPECT_GE(killed, 5); // every row point; how many waits an import takes depends on the machine
}

// The same for a folder of text files: a kill between a chapter's row and its page is undone at the next start.
TEST_F(KillTest, AnInterruptedFolderImportIsUndoneAtTheNextStart)
{
    constexpr int kFiles = 200;
    for (int k = 1; k <= kFiles; ++k)
        home.write(QStringLiteral("source/%1.txt").arg(k, 3, 10, QLatin1Char('0')),
                   QStringLiteral("〔%1〕的正文").arg(k).toUtf8());
    const int points[] = {1, 2, 100, kFiles, kFiles + 1};
    int killed = 0, held = 0;
    for (const int at : points) {
        SCOPED_TRACE(at);
        const int failed = failures();
        const int novelsBefore = value("select count(*) from book_novel").toInt();
        const bool wasKilled = runChild({"folder", home.path(), home.file("source"), "rows", QString::number(at)});
        killed += wasKilled;
        const QStringList words = restart();
        expectWhole([this](qint64 id, const QByteArray& bytes) {
            const int k = value("select Title from book_novelcontent where ID=?", {id}).toInt();
            return core::charset::fromGbk(bytes).contains(QStringLiteral("〔%1〕的正文").arg(k));
        });
        const int novels = value("select count(*) from book_novel").toInt();
        EXPECT_EQ(novels, novelsBefore + (wasKilled ? 0 : 1));
        EXPECT_EQ(words.size(), wasKilled ? 1 : 0);
        if (!wasKilled) {
            EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID=(select max(NovelID) from "
                            "book_novel)")
                          .toInt(),
                      kFiles);
        }
        held += failures() == failed;
    }
    report("folder import", int(std::size(points)), killed, held);
    EXPECT_EQ(killed, 4);
}

// A move killed between batches, or while a batch's files move, is finished at the next start: every chapter's
// row, page and picture end in the target together (all in the source when the kill came before the move began).
TEST_F(KillTest, AnInterruptedMoveIsFinishedAtTheNextStart)
{
    constexpr int kChapters = 1600; // four batches
    const KillPoint points[] = {{"batches", 1}, {"batches", 2}, {"batches", 3}, {"turns", 1},  {"turns", 2},
                                {"turns", 3},   {"turns", 5},   {"turns", 8},   {"turns", 13}, {"turns", 100000}};
    int killed = 0, held = 0, n = 0;
    for (const KillPoint& p : points) {
        SCOPED_TRACE(std::string(p.hook) + " " + std::to_string(p.at));
        const int failed = failures();
        // Each case on a pair of novels of its own; the earlier pairs must stay whole too.
        const QString from = QStringLiteral("%1").arg(++n * 2, 6, 10, QLatin1Char('0'));
        const QString to = QStringLiteral("%1").arg(n * 2 + 1, 6, 10, QLatin1Char('0'));
        novel(from, "源");
        novel(to, "目标");
        chapters(to, 2);
        const QList<qint64> moving = chapters(from, kChapters, 7);
        killed += runChild({"move", home.path(), from, to, p.hook, QString::number(p.at)});
        restart();
        const auto rows = expectWhole();
        int inTarget = 0;
        for (qint64 id : moving)
            inTarget += rows.value(id) == to;
        // Killed before its journal was written, the move never began: every chapter is still in the source.
        EXPECT_TRUE(inTarget == 0 || inTarget == kChapters) << inTarget;
        const QString side = inTarget == 0 ? from : to;
        if (side == to) {
            // In list order after the target's own chapters.
            EXPECT_EQ(value("select count(distinct Displayorder) from book_novelcontent where NovelID=?", {to}).toInt(),
                      kChapters + 2);
            EXPECT_EQ(value("select Displayorder from book_novelcontent where ID=?", {moving.last()}).toInt(),
                      kChapters + 2);
            EXPECT_EQ(value("select ID from book_novelcontent where NovelID=? and Displayorder=3", {to}).toLongLong(),
                      moving.first());
            EXPECT_TRUE(QDir(home.file("chm/" + from)).entryList(QDir::Files).isEmpty());
        }
        // Each picture beside its page.
        for (qsizetype k = 6; k < moving.size(); k += 7)
            EXPECT_TRUE(QFile::exists(home.file("chm/" + side + "/" + pictureOf(from, moving[k])))) << moving[k];
        held += failures() == failed;
    }
    report("move between novels", int(std::size(points)), killed, held);
    EXPECT_GE(killed, 4); // every batch point and the first wait
}

// A delete killed while it removes pages leaves files whose rows are gone; the next start removes them (pictures
// too), and the skip-list entries went in with the rows.
TEST_F(KillTest, AnInterruptedDeleteLeavesNothingTheStartCannotRemove)
{
    constexpr int kChapters = 1500;
    const int points[] = {1, 2, 700, kChapters - 1, kChapters + 1};
    int killed = 0, held = 0, n = 0;
    for (const int at : points) {
        SCOPED_TRACE(at);
        const int failed = failures();
        const QString id = QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'));
        novel(id, "删");
        chapters(id, kChapters, 5);
        killed += runChild({"delete", home.path(), id, "files", QString::number(at)});
        restart();
        expectWhole();
        EXPECT_EQ(value("select count(*) from book_novelcontent where NovelID=?", {id}).toInt(), 0);
        EXPECT_TRUE(QDir(home.file("chm/" + id)).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(value("select NeedDelUrl from book_novel where NovelID=?", {id}).toString(), "http://a/1.htm(一)");
        held += failures() == failed;
    }
    report("chapter delete", int(std::size(points)), killed, held);
    EXPECT_EQ(killed, 4);
}

// The e-book compiler ends with the program that started it, however that ends, and the next start removes the
// build's staging folder.
TEST_F(KillTest, TheCompilerEndsWithAKilledProgramAndItsStagingFolderGoes)
{
    novel("000001", "书");
    chapters("000001", 30);
    // The stand-in compiler notes its process id where the test can see it (whole: written aside, then renamed),
    // then works for ten minutes.
    const QString pidFile = home.file("compiler.pid");
    home.write("bin/chmcmd", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + ".part'\nmv '" + pidFile.toUtf8() +
                                 ".part' '" + pidFile.toUtf8() + "'\nexec sleep 600\n");
    QFile::setPermissions(home.file("bin/chmcmd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", home.file("bin") + ":" + env.value("PATH"));
    child.setProcessEnvironment(env);
    child.start(testsupport::builtProgram(PELVORA_JOBCHILD), {"compile", home.path(), "000001"});
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo(pidFile).size() > 0; }, 60000));
    const pid_t compiler = home.read("compiler.pid").trimmed().toInt();
    ASSERT_GT(compiler, 0);
    ASSERT_FALSE(ended(compiler));
    ASSERT_EQ(QDir(home.file("temp")).entryList({"ebook-*"}, QDir::Dirs).size(), 1);

    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(testsupport::waitFor([&] { return ended(compiler); }, 30000));
    if (!ended(compiler))
        ::kill(compiler, SIGKILL);

    restart();
    expectWhole();
    EXPECT_TRUE(QDir(home.file("temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    report("e-book build", 1, 1, failures() == 0 ? 1 : 0);
}

// A run commits on a thread beside the window's: each commit it went on from is in the library after a kill, the
// first ones and those after the log was copied into the file and begun again.
TEST_F(KillTest, EveryCommitARunWentOnFromOutlivesAKill)
{
    const int points[] = {1, 2, 37, 1500, 2601};
    int killed = 0, held = 0;
    for (const int at : points) {
        ctx->DBConnection.exec(QStringLiteral("drop table if exists runrows"));
        const bool wasKilled = runChild({"commits", home.path(), "commits", QString::number(at)});
        killed += wasKilled;
        ASSERT_TRUE(wasKilled) << at;
        restart();
        const int before = failures();
        EXPECT_EQ(value("select count(*) from runrows").toInt(), at);
        EXPECT_EQ(value("select max(n) from runrows").toInt(), at);
        EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
        held += failures() == before;
    }
    report("commits of a run", int(std::size(points)), killed, held);
}
