// The HTML editor on a 2 MB chapter page: from opening to ready to edit, Save until the page file is written, and a
// design-view Replace all over 2,000 hits. Each iteration times the window's own work (manual time).
#include "benchmain.h"
#include "core/storage/fileroutines.h"
#include "core/messagesink.h"
#include "core/programcontext.h"
#include "editor/ui/frmhtmledit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Members are destroyed in reverse order, so ctx goes before the sink it points to and before the
// folder it was built on.
struct Folder
{
    QTemporaryDir dir;
    core::RecordingMessageSink sink;
    std::unique_ptr<core::ProgramContext> ctx;
    QString page;

    Folder()
    {
        ctx = std::make_unique<core::ProgramContext>(dir.path());
        ctx->setMessageSink(&sink);
        core::EnsureFolder(dir.path() + QStringLiteral("/chm"));
        core::EnsureFolder(dir.path() + QStringLiteral("/chm/000001"));
        page = dir.path() + QStringLiteral("/chm/000001/1.htm");
    }
    // A page of about `bytes` bytes in GBK, with `hits` occurrences of "目标" spread over it.
    void write(int bytes, int hits)
    {
        QString body;
        const QString line = QStringLiteral("<p>这是一段用于测试编辑器的中文正文，第%1段。</p>\r\n");
        int i = 0;
        // body only serves to count lines: each UTF-16 unit is taken as two bytes, and i ends as
        // the number of paragraphs the page needs.
        while (body.size() * 2 < bytes)
            body += line.arg(i++);
        QString marked;
        // Spreads the hits evenly: at 1 MB i is about 15,700, so 2,000 hits give a step of 7 and
        // the last one lands near paragraph 14,000. The inner max avoids dividing by zero when no
        // hits are wanted, the outer one a step of 0 when hits outnumber paragraphs.
        const int step = std::max(1, i / std::max(1, hits));
        int placed = 0;
        for (int k = 0; k < i; ++k) {
            marked += line.arg(k);
            if (placed < hits && k % step == 0) {
                marked += QStringLiteral("<p>目标</p>");
                ++placed;
            }
        }
        // Adds what the loop had no paragraph for: with 3 paragraphs and 5 hits, the last 2 go
        // here.
        while (placed++ < hits)
            marked += QStringLiteral("<p>目标</p>");
        core::WriteTextFile(QStringLiteral("<html><head><meta charset=gb2312></head><body>") + marked +
                                QStringLiteral("</body></html>"),
                            page);
    }
    std::unique_ptr<editor::frmHtmlEdit> open(double* seconds = nullptr)
    {
        // Set afresh for every window, because the save benchmark reads this same field back as
        // the page's text.
        ctx->DialogParam = page;
        QElapsedTimer t;
        t.start();
        auto e = std::make_unique<editor::frmHtmlEdit>(*ctx);
        e->show();
        while (!e->isIdle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Ready to edit: the loaded page also answers, so the browser has finished what the load left it to do.
        bool answered = false;
        // The callback writes to a local by reference, so the wait below must not return before it
        // has run.
        e->runScript(QStringLiteral("document.body !== null"), [&](const QVariant&) { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (seconds)
            *seconds = t.nsecsElapsed() / 1e9;
        return e;
    }
};

void BM_OpenTwoMegabytePageReadyToEdit(benchmark::State& state)
{
    Folder f;
    f.write(2 << 20, 0);
    for (auto _ : state) {
        double s = 0;
        auto e = f.open(&s);
        // Only the time measured inside open() counts; destroying the window at the end of the
        // iteration does not.
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_OpenTwoMegabytePageReadyToEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveTwoMegabytePage(benchmark::State& state)
{
    Folder f;
    f.write(2 << 20, 0);
    for (auto _ : state) {
        auto e = f.open();
        QElapsedTimer t;
        t.start();
        e->command(QStringLiteral("mnuSave"))->trigger();
        // The window hiding itself marks the end of the save. Its text is then taken from
        // DialogParam and written here, still on the clock.
        while (e->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        core::WriteTextFile(f.ctx->DialogParam, f.page);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_SaveTwoMegabytePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DesignReplaceAllTwoThousandHits(benchmark::State& state)
{
    Folder f;
    f.write(1 << 20, 2000);
    for (auto _ : state) {
        auto e = f.open();
        QElapsedTimer t;
        t.start();
        // -1 means no answer yet, so even a count of 0 ends the wait and reaches the check below.
        int replaced = -1;
        e->runScript(QStringLiteral("pel.replaceAll('目标', '替换后的文字', 0)"),
                     [&](const QVariant& v) { replaced = v.toInt(); });
        while (replaced < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (replaced != 2000)
            state.SkipWithError("not every hit was replaced");
    }
}
BENCHMARK(BM_DesignReplaceAllTwoThousandHits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Chromium reads this when the web engine starts, and the attribute below must precede the
    // application object, so both come first.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunBenchmarks<QApplication>(argc, argv);
}
