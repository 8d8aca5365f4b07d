// The start-up sweep: what killed runs leave goes, what this run writes and what belongs to the user stays.
#include "jobsfixture.h"

#include "core/library/contentsbehind.h"
#include "core/library/libraryfile.h"
#include "core/library/storagestartup.h"

#include <utime.h>

namespace {

// Dates a file or folder back (the sweep judges by the time it was last written).
void age(const QString& path, int seconds)
{
    const time_t then = QDateTime::currentDateTime().addSecs(-seconds).toSecsSinceEpoch();
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << qPrintable(path);
}

} // namespace

class SweepTest : public JobsFixture
{
};

TEST_F(SweepTest, LeftoversOfKilledRunsGoAndEverythingElseStays)
{
    struct Case
    {
        const char* path;
        bool folder;
        bool old;  // written before this start
        bool gone; // what the sweep must do
    };
    const Case cases[] = {
        {"temp/ebook-Ab12Cd", true, true, true},        // a killed build's staging folder
        {"temp/ebook-Ef34Gh", true, false, false},      // the staging folder of a build this run started
        {"temp/discard-000007-x1", true, false, true},  // set aside by the start's recovery
        {"temp/mine", true, true, false},               // no name of ours
        {"temp.mdb.part-Qw12Er", false, true, true},    // a killed compaction's copy
        {"temp.mdb.part-Qw12Er-journal", false, true, true},
        {"pim.mdb.part-Zx98Cv", false, true, true},     // a killed restore's copy
        {"temp.mdb.part-Ty56Ui", false, false, false},  // a compaction under way
        {"notes.mdb.part-Qw12Er", false, true, false},  // not ours
        {"temp/pane.htm", false, true, false},
    };
    for (const Case& c : cases) {
        if (c.folder)
            home.write(QString(c.path) + "/1.htm", "x");
        else
            home.write(c.path, "x");
        if (c.old)
            age(home.file(c.path), 3600);
    }
    core::StartUpSweep sweep(home.path(), QDateTime::currentDateTime().addSecs(-60));
    sweep.wait();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(home.file(c.path)), !c.gone) << c.path;
}

TEST_F(SweepTest, PagesOfDeletedRowsGoOnlyFromTheLibrarysNovels)
{
    novel("000001", "书");
    novel("000002", "另一本");
    const QList<qint64> ids = chapters("000001", 4);
    exec("delete from book_novelcontent where ID=?", {ids[1]});
    // A chapter moved to the other novel whose page a kill left behind: its row still holds it, so it stays.
    exec("update book_novelcontent set NovelID='000002' where ID=?", {ids[2]});
    for (const qint64 id : ids) // stored before this start
        age(home.file("chm/000001/" + QString::number(id) + ".htm"), 3600);
    const qint64 next = ids.last() + 1; // an id not handed out yet: a chapter being stored right now
    home.write("chm/000001/" + QString::number(next) + ".htm", "being stored");
    home.write("chm/000001/List.htm", "contents");
    home.write("chm/000001/note.txt", "the user's");
    // A folder whose novel row is gone is the recovery command's to offer: nothing in it goes.
    home.write("chm/000009/" + QString::number(ids[1]) + ".htm", "orphan folder");

    core::StartUpSweep sweep(home.path(), QDateTime::currentDateTime().addSecs(-60));
    sweep.wait();
    EXPECT_FALSE(QFile::exists(home.file("chm/000001/" + QString::number(ids[1]) + ".htm")));
    for (const QString& kept : {QString::number(ids[0]) + ".htm", QString::number(ids[2]) + ".htm",
                                QString::number(ids[3]) + ".htm", QString::number(next) + ".htm",
                                QStringLiteral("List.htm"), QStringLiteral("note.txt")})
        EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + kept))) << qPrintable(kept);
    EXPECT_TRUE(QFile::exists(home.file("chm/000009/" + QString::number(ids[1]) + ".htm")));
}

