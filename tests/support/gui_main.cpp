// gtest main for widget tests: a QApplication on a test display (or offscreen).
#include <QApplication>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include "app/boldfaces.h"
#include "app/graphicsbackend.h"
#include "support/testprocess.h"

#define PELVORA_SANITIZE_WEB_ENGINE
#include "core/sanitizerdefaults.h"
#include "support/endingsignal.h"

namespace {

// Widget tests on one display take turns (one focus, one clipboard, one active window). The test runner starts a
// pool of displays and ctest hands each test one of them ("id:<display>,slots:1"); a test started some other way
// waits for the display it was given, held until the process ends.
void takeDisplay()
{
    const QByteArray given = qgetenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    if (given.startsWith("id:")) {
        const QByteArray id = given.mid(3, given.indexOf(',') < 0 ? -1 : given.indexOf(',') - 3);
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("DISPLAY", ":" + id);
    }
    if (testing::GTEST_FLAG(list_tests) || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return;
    QByteArray lock = "/tmp/pelvora-test-display-" + display.toHex() + ".lock";
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::flock(fd, LOCK_EX); // released when the process ends
}

} // namespace

// A test executable that must prepare its process before any thread starts (a mount namespace of its own) defines
// this.
extern "C" void pelvoraTestProcessSetup() __attribute__((weak));

int main(int argc, char** argv)
{
    if (testsupport::listOwnProcess(argc, argv))
        return 0;
    if (pelvoraTestProcessSetup)
        pelvoraTestProcessSetup();
    testsupport::reportEndingSignals();
    testing::InitGoogleTest(&argc, argv);
    testsupport::watchCaseTimes();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    takeDisplay();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Pages and widgets draw bold as the program draws it.
    app::BoldFaces::makeBoldShow();
    QApplication app(argc, argv);
    // The scene graph the program takes on this display: on a display whose OpenGL is emulated (the test displays)
    // the web engine's OpenGL path is one the program never draws with.
    app::GraphicsBackend::chooseForThisDisplay();
    return RUN_ALL_TESTS();
}
