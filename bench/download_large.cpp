// One large answer: a picture of PELVORA_BENCH_LARGE_MB megabytes (20) fetched from bench/loopsite on 127.0.0.1,
// by the program's fetch (the page request over its plain-http client and strict reader, as a chapter's picture is
// fetched) against `curl -o /dev/null` of the same address. The two run in turns, nine each; each side's figure is
// its median, from the request to the whole body in memory (curl: its own time_total of the transfer).
#include "benchmain.h"
#include "benchpairs.h"
#include "core/net/fetchstate.h"
#include "core/net/httpfetcher.h"
#include "core/net/sitehosts.h"
#include "core/programcontext.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

qint64 largeBytes()
{
    const int mb = qEnvironmentVariable("PELVORA_BENCH_LARGE_MB", "20").toInt();
    return qint64(mb > 0 ? mb : 20) * 1024 * 1024;
}

// The site, started once for the whole program and ended with it.
struct Site
{
    QProcess process;
    QString url;
    Site()
    {
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/loopsite"),
                      {QStringLiteral("--chapters"), QStringLiteral("1"), QStringLiteral("--large"),
                       QString::number(largeBytes())});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(30000))
            return;
        const QList<QByteArray> line = process.readLine().trimmed().split(' ');
        if (line.size() == 2 && line[0] == "port")
            url = QStringLiteral("http://127.0.0.1:%1/large.jpg").arg(QString::fromLatin1(line[1]));
    }
    ~Site()
    {
        process.kill();
        process.waitForFinished();
    }
};

Site& site()
{
    static Site s;
    return s;
}

double oursMs()
{
    QTemporaryDir dir;
    core::ProgramContext ctx(dir.path());
    ctx.settings.NovelConnTimeOut = QStringLiteral("200");
    update::FetchState state;
    QNetworkAccessManager nam;
    update::SiteHosts hosts;
    update::HttpFetcher fetcher(ctx, state, nam, hosts);
    QElapsedTimer t;
    t.start();
    const update::FetchResult r = fetcher.fetch(site().url, update::SizeCap::Page);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return r.ok() && r.bytes.size() == largeBytes() ? ms : -1;
}

double curlMs()
{
    // curl's own count of the transfer (%{time_total}: from its start of the request to the last byte), not its
    // process's start and end, which the program's figure has no share of.
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                     QStringLiteral("-w"), QStringLiteral("%{time_total}"), site().url});
    p.waitForFinished(-1);
    bool ok = false;
    const double seconds = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ok ? seconds * 1000.0 : -1;
}

const BenchPair& runs()
{
    static const BenchPair p = site().url.isEmpty() ? BenchPair{{-1, 0, 0}, {-1, 0, 0}} : RunInTurns(9, oursMs, curlMs);
    return p;
}

void BM_LargeAnswer(benchmark::State& st)
{
    ReportSide(st, runs().ours, "the fetch failed or came short");
}
BENCHMARK(BM_LargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CurlLargeAnswer(benchmark::State& st)
{
    ReportSide(st, runs().tool, "curl failed (or bench/loopsite did not start)");
}
BENCHMARK(BM_CurlLargeAnswer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
