// The floor of a navigation from a click: a bare Qt window with a list of pages on the left and a web view on the
// right, with the settings the program's pane has (its scripts off); a click on a row loads that row's page, as a click in the
// program's list or tree asks its pane for one. Nothing else runs: no page script, no web channel, no request
// filter, no database. A chapter page (a name of digits and ".htm") is loaded with "?op=read", as the program asks
// for a chapter.
// Usage: barepane <page>... The list is 200 pixels wide, each row 20 pixels high, the view right of it.
#include "bareengine.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    prepareBareEngine();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    auto* area = new QWidget(&window);
    window.setCentralWidget(area);
    auto* list = new QListWidget(area);
    list->setGeometry(0, 0, 200, 700);
    auto* view = new QWebEngineView(area);
    view->setGeometry(200, 0, 800, 700);
    // The pane's settings.
    QWebEngineSettings* settings = view->page()->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    const QStringList pages = app.arguments().mid(1);
    for (const QString& page : pages) {
        auto* item = new QListWidgetItem(page.section(QLatin1Char('/'), -1), list);
        item->setSizeHint(QSize(180, 20));
    }
    QObject::connect(list, &QListWidget::clicked, view, [view, pages](const QModelIndex& index) {
        QUrl url = QUrl::fromLocalFile(pages.at(index.row()));
        static const QRegularExpression chapter(QStringLiteral("^\\d+\\.htm$"));
        if (chapter.match(url.fileName()).hasMatch())
            url.setQuery(QStringLiteral("op=read"));
        view->load(url);
    });
    view->load(QUrl(QStringLiteral("about:blank")));
    window.show();
    return app.exec();
}
