// gtest main for headless tests: a QCoreApplication exists so event loops, timers and sockets work.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/sanitizerdefaults.h"
#include "support/endingsignal.h"
#include "support/testprocess.h"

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
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
