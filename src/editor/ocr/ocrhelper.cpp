// pelvora-ocr: the program's recognition helper. Reads picture paths from its input, one a line, and answers each on
// its output (ocrprotocol.h) with the engine loaded once. The program ends it to stop a recognition: whatever step the
// engine is at, the process and every thread it started go with it.
//
// pelvora-ocr [--lang <language>] [--data <folder of the language data>]
#include "core/sanitizerdefaults.h"
#include "editor/ocr/ocrengine.h"
#include "editor/ocr/ocrprotocol.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void send(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // picture formats come as plugins
    editor::OcrEngine engine;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--lang"))
            engine.language = args[i + 1];
        else if (args[i] == QLatin1String("--data"))
            engine.dataPath = args[i + 1];
        else {
            std::fprintf(stderr, "pelvora-ocr: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    engine.progressed = [](int percent) { send(editor::ocr::progressLine(percent)); };
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString path = editor::ocr::requestedPath(QByteArray::fromStdString(line));
        QString text, error;
        if (engine.recognise(path, text, &error))
            send(editor::ocr::textLine(text));
        else
            send(editor::ocr::failureLine(engine.failure(), error));
    }
    return 0;
}
