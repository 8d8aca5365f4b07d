// A whole update of one novel through the parallel slots, against a fixture site on 127.0.0.1 that answers each
// chapter after a fixed latency. Reports wall time, CPU time per chapter (the in-process fixture server included),
// the longest time the event loop went without turning, and the growth of the peak resident memory.
#include "testpaths.h"
#include "benchmain.h"
#include "core/programcontext.h"
#include "download/downloadservice.h"
#include "runs/runsfakes.h"
#include "support/fixtureserver.h"
#include "update/newchapterdownload.h"
#include "update/novelupdater.h"
#include "update/runservices.h"
#include "update/updaterunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <memory>

namespace {

// Processor time of all threads of the process, user and system together. Time spent waiting for a
// response does not count.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Linux gives ru_maxrss in KiB, hence the 1024. It is a high-water mark that never falls, so a run
// that stays below an earlier peak of the process shows a growth of 0.
double peakRssMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

// One library with one novel of `chapters` chapters on a fixture site.
struct Setup
{
    // The order of the members matters: they are destroyed from the last to the first, so each
    // object goes before those it was built from, and the folder goes after the context with its
    // open database.
    QTemporaryDir dir;
    std::unique_ptr<core::ProgramContext> ctx;
    update::UpdateState state;
    QNetworkAccessManager nam;
    runstest::RecordingView view;
    std::unique_ptr<runstest::DbList> list;
    runstest::Editor editor;
    runstest::FakePowerOff power;
    testsupport::FixtureServer server;
    std::unique_ptr<update::NovelUpdater> updater;
    std::unique_ptr<download::DownloadService> service;
    std::unique_ptr<update::RunServices> services;
    std::unique_ptr<update::NewChapterDownload> phase;
    std::unique_ptr<update::UpdateRunner> runner;

    Setup(int chapters, int latencyMs)
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        // As the window does: the engine's yields let the event loop run.
        ctx->yieldHook = [] { QCoreApplication::processEvents(); };
        const QString db = dir.path() + QStringLiteral("/pim.mdb");
        QFile::copy(QStringLiteral(PELVORA_SHARE_DIR "/pim.dat"), db);
        // QFile::copy carries the permissions over, so a read-only template would give a database
        // that cannot be written.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        ctx->DBConnection.open(db);
        ctx->settings.MultGetNums = QStringLiteral("8");
        ctx->settings.NovelConnTimeOut = QStringLiteral("30");
        ctx->settings.bIsNovelSetGood = QStringLiteral("1");
        list = std::make_unique<runstest::DbList>(*ctx, view);
        updater = std::make_unique<update::NovelUpdater>(*ctx, ctx->arrays, state, nam, view, editor);
        service = std::make_unique<download::DownloadService>(*ctx, state, *updater, nam, view, *list);
        services = std::make_unique<update::RunServices>(
            update::RunServices{*ctx, state, *updater, view, *list, *service, editor});
        phase = std::make_unique<update::NewChapterDownload>(*services);
        // The updater comes first because the services need it, and the phase needs the services.
        // The callback closes that circle afterwards; it is only called once a run starts, when
        // phase is set.
        updater->setDownloadPhase([this] { phase->run(); });
        runner = std::make_unique<update::UpdateRunner>(*services, power);

        QString page = QStringLiteral("<html><body><!--LIST START--><table>\n");
        for (int i = 1; i <= chapters; ++i) {
            const QString path = QStringLiteral("/b/c%1.htm").arg(i);
            const QString title = QStringLiteral("第%1章 风起云涌").arg(i);
            // A volume row precedes chapters 1, 101, 201 and so on: i = 101 gives 101 / 100 + 1 =
            // 2, so 1,000 chapters make 10 volumes.
            if (i % 100 == 1)
                page += QStringLiteral("<tr><td class=\"vcss\">第%1卷</td></tr>\n").arg(i / 100 + 1);
            page += QStringLiteral("<tr><td><a href=\"") + path + QStringLiteral("\">") + title +
                    QStringLiteral("</a></td></tr>\n");
            testsupport::FixtureResponse r;
            r.contentType = "text/html; charset=utf-8";
            r.delayMs = latencyMs;
            // The 12-character sentence repeated 150 times makes 1,800 characters, about 5,400
            // bytes in UTF-8. The div around it has to match the ContentStart and ContentEnd
            // stored with the novel below.
            r.body = (QStringLiteral("<html><body><div id=content>") + title + QStringLiteral("<br>").repeated(1) +
                      QStringLiteral("夜色渐深，山风吹过竹林。").repeated(150) + QStringLiteral("</div></body></html>"))
                         .toUtf8();
            server.add(path, r);
        }
        page += QStringLiteral("</table><!--LIST END--></body></html>");
        server.addBytes(QStringLiteral("/b/list.htm"), page.toUtf8(), "text/html; charset=utf-8");
        // The list markers are the same comments that enclose the table in the page above; change
        // one and the other must follow.
        ctx->DBConnection.exec(QStringLiteral("insert into book_novel(NovelID,NovelName,ListUrl,ListStart,ListEnd,"
                                              "ContentStart,ContentEnd,bIsEnd) values('000001','书',?,"
                                              "'<!--LIST START-->','<!--LIST END-->','<div id=content>','</div>','0')"),
                               {server.url(QStringLiteral("/b/list.htm"))});
        // Names the novel inserted above, prefix plus NovelID, as the selected one before the
        // update is started.
        view.selectedKey = QStringLiteral("栏目000001");
    }
};

