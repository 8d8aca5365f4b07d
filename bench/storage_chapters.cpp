// Chapter rows: inserting 100,000 of them and loading the chapter list of one novel that has 10,000.
#include "testpaths.h"
#include "benchmain.h"
#include "core/storage/dbaccess.h"
#include "core/library/novelqueries.h"
#include "core/programcontext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString schema()
{
    QFile f(QStringLiteral(PELVORA_FIXTURES_DIR "/../../model/schema.sql"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A context on a fresh library in a temporary folder.
struct Library
{
    // Declared before ctx because members are destroyed in reverse order: the context goes first,
    // and only then is the folder with its database removed.
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    Library()
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        // A separate handle creates the file and its tables and is closed before the context's own
        // connection opens the same path.
        core::Database maker;
        maker.create(ctx->DBPath);
        maker.execScript(schema());
        maker.close();
        QString connStr;
        core::ConnectDatabase(ctx->DBConnection, ctx->DBPath, ctx->DBType, ctx->DBUser, ctx->DBPassword, ctx->DBServer,
                              connStr);
    }
};

// Builds row i of a novel from its arguments alone, so every run stores the same data. WordNums
// stays within 3000 to 3499: i = 1234 gives 3000 + 234 = 3234.
core::ChapterRecord chapter(const QString& novelId, qint64 i)
{
    core::ChapterRecord ch;
    ch.NovelID = novelId;
    ch.Title = QStringLiteral("第%1章 风起云涌").arg(i);
    ch.ComeFrom = QStringLiteral("https://www.example.com/book/%1/%2.html").arg(novelId).arg(i);
    ch.Displayorder = i;
    ch.WordNums = 3000 + i % 500;
    return ch;
}

constexpr int kRows = 100000;

// The program's own pattern: one committed statement per chapter row.
void BM_InsertChapterRows(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating the folder, the schema and the connection is kept out of the measured time;
        // each round starts from an empty library.
        state.PauseTiming();
        Library lib;
        state.ResumeTiming();
        for (int i = 1; i <= kRows; ++i) {
            // Spreads the rows over ten novels with ids padded to six digits: i = 1 goes to
            // 000002, i = 9 to 000010, i = 10 to 000001, which leaves 10,000 rows in each. A
            // result of 0 counts as a failed insert.
            if (core::InsertChapter(*lib.ctx,
                                    chapter(QStringLiteral("%1").arg(i % 10 + 1, 6, 10, QLatin1Char('0')), i)) == 0)
                state.SkipWithError("insert failed");
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertChapterRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows in one transaction, as a batch import does.
void BM_InsertChapterRowsInOneTransaction(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library lib;
        state.ResumeTiming();
        // The first failed insert ends the loop and hands false to InTransaction; true is returned
        // only after all kRows inserts. Here every row belongs to novel 000001 rather than to ten
        // novels.
        core::InTransaction(lib.ctx->DBConnection, [&] {
            for (int i = 1; i <= kRows; ++i) {
                if (core::InsertChapter(*lib.ctx, chapter(QStringLiteral("000001"), i)) == 0)
                    return false;
            }
            return true;
        });
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertChapterRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// One novel of 10,000 chapters among ten, loaded in display order as the chapter list shows it.
void BM_LoadChapterListOf10000(benchmark::State& state)
{
    // Filled once before the timed loop, in one transaction, so the rounds measure reading alone.
    // Of the 100,000 rows the query must pick the tenth that belongs to its novel.
    Library lib;
    core::InTransaction(lib.ctx->DBConnection, [&] {
        for (int novel = 1; novel <= 10; ++novel) {
            const QString id = QStringLiteral("%1").arg(novel, 6, 10, QLatin1Char('0'));
            for (int i = 1; i <= 10000; ++i)
                core::InsertChapter(*lib.ctx, chapter(id, i));
        }
        return true;
    });
    qint64 rows = 0;
    for (auto _ : state) {
        // The context's shared recordset is opened anew in each round, so its rows are those of
        // the latest query.
        core::Recordset& rs = lib.ctx->SharedRecordset2;
        core::OpenRecordset(rs,
                            QStringLiteral("SELECT id, Title, ComeFrom, DownDate, DownTime, bIsRead, Volume, WordNums, "
                                           "displayorder FROM book_novelcontent WHERE NovelID=? ORDER BY displayorder"),
                            lib.ctx->DBConnection, {QStringLiteral("000005")});
        rows += rs.RecordCount();
        benchmark::DoNotOptimize(rs.rows().data());
    }
    // Novel 000005 has exactly 10,000 chapters, so three rounds must add up to 30,000 rows; any
    // other sum marks the result as an error.
    if (rows != qint64(state.iterations()) * 10000)
        state.SkipWithError("wrong row count");
    // rows is already the sum over all rounds and is not multiplied by the iterations, as kRows is
    // in the insert benchmarks.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadChapterListOf10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