// A kill between a chapter's page and its row's commit leaves a page under an id the library never handed out. The
// next start removes it (its text is still where it came from: the site, the split chapter, the imported file) and
// hands its id out, so the next chapter stored never shows that text; a page this run is storing stays.
TEST_F(SweepTest, APageWhoseRowAKillNeverCommittedGoesAndItsIdIsNotGivenAgain)
{
    novel("000001", "书");
    const QList<qint64> ids = chapters("000001", 3);
    const qint64 killed = ids.last() + 1;
    const QString leftover = "chm/000001/" + QString::number(killed) + ".htm";
    home.write(leftover, "<html><body>第4章 a kill came before its row</body></html>");
    age(home.file(leftover), 3600);
    // One more page of an id beyond, written since this start: a chapter being stored now.
    const QString storing = "chm/000001/" + QString::number(killed + 1) + ".htm";
    home.write(storing, "being stored");

    core::StartUpSweep sweep(home.path(), QDateTime::currentDateTime().addSecs(-60));
    sweep.wait();
    EXPECT_FALSE(QFile::exists(home.file(leftover)));
    EXPECT_TRUE(QFile::exists(home.file(storing)));
    for (qint64 id : ids)
        EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + QString::number(id) + ".htm"))) << id;
    // The next chapter gets an id of its own: neither the leftover's nor one a page already stands for.
    const qint64 next = ctx->DBConnection
                            .exec("insert into book_novelcontent(NovelID,Title,Displayorder,bIsRead) "
                                  "values('000001','第5章',5,'0')")
                            .insertId;
    EXPECT_GT(next, killed);
    EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
}

// A journal of a job this program does not know is kept for a later version; those it recovered are gone.
TEST_F(SweepTest, RecoveryRemovesTheJournalsItFinished)
{
    novel("000001", "书");
    const QList<qint64> ids = chapters("000001", 3, 1);
    // A delete whose rows were committed before the kill, one of them not deleted after all.
    core::JobJournal deleting = core::JobJournal::begin(home.path(), core::JobJournal::deleteKind(),
                                                        {"000001", QString::number(ids[0]), QString::number(ids[1])});
    home.write("jobs/later-abc.job", "later\nsomething\n");
    exec("delete from book_novelcontent where ID=?", {ids[0]});
    const QString journal = deleting.path();
    // The job's own end would remove it: a kill does not.
    QFile::copy(journal, journal + ".kept");
    deleting.end();
    QFile::rename(journal + ".kept", journal);

    const QStringList words = core::RecoverInterruptedJobs(*ctx);
    EXPECT_EQ(words, QStringList{"上次删除章节时程序被中断，1个章节没有删除。"});
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(QFile::exists(home.file("jobs/later-abc.job")));
    EXPECT_FALSE(QFile::exists(home.file("chm/000001/" + QString::number(ids[0]) + ".htm")));
    EXPECT_FALSE(QFile::exists(home.file("chm/000001/" + pictureOf("000001", ids[0]))));
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + QString::number(ids[1]) + ".htm")));
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + pictureOf("000001", ids[1]))));
}

// A start that undid an interrupted import and was killed before the user saw what it did: the next start says it,
// and the one after that has nothing more to say.
TEST_F(SweepTest, WhatAKilledStartRecoveredIsToldAtTheNextStart)
{
    novel("000009", "半本");
    chapters("000009", 3);
    core::JobJournal importing = core::JobJournal::begin(home.path(), core::JobJournal::importKind(), {"000009"});
    importing.keep(); // a kill: the import never ended
    ctx->DBConnection.close();
    ASSERT_TRUE(runChild({"recover", home.path()}));
    open(false);
    EXPECT_EQ(value("select count(*) from book_novel where NovelID='000009'").toInt(), 0);
    EXPECT_EQ(restart(), QStringList{"上次导入《半本》时程序被中断，未完成的导入已撤销，请重新导入。"});
    EXPECT_EQ(restart(), QStringList());
    expectWhole();
}

