// A library of 500 novels in 10 categories with 200,000 chapters, one novel holding 5,000 of them: the start-up up
// to the first activation (settings, database, tree, root list) and the list of the long novel.
#include "app/startup.h"
#include "benchmain.h"
#include "core/storage/dbaccess.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds the library on the first call and hands the same folder to both benchmarks. The static
// QTemporaryDir lives until the process exits, so the database outlasts the context that filled
// it, and each benchmark opens it again with a context of its own.
QTemporaryDir& libraryFolder()
{
    static QTemporaryDir dir;
    static bool built = false;
    if (built)
        return dir;
    // Set before the work starts: if loading fails below, later calls return the folder as it is
    // instead of trying again, and the row counts checked in the benchmarks report the gap.
    built = true;
    core::ProgramContext ctx(dir.path());
    core::Registry registry(dir.path() + QStringLiteral("/registry.ini"));
    if (app::Startup::loadSettingsAndDatabase(ctx, registry) != app::Startup::Result::Ok)
        return dir;
    core::Database& db = ctx.DBConnection;
    db.beginTransaction();
    for (int c = 1; c <= 10; ++c)
        db.exec(QStringLiteral("insert into dic_noveltype (DM, MC) values (?, ?)"),
                {QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("分类%1").arg(c)});
    qint64 chapters = 0;
    for (int n = 1; n <= 500; ++n) {
        const QString id = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        // The category code cycles with n: novel 1 goes to "02", novel 9 to "10", novel 10 to
        // "01", which gives 50 novels to each of the ten codes inserted above.
        db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, LB, Displayorder, Author, ListUrl, bIsEnd) "
                               "values (?, ?, ?, ?, ?, ?, '0')"),
                {id, QStringLiteral("小说%1").arg(n), QStringLiteral("%1").arg(n % 10 + 1, 2, 10, QLatin1Char('0')), n,
                 QStringLiteral("作者"), QStringLiteral("https://example.com/%1/").arg(n)});
        const int count = n == 1 ? 5000 : 391; // 5,000 + 499 × 391 ≈ 200,000
        for (int k = 1; k <= count; ++k, ++chapters) {
            db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, "
                                   "bIsRead, displayorder, Volume, WordNums) values (?, ?, ?, '2026-12-01', "
                                   "'08:00:00', ?, ?, '第一卷', 3000)"),
                    {id, QStringLiteral("第%1章 标题").arg(k),
                     QStringLiteral("https://example.com/%1/%2.html").arg(n).arg(k),
                     k % 3 ? QStringLiteral("1") : QStringLiteral("0"), k});
        }
    }
    db.commit();
    return dir;
}

void BM_StartupToFirstActivation(benchmark::State& state)
{
    // Fetched ahead of the loop, so that building the library is not timed.
    const QString folder = libraryFolder().path();
    for (auto _ : state) {
        // Context, registry and window are new in each pass and destroyed at its end, so their
        // teardown counts in the time too.
        core::ProgramContext ctx(folder);
        core::Registry registry(folder + QStringLiteral("/registry.ini"));
        app::Startup::loadSettingsAndDatabase(ctx, registry);
        mainwindow::BookWindow window(ctx);
        app::Startup::loadLibrary(ctx, window);
        benchmark::DoNotOptimize(window.tree().count());
        // 511 nodes: the root, 10 categories and 500 novels.
        if (window.tree().count() != 511)
            state.SkipWithError("the library was not built");
    }
}
BENCHMARK(BM_StartupToFirstActivation)->Unit(benchmark::kMillisecond);

void BM_FillFiveThousandChapterList(benchmark::State& state)
{
    const QString folder = libraryFolder().path();
    core::ProgramContext ctx(folder);
    core::Registry registry(folder + QStringLiteral("/registry.ini"));
    app::Startup::loadSettingsAndDatabase(ctx, registry);
    mainwindow::BookWindow window(ctx);
    window.FillNavTree();
    // The key is the prefix plus the six-digit NovelID; 000001 is the novel given 5,000 chapters.
    // The tree must be filled before this lookup.
    const int node = window.tree().indexOfKey(QStringLiteral("栏目000001"));
    window.tree().select(node);
    for (auto _ : state) {
        // The same node is clicked in each pass, so the current index is cleared first to start
        // them all alike.
        window.CurNodeIndex = -1;
        window.tvwBar_NodeClick(node);
        if (window.list().count() != 5000)
            state.SkipWithError("the list is not complete");
    }
}
BENCHMARK(BM_FillFiveThousandChapterList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
