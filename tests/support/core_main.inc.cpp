// gtest main for headless tests: a QCoreApplication exists so event loops, timers and sockets work.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/sanitizerdefaults.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
