// The floor of start-up: a Qt program with one window holding a web view, nothing else. Like the program under
// PELVORA_LOOP_PROBE, it writes "ready <ms>" (monotonic clock) to the file PELVORA_LOOP_PROBE names once its window
// is on screen and active and the event loop has turned after showing it. With --idle it does not look for that
// (it polls every millisecond until then): the idle bare window pinged beside the program's is never activated.
// With --show <file> it shows that page rather than a blank one. The idle window lies below the others on the display.
#include "bareengine.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <time.h>

int main(int argc, char** argv)
{
    prepareBareEngine();
    QApplication app(argc, argv);
    QMainWindow window;
    auto* view = new QWebEngineView(&window);
    window.setCentralWidget(view);
    window.resize(1000, 700);
    // --show <file>: the window shows that page (the floor of a window showing one page), else a blank one.
    const int show = app.arguments().indexOf(QStringLiteral("--show"));
    view->load(show > 0 && show + 1 < app.arguments().size() ? QUrl::fromLocalFile(app.arguments().at(show + 1))
                                                              : QUrl(QStringLiteral("about:blank")));
    window.show();
    if (app.arguments().contains(QStringLiteral("--idle"))) {
        // Beside the windows it is compared with, never over them: their pixels are read off the display.
        QTimer::singleShot(200, &window, [&window] { window.lower(); });
        return app.exec();
    }
    const QString path = qEnvironmentVariable("PELVORA_LOOP_PROBE");
    auto* check = new QTimer(&window);
    check->setInterval(1);
    QObject::connect(check, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed() || !window.isActiveWindow())
            return;
        check->stop();
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            out.write("ready " + QByteArray::number(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000) + '\n');
        }
    });
    check->start();
    return app.exec();
}
