// kill -9 while the real program stores chapters of several megabytes (two of them text GB lacks, stored as
// references), with one slot and with four: the kill comes the moment a chapter's file appears in the novel's folder,
// while its bytes go in. Afterwards every page a reader can open under a chapter's name is whole; what the kill cut
// short is at most a temporary file, which no reader opens.
#include "programfixture.h"
#include "signalonfile.h"

#include <csignal>
#include <cstdio>
#include "support/testprocess.h"

using wholetest::ProgramTest;
using wholetest::SignalOnFile;

namespace {

class KillTest : public ProgramTest
{
protected:
    // Rows for the site's chapters 1..n as an earlier update stored them (their pages are not needed here).
    void storeRows(int n)
    {
        core::Database db;
        ASSERT_TRUE(db.open(home.file("pim.mdb")));
        ASSERT_TRUE(db.exec("begin"));
        for (int k = 1; k <= n; ++k)
            ASSERT_TRUE(db.exec("insert into book_novelcontent(NovelID,Title,ComeFrom,displayorder,WordNums) "
                                "values(?,?,?,?,100)",
                                {wholetest::kNovel, QStringLiteral("第%1章").arg(k),
                                 site.url(QStringLiteral("/b/c%1.htm").arg(k)), k}));
        ASSERT_TRUE(db.exec("commit"));
    }
    QString listPage() { return core::DecodePage(home.read("chm/" + wholetest::kNovel + "/List.htm")); }
    // The novel's chapter rows in the library, asked on any thread (0 when the library cannot be read).
    qint64 rowCount()
    {
        core::Database db;
        core::Recordset rs;
        if (!db.open(home.file("pim.mdb")) ||
            !rs.open(db, "select count(*) from book_novelcontent where NovelID=?", {wholetest::kNovel}) || rs.atEnd())
            return 0;
        return rs.field(0).toLongLong();
    }
    // Starts the program and kills it the moment the contents page's temporary file appears once the run has added
    // its rows (`rows` in all). A page an earlier kill left behind its rows is written again as the program starts,
    // before the run adds any: that write goes out whole.
    void runUntilTheContentsPageGoesOut(int rows)
    {
        SignalOnFile killer(home.file("chm/" + wholetest::kNovel), 1, QStringLiteral("^\\.List\\.htm\\.pvtmp-"));
        ASSERT_TRUE(killer.watching());
        start();
        killer.arm(pid_t(program.processId()), [this, rows] { return rowCount() >= rows; });
        ASSERT_TRUE(waitForEnd(300000)) << "the contents page was not written";
        ASSERT_TRUE(killer.sent());
    }
};

} // namespace

// It starts the whole program and signals or kills it: a process of its own.
PELVORA_OWN_PROCESS("KillTest.*");

TEST_F(KillTest, EveryPageAReaderCanOpenIsWholeAfterAKillWhileLargeChaptersAreWritten)
{
    constexpr int kChapters = 5;
    // About 3 MB as stored: 600 KB of text GB holds, then 2 MB of Hangul, which GB lacks (one reference for each).
    QString text;
    for (int line = 0; line < 600; ++line)
        text += QStringLiteral("夜色渐深，山风吹过竹林，远处传来几声犬吠。").repeated(25) + "<br>" +
                QString(436, QChar(0xAC00 + line % 11000)) + "<br>\n";
    struct Case
    {
        int lanes;
        int at; // the kill on this chapter file's appearance
    };
    const Case cases[] = {{1, 1}, {1, 2}, {1, 4}, {4, 1}, {4, 2}, {4, 4}};
    int killed = 0, temporaryLeft = 0, pagesCut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 slot(s), kill on file %2").arg(c.lanes).arg(c.at).toStdString());
        prepare(kChapters, c.lanes);
        for (int k = 1; k <= kChapters; ++k)
            addChapter(k, text);
        SignalOnFile killer(home.file("chm/" + wholetest::kNovel), c.at);
        ASSERT_TRUE(killer.watching());
        start();
        killer.arm(pid_t(program.processId()));
        ASSERT_TRUE(waitForEnd(300000)) << "no chapter file came";
        ASSERT_TRUE(killer.sent());
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        ++killed;
        const QStringList cut = cutPages();
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(' '));
        pagesCut += int(cut.size());
        // What a kill in the middle of a write leaves: a temporary file (the next start sweeps it).
        for (const QString& name : QDir(home.file("chm/" + wholetest::kNovel)).entryList(QDir::Files | QDir::Hidden))
            temporaryLeft += name.startsWith('.') && name.contains(".pvtmp-");
    }
    std::printf("[kill figures] %d kills while chapters of about 3 MB were written: %d temporary files left, %d pages "
                "cut short under a chapter's name\n",
                killed, temporaryLeft, pagesCut);
}

