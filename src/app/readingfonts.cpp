#include "app/readingfonts.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fontconfig/fontconfig.h>

namespace app {

QString ReadingFonts::chineseFamily(const char* generic)
{
    const auto* kLanguage = reinterpret_cast<const FcChar8*>("zh-cn");
    QString family;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    if (!pattern)
        return family;
    FcPatternAddString(pattern, FC_LANG, kLanguage);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcLangSet* languages = nullptr;
        // The best match may still be a font without Chinese, where none with it is installed.
        if (FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
            FcLangSetHasLang(languages, kLanguage) == FcLangEqual) {
            // The family's English name where it has one: the first name follows the locale ("文泉驿正黑" under
            // zh_CN.UTF-8), and the name is the same under every locale.
            FcChar8* name = nullptr;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
                FcChar8* language = nullptr;
                if (i == 0 || (FcPatternGetString(match, FC_FAMILYLANG, i, &language) == FcResultMatch &&
                               QByteArray(reinterpret_cast<const char*>(language)) == "en"))
                    family = QString::fromUtf8(reinterpret_cast<const char*>(name));
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

void ReadingFonts::applyTo(QWebEngineSettings* settings)
{
    const std::pair<QWebEngineSettings::FontFamily, const char*> families[] = {
        {QWebEngineSettings::StandardFont, "serif"},    {QWebEngineSettings::SerifFont, "serif"},
        {QWebEngineSettings::SansSerifFont, "sans-serif"}, {QWebEngineSettings::FixedFont, "monospace"},
        {QWebEngineSettings::CursiveFont, "cursive"},   {QWebEngineSettings::FantasyFont, "fantasy"},
    };
    for (const auto& [which, generic] : families)
        if (const QString family = chineseFamily(generic); !family.isEmpty())
            settings->setFontFamily(which, family);
}

void ReadingFonts::chooseForEngine()
{
    applyTo(QWebEngineProfile::defaultProfile()->settings());
}

} // namespace app
