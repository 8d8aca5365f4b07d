// Selecting a novel of 50,000 and of 200,000 chapters (rows and chapter files) in the real window: from the click
// on its tree node to the first rows painted in the list, and the longest stretch the window thread spent without
// getting back to its event loop meanwhile (the click itself included), over the half second after the click; and
// the longest freeze as the user sees it (pinged from outside), beside an idle bare window's over the same stretch.
// The same for a novel of 50,000 chapters whose contents page List.htm is missing (the pane tells so), against the
// novel of that size with its page. PELVORA_BENCH_SELECT_SIZES overrides the sizes ("50000,200000"),
// PELVORA_BENCH_SELECT_MISSING the size of the novel without its page (50000).
#include "benchlibrary.h"
#include "benchwindow.h"
#include "outsideping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

namespace {

QList<int> sizes()
{
    QList<int> out;
    for (const QString& s : qEnvironmentVariable("PELVORA_BENCH_SELECT_SIZES", "50000,200000").split(','))
        if (s.toInt() > 0)
            out << s.toInt();
    return out;
}

int missingSize()
{
    const int n = qEnvironmentVariable("PELVORA_BENCH_SELECT_MISSING", "50000").toInt();
    return n > 0 ? n : 50000;
}

QString novelId(int chapters)
{
    return QStringLiteral("%1").arg(sizes().indexOf(chapters) + 1, 6, 10, QLatin1Char('0'));
}

// The novel without its contents page comes after the others.
QString missingNovelId()
{
    return QStringLiteral("%1").arg(sizes().size() + 1, 6, 10, QLatin1Char('0'));
}

// One novel per size, its rows and one file per chapter; and the novel without its contents page.
QString libraryFolder()
{
    return BenchLibrary([](core::ProgramContext& ctx) {
        for (int size : sizes())
            AddBenchNovel(ctx, novelId(size), size);
        AddBenchNovel(ctx, missingNovelId(), missingSize(), false);
    });
}

// Notes when the list's viewport paints rows.
class PaintWatch : public QObject
{
public:
    PaintWatch(QAbstractItemView* list) : list_(list) { list->viewport()->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && list_->model()->rowCount() > 0 &&
            list_->model()->headerData(1, Qt::Horizontal).toString() == QStringLiteral("标题"))
            painted = true;
        return false;
    }

private:
    QAbstractItemView* list_;
};

void selectNovel(benchmark::State& state, const QString& id, int size)
{
    BenchWindow opened(libraryFolder());
    mainwindow::frmBook& window = *opened.window;
    PaintWatch watch(window.ListView1);
    const OutsidePings pings;
    WorstFreezes worst;
    double worstFirst = 0;
    for (auto _ : state) {
        window.tvwBar->setCurrentIndex(window.book().tree().indexOf(1)); // the root: the novel list
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        watch.painted = false;
        const int node = window.book().tree().indexOfKey(QStringLiteral("栏目") + id);
        QElapsedTimer clock;
        const double from = MonotonicMs();
        clock.start();
        window.tvwBar->setCurrentIndex(window.book().tree().indexOf(node));
        double freeze = double(clock.nsecsElapsed()) / 1e6;
        double first = -1;
        while (clock.elapsed() < 500) {
            const qint64 before = clock.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            freeze = qMax(freeze, double(clock.nsecsElapsed() - before) / 1e6);
            if (watch.painted && first < 0)
                first = double(clock.nsecsElapsed()) / 1e6;
        }
        if (first < 0 || window.book().list().count() != size) {
            const QString why = QStringLiteral("the list did not show the novel (%1 rows, painted: %2)")
                                    .arg(window.book().list().count())
                                    .arg(first >= 0);
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
        worst.add(pings, from, freeze);
        state.SetIterationTime(first / 1000.0);
        worstFirst = qMax(worstFirst, first);
    }
    state.counters["first_rows_ms"] = worstFirst;
    worst.report(state.counters);
}

void BM_SelectLongNovel(benchmark::State& state)
{
    selectNovel(state, novelId(int(state.range(0))), int(state.range(0)));
}

void BM_SelectWithoutContentsPage(benchmark::State& state)
{
    selectNovel(state, missingNovelId(), int(state.range(0)));
}

void selectSizes(benchmark::internal::Benchmark* b)
{
    for (int s : sizes())
        b->Arg(s);
}
BENCHMARK(BM_SelectLongNovel)->Apply(selectSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectWithoutContentsPage)
    ->Arg(missingSize())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
