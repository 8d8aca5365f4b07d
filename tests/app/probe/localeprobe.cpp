// Starts as the program starts (the locale first, then the application object) and prints what Qt then takes as the
// locale, whether LC_ALL is left set and what LANGUAGE holds for the programs it would start, and the C library's
// locale. With "--files <folder>" it prints, line by line, what Qt's file dialog shows of each entry of the folder:
// name, type and date, as the program has Qt's texts (its translations installed). With "--dialog <folder>" it opens
// Qt's file dialog on the folder as the program does and prints, for each entry's size and type, the text, the width
// it needs and the width its column has. With "--fonts" it shows a page that names no font in the web engine as the
// program sets it up and prints, for its heading and its paragraph, the width of their text in the font the engine
// takes and in the Chinese font the program chose, then that font's name.
#include "app/filedialogcolumns.h"
#include "app/graphicsbackend.h"
#include "app/qttranslations.h"
#include "app/readingfonts.h"
#include "app/localefirst.h"
// "--fonts" runs the web engine: the sanitizer build takes the same defaults as the program.
#define PELVORA_SANITIZE_WEB_ENGINE
#include "core/sanitizerdefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>
#include <QWebEngineView>

#include <clocale>
#include <memory>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    app::LocaleFirst::makeQtChinese();
    if (argc == 3 && QByteArray(argv[1]) == "--files") {
        QApplication app(argc, argv);
        app::QtTranslations::install(app);
        QFileSystemModel model;
        bool loaded = false;
        QObject::connect(&model, &QFileSystemModel::directoryLoaded, [&] { loaded = true; });
        const QModelIndex root = model.setRootPath(QString::fromLocal8Bit(argv[2]));
        QElapsedTimer waited;
        waited.start();
        while ((!loaded || model.rowCount(root) == 0) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int row = 0; row < model.rowCount(root); ++row)
            std::printf("%s\t%s\t%s\n", qPrintable(model.index(row, 0, root).data().toString()),
                        qPrintable(model.index(row, 2, root).data().toString()),
                        qPrintable(model.index(row, 3, root).data().toString()));
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--dialog") {
        QApplication app(argc, argv);
        // The program's font: Chinese from WenQuanYi Zen Hei, wider than the default's.
        QFont font = QApplication::font();
        font.setFamilies({font.family(), QStringLiteral("WenQuanYi Zen Hei")});
        QApplication::setFont(font);
        app::QtTranslations::install(app);
        QFileDialog dialog(nullptr, QStringLiteral("选择文件"), QString::fromLocal8Bit(argv[2]));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        app::FileDialogColumns::apply(&dialog);
        dialog.show();
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QElapsedTimer waited;
        waited.start();
        const auto rows = [&] { return view && view->model() ? view->model()->rowCount(view->rootIndex()) : 0; };
        while (rows() < 3 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The columns are fitted a turn after the folder is listed.
        for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 500;) {
            if (!settle.isValid())
                settle.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        for (int row = 0; view && row < rows(); ++row) {
            for (int column : {1, 2}) {
                const QModelIndex index = view->model()->index(row, column, view->rootIndex());
                std::printf("%s\t%d\t%s\t%d\t%d\n", qPrintable(index.siblingAtColumn(0).data().toString()), column,
                            qPrintable(index.data().toString()), view->sizeHintForIndex(index).width(),
                            view->header()->sectionSize(column));
            }
        }
        return 0;
    }
    if (argc == 2 && QByteArray(argv[1]) == "--fonts") {
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        app::GraphicsBackend::chooseForThisDisplay();
        app::ReadingFonts::chooseForEngine();
        const QString chosen = app::ReadingFonts::chineseFamily("serif");
        bool loaded = false; // before the view, which may still signal as it goes
        QWebEngineView view;
        view.resize(900, 600);
        view.show();
        QObject::connect(&view, &QWebEngineView::loadFinished, [&] { loaded = true; });
        view.setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><h1>第一章 Chapter One</h1>"
                                    "<p>天下大势，分久必合。Reading 123</p></body></html>"));
        QElapsedTimer waited;
        waited.start();
        while (!loaded && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Each text in a span of its own, measured as the page gives it and in the chosen font by name.
        const QString script = QStringLiteral(
            "(function(){var out=[];['h1','p'].forEach(function(tag){var e=document.querySelector(tag);"
            "var s=document.createElement('span');s.style.whiteSpace='nowrap';s.textContent=e.textContent;"
            "e.textContent='';e.appendChild(s);var given=s.getBoundingClientRect().width;"
            "s.style.fontFamily='\"%1\"';out.push(tag+' '+given+' '+s.getBoundingClientRect().width);});"
            "return out.join('\\n');})()").arg(chosen);
        // The answer's state is the continuation's own: a page that answers late (as it goes) writes into no frame.
        struct Answer
        {
            QString measured;
            bool answered = false;
        };
        const auto answer = std::make_shared<Answer>();
        view.page()->runJavaScript(script, [answer](const QVariant& result) {
            answer->measured = result.toString();
            answer->answered = true;
        });
        while (loaded && !answer->answered && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("%s\n%s\n", qPrintable(answer->measured), qPrintable(chosen));
        return 0;
    }
    QCoreApplication app(argc, argv);
    std::printf("%s %s %s %s\n", qPrintable(QLocale::system().name()),
                qEnvironmentVariableIsSet("LC_ALL") ? "LC_ALL" : "-",
                qEnvironmentVariableIsSet("LANGUAGE") ? qgetenv("LANGUAGE").constData() : "-",
                std::setlocale(LC_ALL, nullptr));
    return 0;
}