// A writer killed mid-transaction in rollback-journal mode leaves a hot journal beside a healthy library: the start's
// check lets SQLite roll it back first, finds the library whole with every row, and the start opens it.
TEST_F(SweepTest, AHotJournalOfAKilledWriterIsRolledBackAndTheLibraryOpens)
{
    novel("000001", "书");
    chapters("000001", 2000);
    ctx->DBConnection.close();
    ASSERT_TRUE(runChild({"rollback", home.path()}));
    ASSERT_GT(QFileInfo(home.file("pim.mdb-journal")).size(), 0) << "the writer left no hot journal";
    EXPECT_EQ(core::DatabaseFileProblem(ctx->DBPath, true), QString());
    QString damage;
    ASSERT_TRUE(core::InitGlobalsAndOpenDatabase(*ctx, &damage, core::StartPagesCheck(ctx->DBPath)))
        << qPrintable(damage);
    EXPECT_EQ(value("select count(*) from book_novelcontent").toInt(), 2000);
    EXPECT_EQ(value("select count(*) from book_novelcontent where bIsRead='1'").toInt(), 0);
    ASSERT_TRUE(ctx->DBConnection.useWriteAheadLog());
    expectWhole();
}

// Recovery follows the rule of the commands it finishes: a delete cut short takes the deleted chapter's page but not
// the picture a piece of it still shows, and a move cut short copies a picture a page staying behind shows.
TEST_F(SweepTest, RecoveryKeepsAPictureAnotherPageShows)
{
    novel("000001", "书");
    novel("000002", "别处");
    const QList<qint64> ids = chapters("000001", 4);
    // Chapters 1 and 2 show chapter 1's picture (2 is a piece of it), 3 and 4 show chapter 3's.
    for (int k = 0; k < 4; ++k) {
        const QString shown = pictureOf("000001", ids[k - k % 2]);
        ASSERT_TRUE(core::WritePageFile(QStringLiteral("<html><body>第%1章<img src=\"%2\"></body></html>").arg(k).arg(shown),
                                        home.file("chm/000001/" + QString::number(ids[k]) + ".htm"),
                                        k % 2 ? core::PageForm::Utf16Le : core::PageForm::Gbk));
        home.write("chm/000001/" + shown, "GIF89a");
    }
    core::JobJournal deleting =
        core::JobJournal::begin(home.path(), core::JobJournal::deleteKind(), {"000001", QString::number(ids[0])});
    exec("delete from book_novelcontent where ID=?", {ids[0]});
    deleting.keep(); // a kill after the rows went
    core::JobJournal moving = core::JobJournal::begin(home.path(), core::JobJournal::moveKind(),
                                                      {"000001", "000002", QString::number(ids[2]) + " 1"});
    moving.keep(); // a kill before the files moved

    core::RecoverInterruptedJobs(*ctx);
    EXPECT_FALSE(QFile::exists(home.file("chm/000001/" + QString::number(ids[0]) + ".htm")));
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + pictureOf("000001", ids[0]))));
    EXPECT_EQ(value("select NovelID from book_novelcontent where ID=?", {ids[2]}).toString(), "000002");
    EXPECT_TRUE(QFile::exists(home.file("chm/000002/" + QString::number(ids[2]) + ".htm")));
    EXPECT_TRUE(QFile::exists(home.file("chm/000002/" + pictureOf("000001", ids[2]))));
    EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + pictureOf("000001", ids[2]))));
}

