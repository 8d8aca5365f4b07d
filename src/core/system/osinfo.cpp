/*
 * Works out the system's name, kernel release and kernel build text. Both constructors end in
 * GetVersionInfo, which parses an os-release file through readOsRelease and chooses the name; the
 * default one first asks uname and picks the file. An unreadable file is no error: it gives an
 * empty map, and the name falls back to a fixed text.
 */
#include "core/system/osinfo.h"

#include <QFile>
#include <QHash>
#include <sys/utsname.h>

namespace core {

namespace {
QHash<QString, QString> readOsRelease(const QString& path)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Position 0 would mean an empty key, and -1 means there is no '=' at all.
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote from being taken for a pair.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
            value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq), value);
    }
    return values;
}
} // namespace

OsInfo::OsInfo()
{
    struct utsname u;
    QString release;
    if (uname(&u) == 0) {
        release = QString::fromLocal8Bit(u.release);
        OSBuild = QString::fromLocal8Bit(u.version);
    }
    QString path = QStringLiteral("/etc/os-release");
    if (!QFile::exists(path))
        path = QStringLiteral("/usr/lib/os-release");
    GetVersionInfo(path, release);
}

OsInfo::OsInfo(const QString& osReleasePath, const QString& kernelRelease)
{
    GetVersionInfo(osReleasePath, kernelRelease);
}

void OsInfo::GetVersionInfo(const QString& osReleasePath, const QString& kernelRelease)
{
    const auto values = readOsRelease(osReleasePath);
    OSName = values.value(QStringLiteral("PRETTY_NAME"));
    // With NAME alone, trimming removes the joining space; with neither value the result is empty.
    if (OSName.isEmpty())
        OSName = (values.value(QStringLiteral("NAME")) + QLatin1Char(' ') + values.value(QStringLiteral("VERSION")))
                     .trimmed();
    if (OSName.isEmpty())
        OSName = QStringLiteral("Linux");
    OSVersion = kernelRelease;
}

} // namespace core
