/*
 * Keeps registry-style values in an INI file, turning a root handle and key path into a section
 * name. No contents are held between calls: read loads the file for one value, while edit loads
 * it, runs the caller's change and saves it whole. The public methods build the names and pass
 * edit a lambda; AnsiByteLength stands apart and only measures text.
 */
#include "core/system/registry.h"

#include "core/storage/inifile.h"
#include "core/text/charset.h"

#include <QDir>
#include <QStandardPaths>

namespace core {

namespace {

QString rootName(long long root)
{
    switch (root) {
    case Registry::HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case Registry::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    // The handles are signed 32-bit values: this is 0x80000000, the next 0x80000003. An unlisted
    // handle keeps its number as its name.
    case -2147483648LL:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case -2147483645LL:
        return QStringLiteral("HKEY_USERS");
    default:
        return QString::number(root);
    }
}

// Gives one spelling to equal keys: Software/App/ and Software\App both become Software\App.
QString normalisedKey(QString key)
{
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

} // namespace

Registry::Registry(const QString& filePath) : path_(filePath) {}

QString Registry::defaultPath()
{
    const QString home = qEnvironmentVariable("PELVORA_HOME");
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("registry.ini"));
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/pelvora/registry.ini");
}

QString Registry::keyPath(long long root, const QString& subKey)
{
    return rootName(root) + QLatin1Char('\\') + normalisedKey(subKey);
}

bool Registry::edit(const std::function<void(IniFile&)>& change)
{
    IniFile ini;
    // Stopping here matters: saving after a failed load could replace the stored settings with the
    // new value alone.
    if (!ini.load(path_))
        return false;
    change(ini);
    // The folder may not exist before the first write. The result of mkpath is not looked at; save
    // decides what is returned.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return ini.save(path_);
}

QString Registry::read(const QString& section, const QString& name) const
{
    IniFile ini;
    ini.load(path_);
    return ini.value(section, name);
}

QString Registry::GetSetting(const QString& appName, const QString& section, const QString& key) const
{
    return read(appName + QLatin1Char('\\') + section, key);
}

bool Registry::SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    return edit([&](IniFile& ini) { ini.setValue(appName + QLatin1Char('\\') + section, key, value); });
}

QString Registry::RegReadString(const QString& root, const QString& subKey, const QString& valueName) const
{
    // Root text that is not a decimal number converts to 0, so the section then starts with "0\".
    return read(keyPath(root.toLongLong(), subKey), valueName);
}

bool Registry::RegWriteString(const QString& root, const QString& subKey, const QString& valueName,
                              const QString& value)
{
    // An empty name means the key's default value, stored under "@" as in RegCreateKey.
    const QString name = valueName.isEmpty() ? QStringLiteral("@") : valueName;
    return edit([&](IniFile& ini) { ini.setValue(keyPath(root.toLongLong(), subKey), name, value); });
}

bool Registry::RegCreateKey(long long root, const QString& subKey)
{
    if (subKey.isEmpty())
        return false;
    const QString key = keyPath(root, subKey);
    // A key exists as its section; a new one holds an empty default value.
    return edit([&](IniFile& ini) {
        // An existing key, whatever its letter case, keeps the default value it has; the file is
        // saved either way.
        if (!ini.sections().contains(key, Qt::CaseInsensitive))
            ini.setValue(key, QStringLiteral("@"), QString());
    });
}

bool Registry::RegDeleteKey(long long root, const QString& parentKey, const QString& subKey)
{
    if (parentKey.isEmpty())
        return false;
    const QString key = keyPath(root, parentKey + QLatin1Char('\\') + subKey);
    return edit([&](IniFile& ini) {
        for (const QString& section : ini.sections()) {
            // The added backslash limits the prefix to real subkeys: deleting Software\App also
            // takes Software\App\Views but leaves Software\Apple.
            if (section.compare(key, Qt::CaseInsensitive) == 0 ||
                section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive))
                ini.removeSection(section);
        }
    });
}

bool Registry::RegDeleteValue(long long root, const QString& subKey, const QString& valueName)
{
    if (subKey.isEmpty())
        return false;
    return edit([&](IniFile& ini) { ini.removeKey(keyPath(root, subKey), valueName); });
}

long AnsiByteLength(const QString& text)
{
    // "中文a" gives 5: two bytes for each Chinese character and one for the letter.
    return long(charset::toGbk(text).size());
}

} // namespace core
