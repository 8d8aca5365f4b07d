// Selecting in a long chapter list with a screen reader's bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, which this
// program sets for itself; run it on a D-Bus session bus, e.g. under dbus-run-session, so the bridge has a bus): in
// the real window, on a novel of 200,000 chapters, Ctrl+A in the chapter list and then a click on one row, each the
// longest freeze from the key or click to a quarter of a second after it, as the user sees it (the window pinged
// from outside, an idle bare window's figure beside it; without an X display, the longest stretch the window thread
// spent away from its event loop). PELVORA_BENCH_ACCESSIBLE_SIZE overrides the size (200000).
// Without the bridge on, the benchmark fails: its figures would say nothing.
#include "benchlibrary.h"
#include "benchwindow.h"
#include "outsideping.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeView>
#include <QTest>
#include <benchmark/benchmark.h>

#include <functional>

namespace {

int size()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_ACCESSIBLE_SIZE", "200000").toInt();
    return n > 0 ? n : 200000;
}

// The longest freeze from `act` to a quarter of a second after it: as the user sees it when the window is pinged
// from outside (the bare window's over the same stretch in `bare`), else the longest time the window thread was away
// from its event loop (`act` itself, then each turn of the loop).
double freezeOf(const OutsidePings& pings, double& bare, const std::function<void()>& act)
{
    QElapsedTimer clock;
    const double from = MonotonicMs();
    clock.start();
    act();
    double worst = double(clock.nsecsElapsed()) / 1e6;
    while (clock.elapsed() < 250) {
        const qint64 before = clock.nsecsElapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worst = qMax(worst, double(clock.nsecsElapsed() - before) / 1e6);
    }
    const auto [outside, bareWindow] = pings.longest(from, MonotonicMs());
    bare = qMax(bare, bareWindow);
    return pings.on() ? outside : worst;
}

void BM_SelectWithScreenReaderBridge(benchmark::State& state)
{
    // The bridge comes on once the accessibility bus answers.
    QElapsedTimer waited;
    waited.start();
    while (!QAccessible::isActive() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!QAccessible::isActive()) {
        state.SkipWithError("the accessibility bridge is off (no D-Bus session bus or no at-spi2-core)");
        return;
    }
    const int chapters = int(state.range(0));
    BenchWindow opened(BenchLibrary([chapters](core::ProgramContext& ctx) {
        AddBenchNovel(ctx, QStringLiteral("000001"), chapters);
    }));
    mainwindow::frmBook& window = *opened.window;
    window.tvwBar->setCurrentIndex(window.book().tree().indexOf(window.book().tree().indexOfKey(QStringLiteral("栏目000001"))));
    QElapsedTimer limit;
    limit.start();
    while ((window.book().bIsLoading || window.book().list().count() != chapters) && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (window.book().list().count() != chapters) {
        state.SkipWithError("the list did not show the novel");
        return;
    }
    QAbstractItemView* list = window.ListView1;
    list->setFocus();
    QCoreApplication::processEvents();
    const OutsidePings pings;
    double worstAll = 0, worstClick = 0, worstBare = -1;
    int selected = 0;
    for (auto _ : state) {
        const double all = freezeOf(pings, worstBare, [&] { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); });
        selected = int(list->selectionModel()->selectedRows().size());
        const QRect row = list->visualRect(list->model()->index(3, 1));
        const double click =
            freezeOf(pings, worstBare, [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center()); });
        if (selected != chapters || list->selectionModel()->selectedRows().size() != 1) {
            state.SkipWithError("Ctrl+A or the click did not select as a user sees it");
            return;
        }
        state.SetIterationTime((all + click) / 1000.0);
        worstAll = qMax(worstAll, all);
        worstClick = qMax(worstClick, click);
    }
    state.counters["select_all_ms"] = worstAll;
    state.counters["click_ms"] = worstClick;
    state.counters["bare_freeze_ms"] = worstBare;
}
BENCHMARK(BM_SelectWithScreenReaderBridge)
    ->Arg(size())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // As the bridge is on for a user whose screen reader runs.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return RunWindowBenchmarks(argc, argv);
}
