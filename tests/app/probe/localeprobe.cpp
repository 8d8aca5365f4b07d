// Starts as the program starts (the locale first, then the application object) and prints what Qt then takes as the
// locale, whether LC_ALL is left set and what LANGUAGE holds for the programs it would start, and the C library's
// locale. With "--files <folder>" it prints, line by line, what Qt's file dialog shows of each entry of the folder:
// name, type and date, as the program has Qt's texts (its translations installed). With "--dialog <folder>" it opens
// Qt's file dialog on the folder as the program does and prints, for each entry's size and type, the text, the width
// it needs and the width its column has.
#include "app/filedialogcolumns.h"
#include "app/qttranslations.h"
#include "app/localefirst.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <clocale>
#include <cstdio>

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
    QCoreApplication app(argc, argv);
    std::printf("%s %s %s %s\n", qPrintable(QLocale::system().name()),
                qEnvironmentVariableIsSet("LC_ALL") ? "LC_ALL" : "-",
                qEnvironmentVariableIsSet("LANGUAGE") ? qgetenv("LANGUAGE").constData() : "-",
                std::setlocale(LC_ALL, nullptr));
    return 0;
}
