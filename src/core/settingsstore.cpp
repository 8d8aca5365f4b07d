/*
 * Moves the settings between ctx.settings, book.ini and the registry. At start
 * LoadOrCreateSettings reads book.ini when it exists; otherwise it takes the values from the
 * registry and writes them out as a new book.ini. Both loads put each raw text into its member and
 * at once run applyDefault on it. The saves go the other way, each loading the file, setting its
 * keys and saving it once.
 */
#include "core/settingsstore.h"

#include "core/inifile.h"
#include "core/platform/registry.h"
#include "core/programcontext.h"

#include <QFileInfo>

namespace core {

namespace {

const QString kMain = QStringLiteral("Main");
const QString kChm = QStringLiteral("Chm");

// A decimal number: optional sign, digits with at most one point, surrounding spaces allowed.
bool isNumber(const QString& value)
{
    // Only the check ignores the spaces: a value such as " 300 " passes and is kept with them.
    const QString v = value.trimmed();
    qsizetype i = 0;
    if (i < v.size() && (v[i] == QLatin1Char('+') || v[i] == QLatin1Char('-')))
        ++i;
    // Both flags are needed: "-.5" passes, "1.2.3" fails at its second point, and "", "+" and "."
    // fail because no digit was seen.
    bool digit = false, point = false;
    for (; i < v.size(); ++i) {
        // isDigit also accepts the digits of other scripts; the second test keeps only 0 to 9.
        if (v[i].isDigit() && v[i].unicode() < 0x80)
            digit = true;
        else if (v[i] == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// Works on the member in place, so it must run after the loaded text has been stored there.
void applyDefault(ProgramContext& ctx, const Settings::Key& key)
{
    QString& v = ctx.settings.value(key);
    const QString def = QString::fromUtf8(key.defaultValue);
    switch (key.rule) {
    case Settings::DefaultRule::None:
        break;
    case Settings::DefaultRule::WhenEmpty:
        // Only a truly empty text is replaced; one made of spaces stays.
        if (v.isEmpty())
            v = def;
        break;
    case Settings::DefaultRule::WhenNotNumber:
        if (!isNumber(v))
            v = def;
        break;
    case Settings::DefaultRule::OnlyOne:
        // The match is exact, so "", "true" and " 1" all turn into "0".
        if (v != QLatin1String("1"))
            v = QStringLiteral("0");
        break;
    case Settings::DefaultRule::ChmFolder:
        if (v.isEmpty())
            v = ctx.theDir + QStringLiteral("chm");
        break;
    }
}

// Writes the named keys of one section in the given order, in one file write.
bool saveKeys(ProgramContext& ctx, const QString& section, std::initializer_list<const char*> names)
{
    IniFile ini;
    // Giving up here means save is not reached, so a file that could not be loaded is not
    // overwritten.
    if (!ini.load(ctx.IniFilePath))
        return false;
    for (const char* name : names) {
        const Settings::Key* key = Settings::findKey(QLatin1String(name));
        // The names are fixed in the lists below, so a miss is a spelling mistake there. The
        // assert catches it in debug builds only, and the next line dereferences the pointer.
        Q_ASSERT(key);
        ini.setValue(section, QLatin1String(name), ctx.settings.value(*key));
    }
    return ini.save(ctx.IniFilePath);
}

// Macros rather than arrays, so that several lists can be joined inside one braced initialiser. A
// new Main key has to be added to one of them, or the saves below do not write it.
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

// Gives the text as the file has it: no default rule is applied and ctx.settings is not consulted.
QString GetIniString(const ProgramContext& ctx, const QString& section, const QString& key)
{
    IniFile ini;
    ini.load(ctx.IniFilePath);
    return ini.value(section, key);
}

// Changes the file only; the matching member of ctx.settings keeps its old value.
bool WriteIniString(const ProgramContext& ctx, const QString& section, const QString& key, const QString& value)
{
    IniFile ini;
    if (!ini.load(ctx.IniFilePath))
        return false;
    ini.setValue(section, key, value);
    return ini.save(ctx.IniFilePath);
}

void LoadSettingsFromIni(ProgramContext& ctx)
{
    IniFile ini;
    ini.load(ctx.IniFilePath);
    for (const Settings::Key& key : Settings::keys()) {
        // Overwrites the member's initial value too, which is why the default has to be applied
        // again afterwards.
        ctx.settings.value(key) = ini.value(QLatin1String(key.section), QLatin1String(key.name));
        applyDefault(ctx, key);
    }
}

void LoadSettingsFromRegistry(ProgramContext& ctx, const Registry& registry)
{
    const QString app = QStringLiteral("ombrelprg");
    for (const Settings::Key& key : Settings::keys()) {
        if (QLatin1String(key.section) != kMain)
            continue;
        ctx.settings.value(key) = registry.GetSetting(app, ctx.RegSection, QLatin1String(key.name));
        applyDefault(ctx, key);
        // Tested after the key has been loaded, so bIsAddMore itself is still read from the
        // registry.
        if (qstrcmp(key.name, "bIsAddMore") == 0)
            break;
    }
    // The keys after bIsAddMore are not in the registry: they stay empty until the next start reads book.ini.
    bool after = false;
    for (const Settings::Key& key : Settings::keys()) {
        if (after && QLatin1String(key.section) == kMain)
            ctx.settings.value(key).clear();
        // Set after the clearing test, so bIsAddMore keeps its value and clearing begins with the
        // next Main row.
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
        // This key is not asked of the registry; clearing it drops any value left from an earlier
        // load.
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
    // The Chm keys come straight from the table, so a new Chm row is saved without being listed
    // anywhere else.
    for (const Settings::Key& key : Settings::keys()) {
        if (QLatin1String(key.section) == kChm)
            ini.setValue(kChm, QLatin1String(key.name), ctx.settings.value(key));
    }
    return ini.save(ctx.IniFilePath);
}

bool LoadOrCreateSettings(ProgramContext& ctx, const Registry& registry)
{
    if (QFileInfo::exists(ctx.IniFilePath)) {
        LoadSettingsFromIni(ctx);
        return true;
    }
    LoadSettingsFromRegistry(ctx, registry);
    // Kept in a variable so that the Chm keys are still written when this save fails; the result
    // is true only if both succeed.
    const bool main = SaveSettingsToIni(ctx);
    return SaveChmSettingsToIni(ctx) && main;
}

} // namespace core
