/*
 * Checks how the state of a novel's contents page is put together from two sources: the mark kept
 * in the database and the notes held in memory for one run. Each table row plays a short history
 * of calls, after which stateOf must report whether the page is behind, the reason, and whether an
 * earlier run was interrupted. The order of calls carries the meaning, since takeStartMarks
 * separates marks found at the start from those made later in the run.
 */
#include "core/storage/storagefixture.h"

#include "core/library/contentsbehind.h"
#include "core/storage/contentsbehindnotes.h"

#include <functional>

using core::ContentsBehind;
using core::ContentsBehindNotes;
using storagetest::StorageTest;

namespace {

class ContentsBehindState : public StorageTest
{
};

// What the pane is told of a contents page behind its chapters comes from the library and from what this run knows
// beside it: a full disk keeps the library from storing why a write failed, or that a page was written at last. The
// program was "interrupted" only where an earlier run left the mark and did not end as the program ends.
TEST_F(ContentsBehindState, WhyAPageIsBehindIsWhatHappenedNeverAGuess)
{
    core::Database& db = ctx->DBConnection;
    const QString full = QStringLiteral("磁盘空间已满");
    const struct
    {
        const char* what;
        std::function<void(const QString& novel, ContentsBehindNotes& notes)> happened;
        bool behind;
        QString why;
        bool interrupted;
    } cases[] = {
        {"an earlier run killed before its page",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             // The mark is set before takeStartMarks, so it counts as left by an earlier run;
             // together with false here that gives interrupted.
             notes.earlierRunEnded(false);
             ContentsBehind::takeStartMarks(db, notes);
         },
         true, QString(), true},
        {"an earlier run that ended cleanly, its reason not kept",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             notes.earlierRunEnded(true);
             ContentsBehind::takeStartMarks(db, notes);
         },
         true, QString(), false},
        {"a write that failed, its reason kept in the library",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             ContentsBehind::takeStartMarks(db, notes);
             ContentsBehind::writeFailed(db, n, full);
         },
         true, full, false},
        {"a write that failed, its reason only known to this run",
         [&](const QString& n, ContentsBehindNotes& notes) {
             // Runs before the mark is made, so the mark belongs to this run and cannot read as an
             // interruption.
             ContentsBehind::takeStartMarks(db, notes);
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             notes.failed(n, full);
         },
         true, full, false},
        {"a mark this run made, its page still to be written",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ContentsBehind::takeStartMarks(db, notes);
             ASSERT_TRUE(ContentsBehind::mark(db, n));
         },
         true, QString(), false},
        {"a page written whose mark the library could not drop",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             ContentsBehind::takeStartMarks(db, notes);
             notes.failed(n, full);
             // The generation passed equals the mark's current one, so the page counts as up to
             // date and the reason from failed is dropped, although the mark is still in the
             // database.
             notes.written(n, ContentsBehind::generation(db, n));
         },
         false, QString(), false},
        {"chapters stored after that page",
         [&](const QString& n, ContentsBehindNotes& notes) {
             ASSERT_TRUE(ContentsBehind::mark(db, n));
             ContentsBehind::takeStartMarks(db, notes);
             notes.written(n, ContentsBehind::generation(db, n));
             // This mark is newer than the generation noted as written, so the page is behind
             // again, with no reason to give.
             ASSERT_TRUE(ContentsBehind::mark(db, n));
         },
         true, QString(), false},
        {"no mark", [](const QString&, ContentsBehindNotes&) {}, false, QString(), false},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each row its own novel, 000001, 000002 and so on: the rows share one database, and
        // a mark left by one must not count for the next.
        const QString novel = QStringLiteral("%1").arg(++k, 6, 10, QLatin1Char('0'));
        ContentsBehindNotes notes;
        c.happened(novel, notes);
        const ContentsBehind::State state = ContentsBehind::stateOf(db, notes, novel);
        EXPECT_EQ(state.behind, c.behind);
        EXPECT_EQ(state.why, c.why);
        EXPECT_EQ(state.interrupted, c.interrupted);
    }
}

} // namespace
