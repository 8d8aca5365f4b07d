// Builds the help file from the guide's pages: makehelp <guide folder> <staging folder> <output .chm>
#include "ebooks/helpproject.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: makehelp <guide folder> <staging folder> <output .chm>\n");
        return 2;
    }
    QString error;
    if (!ebooks::HelpProject::Build(args.at(1), args.at(2), args.at(3), &error)) {
        std::fprintf(stderr, "makehelp: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
