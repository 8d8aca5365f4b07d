// The program: one window on the data folder, one instance per data folder.
#include "app/assembly.h"
#include "app/boldfaces.h"
#include "app/commandline.h"
#include "app/displaymissing.h"
#include "app/endasexit.h"
#include "app/enginestart.h"
#include "app/filedialogstart.h"
#include "app/graphicsbackend.h"
#include "app/handoff.h"
#include "app/instanceguard.h"
#include "app/localefirst.h"
#include "app/messageboxsink.h"
#include "app/qttranslations.h"
#include "app/readingfonts.h"
#include "app/windowcare.h"
#include "app/quitsignals.h"
#include "app/startup.h"
#include "app/whenshownandidle.h"
#include "core/storage/fileroutines.h"
#include "core/library/libraryfile.h"
#include "core/messagesink.h"
#include "core/system/memory.h"
#include "core/system/paths.h"
#include "core/system/registry.h"
#include "core/programcontext.h"
#include "core/library/startupsweep.h"
#include "core/tasks/task.h"
#include "core/widgets/accessiblenames.h"
#include "core/webscript/pagescript.h"
#include "core/widgets/windowhelpers.h"
#define PELVORA_SANITIZE_WEB_ENGINE
#include "core/sanitizerdefaults.h"
#include "mainwindow/eventloopprobe.h"
#include "mainwindow/ui/damagedlibrary.h"
#include "mainwindow/ui/frmbook.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QProcessEnvironment>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Freed memory stays with the process: an update of a long novel takes the same buffers every time, and on a
    // machine where a page of new memory costs more than the work in it, each run would pay for them again.
    core::KeepFreedMemory();
    // Qt's dates and captions in Chinese whatever the locale, as the program's own texts; the user's locale back
    // for the C library and whatever the program starts.
    app::LocaleFirst::makeQtChinese();
    // The environment of every program the program starts: the user's, taken before the program (and the web engine
    // it loads) set their own variables.
    const QProcessEnvironment userEnvironment = QProcessEnvironment::systemEnvironment();
    // --version, --help and an unknown option answer before anything starts: no display, no data folder, no running
    // instance.
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        int status = 0;
        if (const QString answer = app::CommandLine::answer(arguments, &status); !answer.isNull()) {
            std::fputs(answer.toUtf8().constData(), status == 0 ? stdout : stderr);
            return status;
        }
        // No display to show the window on: said in the program's words before Qt's platform plugin looks for one.
        if (app::DisplayMissing::nothingToShowOn(arguments)) {
            app::DisplayMissing::say();
            return 1;
        }
    }
    app::CommandLine::quietEngineUnlessAsked();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", core::PageScript::withCollector(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    // The library is looked at while the application sets itself up, and the verdict is taken before it is opened.
    // After an end that was not clean every page is read then; after a clean one the library opens at once and its
    // pages are read beside the window once it is up. A missing file is made from the template later and checked then.
    const QString library = core::paths::dataFolder() + QStringLiteral("/pim.mdb");
    const bool everyPageFirst = !core::LibraryClosedCleanly(library);
    std::shared_future<QString> pagesCheck;
    if (QFileInfo(library).isFile())
        pagesCheck = core::StartPagesCheck(library, everyPageFirst);
    // Chromium refuses to run its sandbox as root; the pane shows only the program's own pages.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt's own file dialog, not the desktop's: that one speaks the C library's language (English under C.UTF-8) and
    // is no window the program can fit, name or give keys.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Every bold weight a page or a setting asks for is drawn bold, in every font (before Qt and the web engine read
    // the fonts).
    app::BoldFaces::makeBoldShow();
    // A display named but out of reach: said in the program's words, not in Qt's.
    app::DisplayMissing::watch();
    QApplication app(argc, argv);
    app::DisplayMissing::done();
    QApplication::setApplicationName(QStringLiteral("Pelvora"));
    QApplication::setApplicationVersion(app::CommandLine::version());
    // The installed launcher and icon: desktops match the windows to the launcher by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelvora.Pelvora"));
    app::GraphicsBackend::chooseForThisDisplay();
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("WenQuanYi Zen Hei")});
    QApplication::setFont(font);
    app::QtTranslations::install(app);
    // Every window inside the screen's free area, whatever size or place it asks for, its buttons and menus with
    // access keys.
    app::WindowCare windowCare;
    app.installEventFilter(&windowCare);
    // A screen reader says a list box's label, as it says every other field's.
    core::widgets::NameComboBoxesByTheirLabels();
    // Every request goes through the desktop's proxy settings (environment or desktop configuration).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // SIGTERM and SIGHUP (a logout, a shutdown) end the program as 退出 does, the lock and the socket going with it,
    // from here on. Whatever dialog is open then ends as its 取消 does first: before the window (a start-up question,
    // the refusal of a start) the start then goes the way that answer takes it.
    app::QuitSignals quitSignals;
    // A second signal, or one after 退出, finds the end under way however far the program has wound down: the process
    // ends as it was ending (exit 0), never by the signal's default action.
    quitSignals.keepUntilTheProcessEnds();
    app::EndAsExit end;
    QObject::connect(&quitSignals, &app::QuitSignals::received, &end, &app::EndAsExit::begin);

    const QStringList arguments = QApplication::arguments().mid(1);
    const QString folder = core::paths::dataFolder();
    app::InstanceGuard guard(folder);
    // A later start hands its addnew address to the running program (in the form of its hand-off field) and ends.
    const QString handed = app::Startup::addNewAddress(arguments);
    if (guard.anotherIsRunning(handed.isNull() ? QString() : app::HandOff::textFor(handed))) {
        if (!guard.otherHost().isEmpty()) {
            core::widgets::AskAsWritten(nullptr, QMessageBox::Information, QStringLiteral("Pelvora"),
                                        QStringLiteral("程序已在另一台计算机（%1）上使用此数据文件夹运行：\n%2")
                                            .arg(guard.otherHost(), QDir::toNativeSeparators(folder)),
                                        QMessageBox::Ok);
            return 0;
        }
        if (guard.handedOver()) {
            std::fputs(QStringLiteral("Pelvora 已在数据文件夹 %1 上运行，此次启动已交给它。\n")
                           .arg(QDir::toNativeSeparators(folder))
                           .toUtf8()
                           .constData(),
                       stderr);
            return 0;
        }
        // The running program did not answer within a few seconds: it hangs, and would take every later start.
        const qint64 pid = guard.runningProcess();
        const QString said = QStringLiteral("程序已在此数据文件夹上运行，但几秒内没有应答：\n") +
                             QDir::toNativeSeparators(folder);
        if (pid <= 0) {
            core::widgets::AskAsWritten(nullptr, QMessageBox::Information, QStringLiteral("Pelvora"), said,
                                        QMessageBox::Ok);
            return 0;
        }
        const auto answer = core::widgets::AskAsWritten(
            nullptr, QMessageBox::Question, QStringLiteral("Pelvora"),
            said + QStringLiteral("\n\n是否结束那个程序（进程 %1）并在这里启动？").arg(pid),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return 0;
        if (!guard.endRunning()) {
            core::widgets::AskAsWritten(nullptr, QMessageBox::Warning, QStringLiteral("Pelvora"),
                                        QStringLiteral("无法结束进程 %1，请稍后再试。").arg(pid), QMessageBox::Ok);
            return 0;
        }
    }
    // Without its lock in the data folder a start could run beside another on the same library: it does not run.
    if (!guard.holdsLock()) {
        const QString said = QStringLiteral("无法在数据文件夹中建立运行锁：%1\n%2\n\n程序无法确认没有另一个程序正在使用"
                                            "此数据文件夹，因此不能启动。")
                                 .arg(guard.lockError(), QDir::toNativeSeparators(guard.lockPath()));
        std::fputs((QStringLiteral("Pelvora：") + said + QLatin1Char('\n')).toUtf8().constData(), stderr);
        core::widgets::AskAsWritten(nullptr, QMessageBox::Critical, QStringLiteral("Pelvora"), said, QMessageBox::Ok);
        return 1;
    }
    // This start alone writes to the data folder now: what earlier writes left behind may go (see below). The
    // cut-off is on the file system's own clock, so a leftover written the moment before this start goes too.
    const QDateTime started =
        guard.heldSince().isValid() ? guard.heldSince() : QDateTime::currentDateTime().addSecs(-1);
    // A later start that comes before the event loop runs waits for this one rather than take it for hung.
    if (!guard.listenWhileStarting())
        std::fputs(QStringLiteral("Pelvora：无法建立接收后续启动的套接字，后续启动将无法把地址交给本程序。\n")
                       .toUtf8()
                       .constData(),
                   stderr);
    // The web engine's helpers start now, beside the library's opening and the window's making.
    std::optional<app::EngineStart> engineStart(std::in_place);

    core::ProgramContext ctx(folder);
    ctx.childEnvironment = userEnvironment;
    // A contents page an earlier run left behind its chapters was cut short by a kill only when that run did not
    // close the library as the program closes it.
    ctx.contentsBehindNotes.earlierRunEnded(!everyPageFirst);
    app::FileDialogStart dialogStart(ctx.ProgramFolder);
    app.installEventFilter(&dialogStart);
    app::MessageBoxSink sink(ctx.ProductName);
    ctx.setMessageSink(&sink);
    // The engines yield once per link, row or chapter of their long loops. A turn of the event loop costs more than
    // most such steps, and nothing needs one more often than every few milliseconds, so closer yields pass.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    // A task (an update, a download) gives the thread back to the event loop for that turn; other long commands
    // let it run here.
    ctx.yieldHook = [&sinceTurn] {
        // A task the loop has just taken up again, after a wait, has had that turn.
        const qint64 resumed = core::msSinceTaskResumed();
        if (sinceTurn.elapsed() < 8 || (resumed >= 0 && resumed < 8))
            return;
        if (!core::yieldTask())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        sinceTurn.restart();
    };
    core::Registry registry;
    // A damaged library file is never opened or written: the user is offered a restore from a backup instead.
    const auto offerRestore = [&ctx](const QString& problem) {
        return mainwindow::DamagedLibrary::offerRestore(ctx, problem);
    };
    if (app::Startup::openLibrary(ctx, registry, offerRestore, pagesCheck) != app::Startup::Result::Ok)
        return 1;

    // Pages that name no font read in the same Chinese font under every locale.
    app::ReadingFonts::chooseForEngine();
    mainwindow::frmBook window(ctx, registry, app::Assembly::assemble);
    sink.setParent(&window);
    // A signal from now on (or one that came while the library opened) closes the window as 退出 does.
    end.attach(window);
    window.setHandedAddress(app::Startup::addNewAddress(arguments));
    app::Assembly::of(window).listen(guard);
    window.Form_Load();
    window.show();
    // The sweep walks the whole chapter store: it waits until start-up is over, so it never slows it, whether the
    // window is active, minimised or never focused.
    // Contents pages a killed run left behind their rows are written again, one a turn, on the window thread.
    std::optional<core::StartUpSweep> sweep;
    app::WhenShownAndIdle::then(window, [&sweep, &folder, &window, started] {
        mainwindow::frmBook* w = &window; // outlives the sweep, which is joined before it goes
        sweep.emplace(folder, started, [w](const QStringList& novels) {
            QMetaObject::invokeMethod(
                w, [w, novels] { app::Assembly::of(*w).bringContentsPagesUp(novels); }, Qt::QueuedConnection);
        });
    });
    // The pages the start did not read are read beside the window; damage found is said.
    std::optional<core::PagesCheckBeside> pagesBeside;
    app::WhenShownAndIdle::then(window, [&] {
        engineStart.reset();
        // The icon theme is read once the window is up (a start would wait some twenty milliseconds for it).
        if (const QIcon icon = QIcon::fromTheme(QStringLiteral("org.pelvora.Pelvora")); !icon.isNull())
            QApplication::setWindowIcon(icon);
        if (everyPageFirst)
            return;
        pagesBeside.emplace(ctx.DBPath, [&window, &ctx](const QString& problem) {
            QMetaObject::invokeMethod(
                &window,
                [&ctx, problem] {
                    ctx.message(core::DamagedLibraryInUseMessage(ctx.DBPath, problem,
                                                                 core::LatestBackup(ctx.ProgramFolder)),
                                core::MessageIcon::Exclamation);
                },
                Qt::QueuedConnection);
        });
    });
    // Usable: on screen and active (the start-up benchmark gives the focus as a window manager would).
    if (auto* probe = mainwindow::EventLoopProbe::startFromEnvironment(&window))
        probe->noteReadyWhen(
            [&window] {
                return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow();
            },
            {&window, window.windowHandle()});
    // Later starts that get no answer from here on may take this program for one that hangs.
    guard.readyOnceTheLoopRuns();
    return app.exec();
}