// Each pass builds a new Setup with the timer paused, so no chapter is already stored when the
// update starts. Only the update call and the start and stop of the probe lie between ResumeTiming
// and the next PauseTiming.
void runUpdate(benchmark::State& st, int chapters, int latencyMs)
{
    for (auto _ : st) {
        st.PauseTiming();
        Setup s(chapters, latencyMs);
        const double rssBefore = peakRssMb();
        // The longest gap between two turns of a 5 ms timer during the run.
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer probe;
        probe.setInterval(5);
        // The timer can fire only when something inside the update turns the event loop, such as
        // the yield hook. A loop that is free shows gaps of about 5 ms; a step that blocks for 80
        // ms shows up as a gap of at least 80.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 g = gap.restart();
            if (g > longest && qEnvironmentVariableIsSet("BENCH_DEBUG"))
                fprintf(stderr, "stall %lld ms after: %s\n", static_cast<long long>(g),
                        qPrintable(s.view.statuses.isEmpty() ? QString() : s.view.statuses.last()));
            longest = qMax(longest, g);
        });
        const double cpu0 = cpuSeconds();
        st.ResumeTiming();
        // Started before the probe, so the wait for the first tick counts as a gap as well.
        gap.start();
        probe.start();
        // Runs the update within this call; the probe and the clocks are stopped as soon as it
        // returns.
        s.runner->mnuReNew_Click();
        probe.stop();
        st.PauseTiming();
        const double cpu = cpuSeconds() - cpu0;
        core::Recordset rs;
        // Counts the chapters that have text. The figure is reported, not checked: compare it with
        // the number asked for before trusting the times.
        rs.open(s.ctx->DBConnection, QStringLiteral("select count(*) from book_novelcontent where WordNums>0"));
        st.counters["chapters_stored"] = rs.field(0).toDouble();
        if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
            core::Recordset r2;
            r2.open(s.ctx->DBConnection,
                    QStringLiteral("select count(*), count(WordNums), max(WordNums) from book_novelcontent"));
            fprintf(stderr, "%s %s %s err=%s\n", qPrintable(r2.field(0).toString()), qPrintable(r2.field(1).toString()),
                    qPrintable(r2.field(2).toString()), qPrintable(s.service->contentStore().error()));
        }
        // Seconds to milliseconds, shared among the chapters: 2 s of processor time over 1,000
        // chapters gives 2 ms.
        st.counters["cpu_ms_per_chapter"] = cpu * 1000.0 / chapters;
        st.counters["longest_stall_ms"] = double(longest);
        st.counters["peak_rss_growth_MB"] = peakRssMb() - rssBefore;
        st.counters["peak_rss_MB"] = peakRssMb();
        st.ResumeTiming();
    }
}

// Fetched one after another, the responses alone would take 1,000 × 20 ms = 20 s; a wall time
// below that comes from overlapping requests.
void BM_Parallel1000Chapters20msLatency(benchmark::State& st)
{
    runUpdate(st, 1000, 20);
}
// With no latency added, what remains is the cost of the work itself, the fixture server's share
// included.
void BM_Parallel5000Chapters(benchmark::State& st)
{
    runUpdate(st, 5000, 0);
}

// Real time is used because a run spends much of its time waiting, which processor time would
// leave out.
BENCHMARK(BM_Parallel1000Chapters20msLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Parallel5000Chapters)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