// A kill between a run's new chapters and their contents page leaves the page behind the rows: the sweep hands on the
// novels the record names, with a page or none yet, and, for a library from before the record, those whose newest
// chapter page was written before the start and after the contents page, for their pages to be written again.
// Everything else is left: a page up to date, a page this run is writing chapters for, a novel without a contents
// page or with a newest row still waiting for its text that the record does not name.
TEST_F(SweepTest, ContentsPagesBehindTheirRowsAreFoundAndHandedOn)
{
    struct Case
    {
        const char* novel;
        int listAge;   // seconds back the contents page was written (-1: none)
        int newestAge; // seconds back the newest chapter's page was written (-1: not written yet; 0: by this run)
        bool linksNewest; // the contents page links the newest chapter
        bool behind;
        bool recorded = false; // the record says a command added rows and did not write the page after them
    };
    const Case cases[] = {
        {"000001", 3600, 60, false, true},  // the killed run's chapters came after the page
        {"000002", 60, 3600, false, false}, // the page was written after its chapters
        {"000003", 3600, 0, false, false},  // this run is storing chapters: it writes the page after them
        {"000004", -1, 60, false, false},   // no contents page at all, and no record: nothing was left behind
        {"000005", 3600, -1, false, false}, // the newest row has no text yet, and no record
        {"000006", 3600, 60, true, false},  // the newest chapter was edited since: the page links it already
        // The record knows what the file times cannot tell: a first download killed before its page, and a page
        // behind rows of which the newest still waits.
        {"000007", -1, 60, false, true, true},
        {"000008", 3600, -1, false, true, true},
    };
    const QDateTime started = QDateTime::currentDateTime().addSecs(-30);
    for (const Case& c : cases) {
        novel(c.novel, c.novel);
        const QList<qint64> ids = chapters(c.novel, 3);
        const QString folder = "chm/" + QString(c.novel) + "/";
        for (qint64 id : ids)
            age(home.file(folder + QString::number(id) + ".htm"), 7200);
        const QString newest = home.file(folder + QString::number(ids.last()) + ".htm");
        if (c.newestAge < 0)
            QFile::remove(newest);
        else if (c.newestAge > 0)
            age(newest, c.newestAge);
        if (c.listAge >= 0) {
            // A link to a chapter whose id ends as the newest's does is no link to it.
            QByteArray list = "<a href=\"1" + QByteArray::number(ids.last()) + ".htm\">";
            if (c.linksNewest)
                list += "<a href=\"" + QByteArray::number(ids.last()) + ".htm\">";
            home.write(folder + "List.htm", list);
            age(home.file(folder + "List.htm"), c.listAge);
        }
        if (c.recorded) {
            ASSERT_TRUE(core::ContentsBehind::mark(ctx->DBConnection, c.novel));
        }
    }
    QStringList expected;
    for (const Case& c : cases)
        if (c.behind)
            expected << c.novel;
    EXPECT_EQ(core::ContentsPagesBehindRows(home.path(), started), expected);

    QStringList handed;
    core::StartUpSweep sweep(home.path(), started, [&handed](const QStringList& novels) { handed = novels; });
    sweep.wait();
    EXPECT_EQ(handed, expected);
}

// A start a moment after a kill: the pages the killed run wrote without rows (a split's pieces, a chapter whose row
// never came) are a fraction of a second older than the start, and go all the same; the cut-off is the start itself,
// on the file system's clock, with no margin that would keep them until the start after.
TEST_F(SweepTest, PagesAKillLeftAMomentBeforeTheStartGo)
{
    novel("000001", "书");
    const QList<qint64> ids = chapters("000001", 2);
    home.write("pelvora.lock", "held");
    const QDateTime started = QFileInfo(home.file("pelvora.lock")).lastModified();
    QStringList pieces;
    for (int k = 1; k <= 3; ++k) {
        pieces << "chm/000001/" + QString::number(ids.last() + k) + ".htm";
        home.write(pieces.last(), "a piece of a split chapter");
        QFile file(home.file(pieces.last()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(started.addMSecs(-300), QFileDevice::FileModificationTime));
    }
    core::StartUpSweep sweep(home.path(), started);
    sweep.wait();
    for (const QString& piece : pieces)
        EXPECT_FALSE(QFile::exists(home.file(piece))) << qPrintable(piece);
    for (qint64 id : ids)
        EXPECT_TRUE(QFile::exists(home.file("chm/000001/" + QString::number(id) + ".htm"))) << id;
}
