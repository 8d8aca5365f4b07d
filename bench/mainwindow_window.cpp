// The whole window over the large library of bench_mainwindow's kind: from creating the main window to its first
// activation (tree, root list, browser pane), offscreen.
#include "app/assembly.h"
#include "app/startup.h"
#include "benchlibrary.h"
#include "benchmain.h"
#include "core/storage/dbaccess.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "mainwindow/ui/frmbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The callback fills the library through the context that BenchLibrary passes in. Every novel gets
// 400 chapters here, 500 × 400 = 200,000 rows, with no single long one.
QString libraryFolder()
{
    return BenchLibrary([](core::ProgramContext& ctx) {
        core::Database& db = ctx.DBConnection;
        db.beginTransaction();
        for (int c = 1; c <= 10; ++c)
            db.exec(QStringLiteral("insert into dic_noveltype (DM, MC) values (?, ?)"),
                    {QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("分类%1").arg(c)});
        for (int n = 1; n <= 500; ++n) {
            const QString id = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("insert into book_novel (NovelID, NovelName, LB, Displayorder, bIsEnd) "
                                   "values (?, ?, ?, ?, '0')"),
                    {id, QStringLiteral("小说%1").arg(n), QStringLiteral("%1").arg(n % 10 + 1, 2, 10, QLatin1Char('0')),
                     n});
            for (int k = 1; k <= 400; ++k)
                db.exec(
                    QStringLiteral("insert into book_novelcontent (NovelID, Title, bIsRead, displayorder, WordNums) "
                                   "values (?, ?, ?, ?, 3000)"),
                    {id, QStringLiteral("第%1章").arg(k), k % 3 ? QStringLiteral("1") : QStringLiteral("0"), k});
        }
        db.commit();
    });
}

// Times a pass from opening the settings and database until bIsLoading is cleared; making the
// folder stays outside the loop.
void BM_WindowToFirstActivation(benchmark::State& state)
{
    const QString folder = libraryFolder();
    for (auto _ : state) {
        core::ProgramContext ctx(folder);
        core::Registry registry(folder + QStringLiteral("/registry.ini"));
        app::Startup::loadSettingsAndDatabase(ctx, registry);
        mainwindow::frmBook window(ctx, registry, app::Assembly::assemble);
        window.Form_Load();
        window.show();
        QElapsedTimer limit;
        limit.start();
        // The activation may still be pending when show() returns, so events are turned here until
        // the flag drops. The 10 s limit keeps a window that never gets there from hanging the
        // benchmark; the check below then reports it.
        while (window.book().bIsLoading && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (window.book().bIsLoading || window.book().tree().count() != 511)
            state.SkipWithError("the window did not reach its first activation");
    }
}
// Three passes are fixed, rather than letting the library choose a number, as each one opens a
// whole window.
BENCHMARK(BM_WindowToFirstActivation)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Only a machine with neither a display nor a platform chosen by the caller falls back to
    // offscreen. Qt reads the variable when the application object is made, so it has to be set
    // before that.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt wants this attribute set before the application object exists; web engine views rely on
    // the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunBenchmarks<QApplication>(argc, argv);
}