// kill -9 while the contents page of a long novel is written after new chapters: the page a reader opens is the one
// before or the one after, whole, never one continued half way.
TEST_F(KillTest, TheContentsPageIsWholeAfterAKillWhileItIsWritten)
{
    constexpr int kStored = 30000, kNew = 3;
    // First run: the page written after the first new chapters (the kill only ends the program).
    prepare(kStored + kNew, 4);
    storeRows(kStored);
    for (int k = kStored + 1; k <= kStored + 2 * kNew; ++k)
        addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(20));
    start();
    const QString last = QStringLiteral("第%1章").arg(kStored + kNew);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return listPage().contains(last) || program.state() != QProcess::Running; }, 300000));
    ASSERT_EQ(program.state(), QProcess::Running);
    program.kill();
    ASSERT_TRUE(waitForEnd(60000));

    // Second run: more chapters, and the kill as the page goes out again.
    serveList(kStored + 2 * kNew);
    ASSERT_NO_FATAL_FAILURE(runUntilTheContentsPageGoesOut(kStored + 2 * kNew));
    const QString page = listPage();
    EXPECT_TRUE(page.trimmed().endsWith("</html>", Qt::CaseInsensitive)) << page.right(200).toStdString();
    EXPECT_TRUE(page.contains(last));
    for (const QString& name :
         QDir(home.file("chm/" + wholetest::kNovel)).entryList({QStringLiteral("List.htm*")}, QDir::Files))
        EXPECT_EQ(name, QStringLiteral("List.htm"));
}

// kill -9 after a run stored new chapters, the moment their contents page starts to be written: the chapters are
// stored but the page a reader opens is the one before them. The next start, at once and without an update, links
// them, and what the kill left a moment before that start (the page's temporary file) goes: the sweep
// knows a temporary file of another program however young it is.
TEST_F(KillTest, ChaptersAKillLeftOffTheContentsPageAreLinkedAfterTheNextStart)
{
    constexpr int kStored = 30000, kNew = 2, kAttempts = 8;
    prepare(kStored + kNew, 4);
    storeRows(kStored);
    for (int k = kStored + 1; k <= kStored + kNew * (kAttempts + 1); ++k)
        addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(20));
    // A first run writes the page with its new chapters; the kill only ends the program.
    start();
    const auto linked = [&](int k) { return listPage().contains(QStringLiteral("第%1章").arg(k)); };
    ASSERT_TRUE(testsupport::waitFor([&] { return linked(kStored + kNew) || program.state() != QProcess::Running; },
                                     300000));
    ASSERT_EQ(program.state(), QProcess::Running);
    program.kill();
    ASSERT_TRUE(waitForEnd(60000));

    // More chapters, and the kill as their page goes out; again until a kill lands before the page is in place
    // (the page of 30,000 rows takes a while to write, so most do).
    int last = kStored + kNew;
    bool leftOff = false;
    for (int attempt = 0; attempt < kAttempts && !leftOff; ++attempt) {
        last += kNew;
        serveList(last);
        ASSERT_NO_FATAL_FAILURE(runUntilTheContentsPageGoesOut(last));
        ASSERT_EQ(rows().size(), last) << "the rows come before the page";
        leftOff = !linked(last);
    }
    ASSERT_TRUE(leftOff) << "no kill landed before the contents page was in place";
    const QString folder = home.file("chm/" + wholetest::kNovel);
    const auto leftovers = [&] {
        return QDir(folder).entryList({QStringLiteral(".*.pvtmp-*")}, QDir::Files | QDir::Hidden);
    };
    ASSERT_FALSE(leftovers().isEmpty()) << "the kill left no temporary file";

    // The next start, right away, without an update (a run could write the page of its own accord).
    home.write("book.ini", home.read("book.ini").replace("bIsAutoAllReNew=1", "bIsAutoAllReNew=0"));
    start();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return (linked(last) && leftovers().isEmpty()) || program.state() != QProcess::Running; }, 300000))
        << qPrintable(leftovers().join(' '));
    EXPECT_EQ(program.state(), QProcess::Running);
    for (int k = kStored + 1; k <= last; ++k)
        EXPECT_TRUE(linked(k)) << k;
    EXPECT_TRUE(linked(1));
    EXPECT_EQ(site.answered(QStringLiteral("/b/c%1.htm").arg(last)), 1); // its text was not fetched again
    signalProgram(SIGTERM);
    EXPECT_TRUE(waitForEnd(60000));
}

