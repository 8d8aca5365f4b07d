#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

bool QtTranslations::install(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // qtbase holds the dialogs and buttons; the others cover the browser pane and the music player.
    for (const char* catalogue : {"qtbase", "qtwebengine", "qtmultimedia"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLatin1String(catalogue) + QStringLiteral("_zh_CN"), folder) &&
            QCoreApplication::installTranslator(translator))
            any = true;
        else
            delete translator;
    }
    return any;
}

} // namespace app
