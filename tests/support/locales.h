// A locale for a child program, also where the system has not generated it: made once into a folder of the tests'
// own with localedef (no root needed), which the child reads through LOCPATH.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

namespace testsupport {

struct LocaleFolder {
    bool available = false; // the locale can be used
    QByteArray locpath;     // empty: the system's own; else the LOCPATH that holds it
};

// For "zh_CN.UTF-8" and the like: the system's generated locale when it has one, else one made from the locale
// sources (Debian's locales package) into the temporary folder.
inline LocaleFolder localeFor(const QByteArray& locale)
{
    QProcess list;
    list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    list.waitForFinished(10000);
    const QByteArray all = list.readAllStandardOutput().toLower();
    if (all.split('\n').contains(locale.toLower().replace("utf-8", "utf8")))
        return {true, {}};
    const QByteArray language = locale.left(locale.indexOf('.'));
    const QByteArray charset = locale.mid(locale.indexOf('.') + 1);
    if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty() ||
        !QFileInfo::exists(QStringLiteral("/usr/share/i18n/locales/") + QString::fromLatin1(language)))
        return {};
    const QString root = QDir::tempPath() + QStringLiteral("/pelvora-locales-%1").arg(::getuid());
    const QString target = root + QLatin1Char('/') + QString::fromLatin1(locale);
    if (!QFileInfo::exists(target + QStringLiteral("/LC_CTYPE"))) {
        // Made aside and renamed into place, so tests running side by side never read a half-made locale.
        QDir().mkpath(root);
        const QString aside = target + QStringLiteral(".%1").arg(::getpid());
        QProcess make;
        make.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QString::fromLatin1(language),
                                                 QStringLiteral("-f"), QString::fromLatin1(charset), aside});
        make.waitForFinished(120000);
        if (!QFileInfo::exists(aside + QStringLiteral("/LC_CTYPE")) || ::rename(QFile::encodeName(aside).constData(),
                                                                                QFile::encodeName(target).constData()))
            QDir(aside).removeRecursively();
    }
    if (!QFileInfo::exists(target + QStringLiteral("/LC_CTYPE")))
        return {};
    return {true, QFile::encodeName(root)};
}

} // namespace testsupport
