#include "core/library/settingsstore.h"

#include "core/storage/inifile.h"
#include "core/messagesink.h"
#include "core/system/paths.h"
#include "core/system/registry.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace core {

namespace {

const QString kMain = QStringLiteral("Main");
const QString kChm = QStringLiteral("Chm");
// A real book.ini holds a few kilobytes in some ninety lines.
constexpr qint64 kMaxIniBytes = 256 * 1024;
constexpr qsizetype kMaxIniLines = 4096;

// A decimal number: optional sign, digits with at most one point, surrounding spaces allowed.
bool isNumber(const QString& value)
{
    const QString v = value.trimmed();
    qsizetype i = 0;
    if (i < v.size() && (v[i] == QLatin1Char('+') || v[i] == QLatin1Char('-')))
        ++i;
    bool digit = false, point = false;
    for (; i < v.size(); ++i) {
        if (v[i].isDigit() && v[i].unicode() < 0x80)
            digit = true;
        else if (v[i] == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

void applyDefault(ProgramContext& ctx, const Settings::Key& key)
{
    QString& v = ctx.settings.value(key);
    const QString def = QString::fromUtf8(key.defaultValue);
    switch (key.rule) {
    case Settings::DefaultRule::None:
        break;
    case Settings::DefaultRule::WhenEmpty:
        if (v.isEmpty())
            v = def;
        break;
    case Settings::DefaultRule::WhenNotNumber:
        if (!isNumber(v))
            v = def;
        break;
    case Settings::DefaultRule::OnlyOne:
        if (v != QLatin1String("1"))
            v = QStringLiteral("0");
        break;
    case Settings::DefaultRule::ChmFolder:
        // Earlier versions wrote e-books into the data folder's hidden chapter store by default, where the user found
        // nothing: that default (stored as it was) gives way to today's; a folder the user chose stays.
        if (v.isEmpty() || QDir::cleanPath(QString(v).replace(QLatin1Char('\\'), QLatin1Char('/'))) ==
                               QDir::cleanPath(ctx.theDir + QStringLiteral("chm")))
            v = paths::defaultEbookFolder();
        break;
    }
}

// The numbers the settings dialogs allow (their spin ranges and lists); a value from book.ini beyond them is held to
// the nearest end, so a hand-edited or damaged file never opens 100,000 connections or waits a day per chapter.
struct Range
{
    const char* key;
    double min;
    double max;
};
const Range kRanges[] = {
    {"NovelConnTimeOut", 5, 200}, {"MultGetNums", 1, 10}, {"ListPerLineNums", 1, 10}, {"DelayTime", 0, 20},
    {"LinkDepth", 1, 2},          {"ScrollSpeed", 1, 10}, {"FontSize", 9, 72},        {"TitleFontSize", 9, 72},
    {"MaxFailedUpdates", 1, 100},
};
// The automatic update's interval in minutes: none (0), or 30 minutes to 6 hours as its list offers.
constexpr double kIntervalMin = 30;
constexpr double kIntervalMax = 360;

QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

// Holds a numeric setting to its range; returns "<key>=<used>（原为<stored>）" when the stored value was changed.
QString holdToRange(ProgramContext& ctx, const Settings::Key& key)
{
    QString& v = ctx.settings.value(key);
    const QString stored = v;
    const auto changed = [&]() {
        return v == stored ? QString()
                           : QLatin1String(key.name) + QLatin1Char('=') + v + QStringLiteral("（原为") + stored +
                                 QStringLiteral("）");
    };
    const QString name = QLatin1String(key.name);
    if (name == QLatin1String("IntervalTime")) {
        bool ok = false;
        const double minutes = v.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(minutes))
            return QString(); // no number: no automatic update, as before
        if (minutes <= 0)
            v = minutes < 0 ? QStringLiteral("0") : v;
        else if (minutes < kIntervalMin || minutes > kIntervalMax)
            v = numberText(std::clamp(minutes, kIntervalMin, kIntervalMax));
        return changed();
    }
    for (const Range& r : kRanges) {
        if (name != QLatin1String(r.key))
            continue;
        bool ok = false;
        const double n = v.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(n))
            v = QString::fromUtf8(key.defaultValue);
        else if (n < r.min || n > r.max)
            v = numberText(std::clamp(n, r.min, r.max));
        return changed();
    }
    return QString();
}

// Why book.ini cannot be a settings file: not a file, far beyond any real one, binary, or without any section.
QString iniDamage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("它不是文件");
    if (info.size() > kMaxIniBytes)
        return QStringLiteral("文件过大（%1 字节）").arg(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString(); // unreadable: reported where it is read
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return QString();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0'))
        return QStringLiteral("含有二进制数据");
    if (bytes.count('\n') > kMaxIniLines)
        return QStringLiteral("行数过多");
    IniFile ini;
    ini.loadBytes(bytes);
    if (ini.sections().isEmpty())
        return QStringLiteral("不是设置文件");
    return QString();
}

// Writes the named keys of one section in the given order, in one file write.
bool saveKeys(ProgramContext& ctx, const QString& section, std::initializer_list<const char*> names)
{
    IniFile ini;
    if (!ini.load(ctx.IniFilePath))
        return false;
    for (const char* name : names) {
        const Settings::Key* key = Settings::findKey(QLatin1String(name));
        Q_ASSERT(key);
        ini.setValue(section, QLatin1String(name), ctx.settings.value(*key));
    }
    return ini.save(ctx.IniFilePath);
}

#define OPTION_KEYS                                                                                                    \
    "bIsNovelNewDown", "bIsNovelPicDown", "bIsNovelSetGood", "ArticleStyle", "NovelConnTimeOut", "NovelChmPath",       \
        "bIsNotReadChm", "bIsStartLastArticle", "IntervalTime", "bIsNewMessageView", "bIsManualSelect",                \
        "ListPerLineNums", "bIsNotify", "DelayTime", "bIsAutoDisplayorder", "bIsChmDefine", "chmAuthor",               \
        "bIsJudgePicExt", "bIsAutoType", "bIsOneBookMark", "bIsDeleteUrl", "bIsVolumeSet", "bIsEntireScreen",          \
        "bIsIERButton", "bIsCenterPic", "bIsAutoShutdown", "MultGetNums", "charset", "bIsSearchSelSite",               \
        "bIsEndSearchOnce", "LinkDepth", "bIsAutoStart", "bIsOtherEditor", "OtherEditor", "bIsAutoAllReNew",           \
        "bIsAutoMin"
#define STYLE_KEYS                                                                                                     \
    "BgColor", "BgImg", "ScrollSpeed", "FontColor", "FontSize", "FontName", "TitleFontSize", "TitleFontName",          \
        "FontBold", "FontItalic", "LineHeight", "BossKey"
#define LAYOUT_KEYS                                                                                                    \
    "DownSiteStr", "bIsVisibleToolBar", "bIsVisibleStatusBar", "bIsVisibleNav", "bIsVisibleCellLine", "Skin",          \
        "TitleWidth1", "TitleWidth2", "TitleWidth3", "TitleWidth4", "TitleWidth5", "LastNovelID", "LastArticleID",     \
        "Left1", "Right1"

} // namespace

QString GetIniString(const ProgramContext& ctx, const QString& section, const QString& key)
{
    IniFile ini;
    ini.load(ctx.IniFilePath);
    return ini.value(section, key);
}

bool WriteIniString(const ProgramContext& ctx, const QString& section, const QString& key, const QString& value,
                    QString* error)
{
    IniFile ini;
    if (!ini.load(ctx.IniFilePath)) {
        if (error)
            *error = QStringLiteral("设置文件无法读取");
        return false;
    }
    ini.setValue(section, key, value);
    return ini.save(ctx.IniFilePath, error);
}

QStringList LoadSettingsFromIni(ProgramContext& ctx)
{
    IniFile ini;
    ini.load(ctx.IniFilePath);
    QStringList changed;
    for (const Settings::Key& key : Settings::keys()) {
        ctx.settings.value(key) = ini.value(QLatin1String(key.section), QLatin1String(key.name));
        applyDefault(ctx, key);
        if (const QString c = holdToRange(ctx, key); !c.isEmpty()) {
            changed.append(c);
            ini.setValue(QLatin1String(key.section), QLatin1String(key.name), ctx.settings.value(key));
        }
    }
    // The file keeps the value used, so a change is said once.
    if (!changed.isEmpty())
        ini.save(ctx.IniFilePath);
    return changed;
}

void LoadSettingsFromRegistry(ProgramContext& ctx, const Registry& registry)
{
    const QString app = QStringLiteral("ombrelprg");
    for (const Settings::Key& key : Settings::keys()) {
        if (QLatin1String(key.section) != kMain)
            continue;
        ctx.settings.value(key) = registry.GetSetting(app, ctx.RegSection, QLatin1String(key.name));
        applyDefault(ctx, key);
        holdToRange(ctx, key);
        if (qstrcmp(key.name, "bIsAddMore") == 0)
            break;
    }
    // The keys after bIsAddMore are not in the registry: they stay empty until the next start reads book.ini.
    bool after = false;
    for (const Settings::Key& key : Settings::keys()) {
        if (after && QLatin1String(key.section) == kMain)
            ctx.settings.value(key).clear();
        after |= qstrcmp(key.name, "bIsAddMore") == 0;
    }
    LoadChmSettingsFromRegistry(ctx, registry);
}

void LoadChmSettingsFromRegistry(ProgramContext& ctx, const Registry& registry)
{
    const QString app = QStringLiteral("ombrelprg");
    for (const Settings::Key& key : Settings::keys()) {
        if (QLatin1String(key.section) != kChm)
            continue;
        if (qstrcmp(key.name, "chmBookmark") == 0) {
            ctx.settings.value(key).clear();
            continue;
        }
        ctx.settings.value(key) = registry.GetSetting(app, ctx.RegSection, QLatin1String(key.name));
        applyDefault(ctx, key);
    }
}

bool SaveOptionSettingsToIni(ProgramContext& ctx)
{
    return saveKeys(ctx, kMain, {OPTION_KEYS});
}

bool SaveStyleSettingsToIni(ProgramContext& ctx)
{
    return saveKeys(ctx, kMain, {STYLE_KEYS});
}

bool SaveSettingsToIni(ProgramContext& ctx)
{
    return saveKeys(ctx, kMain, {OPTION_KEYS, LAYOUT_KEYS, STYLE_KEYS});
}

bool SaveChmSettingsToIni(ProgramContext& ctx)
{
    IniFile ini;
    if (!ini.load(ctx.IniFilePath))
        return false;
    for (const Settings::Key& key : Settings::keys()) {
        if (QLatin1String(key.section) == kChm)
            ini.setValue(kChm, QLatin1String(key.name), ctx.settings.value(key));
    }
    return ini.save(ctx.IniFilePath);
}

QString SetAsideDamagedIni(ProgramContext& ctx)
{
    const QString path = ctx.IniFilePath;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    const QString why = iniDamage(path);
    if (why.isEmpty())
        return QString();
    // Kept for the user under a name no start reads; an older one set aside is never overwritten.
    QString bad = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(bad) || QFileInfo(bad).isSymLink(); ++n)
        bad = path + QStringLiteral(".bad") + QString::number(n);
    if (!QFile::rename(path, bad) && !QDir().rename(path, bad))
        return QStringLiteral("设置文件已损坏（%1），且无法移开：\n%2\n程序以默认设置启动。")
            .arg(why, QDir::toNativeSeparators(path));
    return QStringLiteral("设置文件已损坏（%1），已另存为：\n%2\n程序以默认设置启动。")
        .arg(why, QDir::toNativeSeparators(bad));
}

QString rangeChangedText(const QStringList& changed)
{
    return QStringLiteral("设置文件 book.ini 中有超出允许范围的值，已改为：") + changed.join(QStringLiteral("；"));
}

bool LoadOrCreateSettings(ProgramContext& ctx, const Registry& registry)
{
    if (const QString setAside = SetAsideDamagedIni(ctx); !setAside.isEmpty())
        ctx.message(setAside, MessageIcon::Exclamation);
    if (QFileInfo(ctx.IniFilePath).isFile()) {
        // A value held to its range (an automatic update every 10 minutes becomes every 30) is said, not hidden.
        if (const QStringList changed = LoadSettingsFromIni(ctx); !changed.isEmpty())
            ctx.message(rangeChangedText(changed), MessageIcon::Information);
        return true;
    }
    LoadSettingsFromRegistry(ctx, registry);
    const bool main = SaveSettingsToIni(ctx);
    return SaveChmSettingsToIni(ctx) && main;
}

} // namespace core
