// The chapter list's editing commands on one novel of 5,000 chapters: each should answer at once.
#include "app/startup.h"
#include "benchmain.h"
#include "chapters/chaptercommands.h"
#include "chapters/chaptermover.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// This is both the row count of the shared library and the modulus of its made-up titles and
// addresses. Keep it free of the factors 7919 and 104729, or numbers repeat, and at most 20,505,
// or k * 104729 overflows an int.
constexpr int kChapters = 5000;

// Members are destroyed in reverse order, so the commands go before the window and context they
// were made on, and the folder goes last.
struct Library
{
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    std::unique_ptr<core::Registry> registry;
    std::unique_ptr<mainwindow::BookWindow> book;
    std::unique_ptr<chapters::ChapterCommands> commands;

    Library()
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        registry = std::make_unique<core::Registry>(dir.path() + QStringLiteral("/registry.ini"));
        app::Startup::loadSettingsAndDatabase(*ctx, *registry);
        core::Database& db = ctx->DBConnection;
        // One commit covers all the inserts, instead of one for each row.
        db.beginTransaction();
        db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Displayorder, bIsEnd) "
                               "values ('000001', '长篇', 1, '0')"));
        // Both multipliers are coprime to 5,000, so each number from 0 to 4,999 comes once, in an
        // order unlike displayorder: k = 1 gives title 2919 and address 4729, k = 2 gives 838 and
        // 4458. Every third row gets bIsRead 0, 1,666 in all.
        for (int k = 1; k <= kChapters; ++k)
            db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, bIsRead, displayorder, "
                                   "WordNums) values ('000001', ?, ?, ?, ?, 3000)"),
                    {QStringLiteral("第%1章").arg((k * 7919) % kChapters),
                     QStringLiteral("https://h/b/%1.html").arg((k * 104729) % kChapters), k % 3 ? "1" : "0", k});
        db.commit();
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        // The tree is filled after the rows are in, so the novel's node can be found by its key.
        book->FillNavTree();
        const int node = book->tree().indexOfKey(QStringLiteral("栏目000001"));
        book->tree().select(node);
        // Reset after select(), so the click handler starts from -1 whatever the selection did.
        book->CurNodeIndex = -1;
        book->tvwBar_NodeClick(node);
        commands = std::make_unique<chapters::ChapterCommands>(*ctx, *book);
    }
};

// Built on the first call, from a benchmark's body: the application object exists by then, and the
// building stays outside the timed loop. Its callers share it, so each starts from the order and
// selection the one before left.
Library& library()
{
    static Library lib;
    return lib;
}

void BM_OrderByAddress(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        // Ordering by time comes first so that ordering by address does not start from its own
        // result of the round before; the figure covers both.
        lib.commands->mnuOrderByTime_Click();
        lib.commands->mnuOrderByUrl_Click();
    }
}
BENCHMARK(BM_OrderByAddress)->Unit(benchmark::kMillisecond);

void BM_SelectAllAndInvert(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        lib.commands->mnuSelectNotReaded_Click();
        lib.commands->mnuSelectOther_Click();
        benchmark::DoNotOptimize(lib.commands->selectedIds().size());
    }
}
BENCHMARK(BM_SelectAllAndInvert)->Unit(benchmark::kMillisecond);

void BM_MoveUpFromTheBottom(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
        // The selection is set afresh each round, as the move before may have left it elsewhere.
        // Row count() itself, not count() - 1, is taken as the bottom.
        lib.book->clearListSelection();
        lib.book->selectRow(lib.book->list().count(), true);
        lib.book->setCurrentRow(lib.book->list().count());
        lib.commands->mnuUp_Click();
    }
}
BENCHMARK(BM_MoveUpFromTheBottom)->Unit(benchmark::kMillisecond);

// 移动章节 to another novel of 20,000 chapters with their pages and a picture every tenth, as the user waits for it
// after 确定; each round moves them all back the other way.
void BM_MoveToAnotherNovel(benchmark::State& state)
{
    // The move has a library of its own, so the shared one keeps its chapters.
    constexpr int kMoved = 20000;
    QTemporaryDir dir;
    core::ProgramContext ctx(dir.path());
    core::Registry registry(dir.path() + QStringLiteral("/registry.ini"));
    app::Startup::loadSettingsAndDatabase(ctx, registry);
    core::Database& db = ctx.DBConnection;
    db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Displayorder, bIsEnd) values "
                           "('000001', '长篇', 1, '0'), ('000002', '目标', 2, '0')"));
    QDir().mkpath(dir.path() + QStringLiteral("/chm/000001"));
    QDir().mkpath(dir.path() + QStringLiteral("/chm/000002"));
    QList<qint64> ids;
    db.beginTransaction();
    for (int k = 1; k <= kMoved; ++k) {
        const qint64 id = db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, Displayorder, "
                                                 "bIsRead) values ('000001', ?, ?, '0')"),
                                  {QStringLiteral("第%1章").arg(k), k})
                              .insertId;
        ids << id;
        const QString folder = dir.path() + QStringLiteral("/chm/000001/");
        QFile page(folder + QString::number(id) + QStringLiteral(".htm"));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><body>chapter " + QByteArray::number(id) + "</body></html>");
        if (k % 10 == 0) {
            QFile picture(folder + QStringLiteral("000001_%1_0.gif").arg(id));
            if (picture.open(QIODevice::WriteOnly))
                picture.write("GIF89a");
        }
    }
    db.commit();
    QString from = QStringLiteral("000001"), to = QStringLiteral("000002");
    for (auto _ : state) {
        const chapters::ChapterMover::MoveResult r = chapters::ChapterMover(ctx).moveToNovel(from, to, ids);
        if (!r.ok || r.moved != kMoved)
            state.SkipWithError("the move did not carry every chapter");
        std::swap(from, to);
    }
}
// Two rounds make one move in each direction, with the same ids.
BENCHMARK(BM_MoveToAnotherNovel)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
