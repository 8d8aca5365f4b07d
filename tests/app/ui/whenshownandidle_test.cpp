// The step that waits for start-up to be over (the stale-file sweep) runs once the window has been shown and the
// event loop is idle, not before and only once: also when the window starts minimised or is never activated.
#include "app/whenshownandidle.h"
#include "support/tempdatadir.h"
#include "support/testfolders.h"
#include "support/testprocess.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <utime.h>

namespace {

// Turns the event loop as the program's does, waiting for events once there are none.
void turnIdle(int ms = 100)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// It starts the real program: a process of its own.
PELVORA_OWN_PROCESS("WhenShownAndIdle.TheProgramSweeps*");

TEST(WhenShownAndIdle, RunsOnceTheWindowWasShownAndTheLoopIsIdleActiveOrNot)
{
    enum Show { Normal, Minimised, WithoutActivating };
    for (const Show how : {Normal, Minimised, WithoutActivating}) {
        SCOPED_TRACE(int(how));
        QWidget window;
        window.resize(200, 100);
        int runs = 0;
        app::WhenShownAndIdle::then(window, [&runs] { ++runs; });
        turnIdle();
        EXPECT_EQ(runs, 0) << "a hidden window is not the user's yet";

        switch (how) {
        case Normal:
            window.show();
            break;
        case Minimised: // as the option to start minimised leaves it
            window.showMinimized();
            break;
        case WithoutActivating: // as a desktop that never gives it the focus leaves it
            window.setAttribute(Qt::WA_ShowWithoutActivating);
            window.show();
            break;
        }
        turnIdle();
        EXPECT_EQ(runs, 1);

        // Hidden and shown again: the step stays done.
        window.hide();
        turnIdle(20);
        window.show();
        turnIdle();
        EXPECT_EQ(runs, 1);
    }
}

TEST(WhenShownAndIdle, AWindowShownAlreadyRunsItAtTheNextIdleTurn)
{
    QWidget window;
    window.show();
    int runs = 0;
    app::WhenShownAndIdle::then(window, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    turnIdle();
    EXPECT_EQ(runs, 1);
}

TEST(WhenShownAndIdle, NeverRunsForAWindowGoneBeforeItWasShown)
{
    int runs = 0;
    {
        QWidget window;
        app::WhenShownAndIdle::then(window, [&runs] { ++runs; });
        turnIdle(20);
    }
    turnIdle();
    EXPECT_EQ(runs, 0);
}

#ifdef PELVORA_BINARY
// The real program removes what a killed run left once it has started, also when it starts minimised on a desktop
// that gives its window no focus (the display of the tests has no window manager: no window is ever activated).
TEST(WhenShownAndIdle, TheProgramSweepsAfterAStartThatIsNeverActivated)
{
    testsupport::TempDataDir dir;
    dir.write(QStringLiteral("book.ini"), "[Main]\r\nbIsAutoMin=1\r\n");
    const QString leftover = dir.file(QStringLiteral("temp/ebook-Ab12Cd"));
    dir.write(QStringLiteral("temp/ebook-Ab12Cd/temp.hhp"), "x");
    const time_t then = QDateTime::currentDateTime().addSecs(-3600).toSecsSinceEpoch();
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(leftover).constData(), &times), 0);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELVORA_HOME"), dir.path());
    if (env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(testsupport::builtProgram(PELVORA_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const bool swept = testsupport::waitFor(
        [&] { return !QFileInfo::exists(leftover) || program.state() == QProcess::NotRunning; }, 60000);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().right(2000).toStdString();
    EXPECT_TRUE(swept && !QFileInfo::exists(leftover));
    program.kill();
    program.waitForFinished(10000);
}
#endif
