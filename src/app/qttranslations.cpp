#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace app {

namespace {

// Texts Qt shows that its Simplified Chinese catalogue does not have: the file dialog's names of a file's type where
// the MIME database has none (a folder first of all).
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QString> texts{
            {"QAbstractFileIconProvider|Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider|File Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider|File", QStringLiteral("文件")},
            {"QAbstractFileIconProvider|%1 File", QStringLiteral("%1 文件")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("驱动器")},
            {"QAbstractFileIconProvider|Shortcut", QStringLiteral("快捷方式")},
            {"QAbstractFileIconProvider|Alias", QStringLiteral("别名")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("未知")},
            {"QFileSystemModel|%1 byte(s)", QStringLiteral("%1 字节")},
        };
        return texts.value(QByteArray(context) + '|' + source);
    }
};

} // namespace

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
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    return any;
}

} // namespace app