// kill -9 during an update the moment the library holds a number of stored chapters, with one slot and with four: on
// a novel whose contents page was written before the run (its newest rows now wait for their text), and on a novel's
// first download (no contents page yet). The next start, at once and without an update, writes the contents page
// linking every chapter whose page is stored, whatever rows still wait; no page that was never written is left
// missing. A page the run had moved into place before the kill, under a row that still said it waited, makes that
// row stored.
TEST_F(KillTest, EveryStoredChapterIsLinkedAfterAKillWhateverRowsWait)
{
    struct Case
    {
        const char* name;
        int before; // chapters stored, with their contents page, by a run before
        int total;  // chapters the site lists when the kill comes
        int killAt; // stored chapters
        int lanes;
    };
    const Case cases[] = {
        {"a contents page before, one slot", 120, 600, 200, 1},
        {"a contents page before, four slots", 120, 600, 200, 4},
        {"the first download, one slot", 0, 400, 60, 1},
        {"the first download, four slots", 0, 400, 60, 4},
    };
    const auto stored = [this] {
        core::Database db;
        core::Recordset rs;
        if (!db.open(home.file("pim.mdb")) ||
            !rs.open(db, "select count(*) from book_novelcontent where NovelID=? and WordNums>0", {wholetest::kNovel}) ||
            rs.atEnd())
            return 0;
        return rs.field(0).toInt();
    };
    // The rows whose page is in the novel's folder.
    const auto withPages = [this] {
        int n = 0;
        for (const Row& r : rows())
            n += QFile::exists(home.file(QStringLiteral("chm/%1/%2.htm").arg(wholetest::kNovel).arg(r.id)));
        return n;
    };
    // The chapters whose page is stored that the contents page does not link.
    const auto unlinked = [this] {
        const QString list = listPage();
        QStringList out;
        for (const Row& r : rows())
            if (QFile::exists(home.file(QStringLiteral("chm/%1/%2.htm").arg(wholetest::kNovel).arg(r.id))) &&
                !list.contains(QStringLiteral("href=\"%1.htm\"").arg(r.id)))
                out << r.title;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.before > 0 ? c.before : c.total, c.lanes);
        for (int k = 1; k <= c.total; ++k)
            addChapter(k, QStringLiteral("第%1章的正文。").arg(k).repeated(10), 10);
        if (c.before > 0) {
            start();
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    return listPage().contains(QStringLiteral("第%1章").arg(c.before)) ||
                           program.state() != QProcess::Running;
                },
                300000));
            signalProgram(SIGTERM);
            ASSERT_TRUE(waitForEnd(120000));
            serveList(c.total);
        }
        start();
        ASSERT_TRUE(
            testsupport::waitFor([&] { return stored() >= c.killAt || program.state() != QProcess::Running; }, 300000));
        program.kill();
        ASSERT_TRUE(waitForEnd(60000));
        const int storedAtKill = stored();
        const int pagesAtKill = withPages();
        ASSERT_LT(storedAtKill, c.total) << "the run ended before the kill";
        ASSERT_GE(pagesAtKill, storedAtKill);
        ASSERT_FALSE(unlinked().isEmpty()) << "the kill left no stored chapter off the contents page";

        // The next start, without an update.
        home.write("book.ini", home.read("book.ini").replace("bIsAutoAllReNew=1", "bIsAutoAllReNew=0"));
        start();
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return unlinked().isEmpty() || program.state() != QProcess::Running; }, 120000))
            << unlinked().size() << " unlinked, first " << qPrintable(unlinked().mid(0, 3).join(' '));
        EXPECT_EQ(program.state(), QProcess::Running);
        EXPECT_TRUE(listPage().trimmed().endsWith("</html>", Qt::CaseInsensitive));
        // Nothing was fetched: the rows stored are those whose page was in place at the kill.
        EXPECT_EQ(stored(), pagesAtKill);
        EXPECT_EQ(withPages(), pagesAtKill);
        signalProgram(SIGTERM);
        EXPECT_TRUE(waitForEnd(60000));
    }
}
