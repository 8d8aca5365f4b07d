// The real main window for the window benchmarks: assembled as the program does on a benchmark library, shown and
// loaded; and the main() of such a benchmark program.
#pragma once

#include "app/assembly.h"
#include "app/graphicsbackend.h"
#include "app/startup.h"
#include "benchmain.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "mainwindow/ui/frmbook.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

class BenchWindow
{
public:
    // `sink`, when given, answers the window's questions and records its messages.
    explicit BenchWindow(const QString& folder, core::MessageSink* sink = nullptr)
        : ctx(folder), registry(folder + QStringLiteral("/registry.ini"))
    {
        if (sink)
            ctx.setMessageSink(sink);
        app::Startup::loadSettingsAndDatabase(ctx, registry);
        window = std::make_unique<mainwindow::frmBook>(ctx, registry, app::Assembly::assemble);
        window->Form_Load();
        window->resize(1200, 800);
        window->show();
        QElapsedTimer limit;
        limit.start();
        while (window->book().bIsLoading && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    core::ProgramContext ctx;
    core::Registry registry;
    std::unique_ptr<mainwindow::frmBook> window;
};

// Under a display when there is one, else offscreen, with the graphics the program chooses.
inline int RunWindowBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunBenchmarks<QApplication>(argc, argv, [] { app::GraphicsBackend::chooseForThisDisplay(); });
}
