// Starts as the program starts (the locale first, then the application object) and prints what Qt and the C library
// then take as the locale, and whether LC_ALL is left set for the programs it would start.
#include "app/systemlocale.h"

#include <QCoreApplication>
#include <QLocale>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    app::SystemLocale::makeQtChinese();
    QCoreApplication app(argc, argv);
    std::printf("%s %s %s\n", qPrintable(QLocale::system().name()), std::setlocale(LC_ALL, nullptr),
                qEnvironmentVariableIsSet("LC_ALL") ? "LC_ALL" : "-");
    return 0;
}
