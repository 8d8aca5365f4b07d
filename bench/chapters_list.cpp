// The chapter list's editing commands on one novel of 5,000 chapters: each should answer at once.
#include "app/startup.h"
#include "benchmain.h"
#include "chapters/chaptercommands.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"
#include "mainwindow/bookwindow.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kChapters = 5000;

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
        db.beginTransaction();
        db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, Displayorder, bIsEnd) "
                               "values ('000001', '长篇', 1, '0')"));
        for (int k = 1; k <= kChapters; ++k)
            db.exec(QStringLiteral("insert into book_novelcontent (NovelID, Title, ComeFrom, bIsRead, displayorder, "
                                   "WordNums) values ('000001', ?, ?, ?, ?, 3000)"),
                    {QStringLiteral("第%1章").arg((k * 7919) % kChapters),
                     QStringLiteral("https://h/b/%1.html").arg((k * 104729) % kChapters), k % 3 ? "1" : "0", k});
        db.commit();
        book = std::make_unique<mainwindow::BookWindow>(*ctx);
        book->FillNavTree();
        const int node = book->tree().indexOfKey(QStringLiteral("栏目000001"));
        book->tree().select(node);
        book->CurNodeIndex = -1;
        book->tvwBar_NodeClick(node);
        commands = std::make_unique<chapters::ChapterCommands>(*ctx, *book);
    }
};

Library& library()
{
    static Library lib;
    return lib;
}

void BM_OrderByAddress(benchmark::State& state)
{
    Library& lib = library();
    for (auto _ : state) {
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
        lib.book->clearListSelection();
        lib.book->selectRow(lib.book->list().count(), true);
        lib.book->setCurrentRow(lib.book->list().count());
        lib.commands->mnuUp_Click();
    }
}
BENCHMARK(BM_MoveUpFromTheBottom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
