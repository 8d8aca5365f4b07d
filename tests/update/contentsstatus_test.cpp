#include "updatefixture.h"

#include "core/library/contentsfailures.h"
#include "core/library/ownschema.h"
#include "update/contentsstatus.h"

using update::ContentsStatus;
using Kind = update::ContentsStatus::Kind;

namespace {

class ContentsStatusTest : public updatetest::UpdateTest
{
protected:
    ContentsStatus of(const QString& id, bool page = false) { return ContentsStatus::of(*ctx, state, id, page); }
};

} // namespace

// What a novel's contents page is, from what is kept and from the run under way: each kind once, and what a run
// under way says over what an earlier run left.
TEST_F(ContentsStatusTest, EachNovelIsWhatIsKeptAndWhatTheRunDoesNow)
{
    addNovel("000001", "http://127.0.0.1/a/");
    addNovel("000002", "http://127.0.0.1/b/");
    addNovel("000003", "http://127.0.0.1/c/");
    storeChapter("000003", "http://127.0.0.1/c/1.htm", "第1章", 1);
    // A library from before the record: nothing failed, and reading makes no table.
    EXPECT_EQ(of("000001").kind, Kind::NeverFetched);
    EXPECT_EQ(of("000003").kind, Kind::Gone);
    EXPECT_EQ(of("000003", true).kind, Kind::Page);
    EXPECT_FALSE(core::ContentsFailures::hasTable(ctx->DBConnection));

    ASSERT_TRUE(core::ContentsFailures::record(ctx->DBConnection, "000002", QStringLiteral("目录页不存在（HTTP 404）")));
    ASSERT_TRUE(core::ContentsFailures::record(ctx->DBConnection, "000003", QStringLiteral("网站没有响应")));
    ASSERT_TRUE(core::ContentsFailures::record(ctx->DBConnection, "000003", QStringLiteral("目录页不存在（HTTP 410）")));
    EXPECT_EQ(of("000002").kind, Kind::Failed);
    EXPECT_EQ(of("000002").why, QStringLiteral("目录页不存在（HTTP 404）"));
    EXPECT_EQ(of("000003").why, QStringLiteral("目录页不存在（HTTP 410）")); // the last failure's reason
    EXPECT_EQ(of("000003", true).kind, Kind::Page);                      // a page on disk shows

    // A run over all three, at the first: the first is fetched, the others wait their turn.
    ContentsStatus::beginRun(state, {"000001", "000002", "000003"});
    EXPECT_EQ(of("000001").kind, Kind::NeverFetched); // not reached yet
    ContentsStatus::reach(state, 0);
    EXPECT_EQ(of("000001").kind, Kind::Fetching);
    EXPECT_FALSE(of("000001").progress);
    EXPECT_EQ(of("000002").kind, Kind::Waiting);
    EXPECT_EQ(of("000002").ahead, 1);
    EXPECT_EQ(of("000003").ahead, 2);
    update::ProgressPage::replace(state, QStringLiteral("<html><title>Pelvora下载列表</title></html>"));
    EXPECT_TRUE(of("000001").progress); // the progress page is the novel's own now
    ContentsStatus::reach(state, 1);
    EXPECT_EQ(of("000001").kind, Kind::NeverFetched); // passed: what it left
    EXPECT_EQ(of("000002").kind, Kind::Fetching);
    EXPECT_FALSE(of("000002").progress); // the page shown is the first novel's
    ContentsStatus::endRun(state);
    EXPECT_EQ(of("000002").kind, Kind::Failed);

    // The page came: nothing more to say of it.
    core::ContentsFailures::forget(ctx->DBConnection, "000002");
    EXPECT_EQ(of("000002").kind, Kind::NeverFetched);
    EXPECT_EQ(core::ContentsFailures::reasonOf(ctx->DBConnection, "000002"), QString());
}

// The table is the program's own: a backup that holds it is a library the restore takes.
TEST_F(ContentsStatusTest, ALibraryWithTheRecordIsTheProgramsOwn)
{
    ASSERT_TRUE(core::ContentsFailures::record(ctx->DBConnection, "000001", QStringLiteral("目录页不存在（HTTP 404）")));
    EXPECT_EQ(core::ownschema::Difference(ctx->DBConnection.handle()), QString());
}
