// Stands in for the Windows registry: an INI file registry.ini ($PELVORA_HOME when set, else the user's config
// folder), one section per key path ("HKEY_CURRENT_USER\Software\…", or "<application>\<section>" for the per-user
// program settings), one line per value.
#pragma once

#include <QString>

#include <functional>

namespace core {

class IniFile;

class Registry
{
public:
    // Root keys by their handle values as the callers pass them.
    static constexpr long long HKEY_CURRENT_USER = -2147483647LL;  // 0x80000001
    static constexpr long long HKEY_LOCAL_MACHINE = -2147483646LL; // 0x80000002

    explicit Registry(const QString& filePath = defaultPath());
    static QString defaultPath();
    QString filePath() const { return path_; }

    // Per-user program settings under an application name and section; "" when missing.
    QString GetSetting(const QString& appName, const QString& section, const QString& key) const;
    bool SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

    // The registry routines; the root is the decimal text of the root key's handle value.
    QString RegReadString(const QString& root, const QString& subKey, const QString& valueName) const;
    bool RegWriteString(const QString& root, const QString& subKey, const QString& valueName, const QString& value);
    bool RegCreateKey(long long root, const QString& subKey);
    bool RegDeleteKey(long long root, const QString& parentKey, const QString& subKey);
    bool RegDeleteValue(long long root, const QString& subKey, const QString& valueName);

private:
    static QString keyPath(long long root, const QString& subKey);
    QString read(const QString& section, const QString& name) const;
    // Loads the file, applies the change and writes it back; false when it could not be read or written.
    bool edit(const std::function<void(IniFile&)>& change);
    QString path_;
};

// Bytes of the text in the ANSI code page (GBK): 2 for each double-byte character, 1 for every other.
long AnsiByteLength(const QString& text);

} // namespace core
