// The web engine's default fonts, chosen for Chinese text. Left to itself the engine asks the desktop for its serif,
// sans-serif and monospace fonts in the language of the locale it was started under: under C.UTF-8 a page that names
// no font (a user's template, a help page) came out in a Latin serif font with the Chinese borrowed from another,
// under zh_CN.UTF-8 in a Chinese font. The program reads Chinese under every locale, so each of the engine's font
// families is the font the desktop (fontconfig) gives that family for Simplified Chinese.
#pragma once

#include <QString>

class QWebEngineSettings;

namespace app {

class ReadingFonts
{
public:
    // The installed font fontconfig chooses for `generic` ("serif", "sans-serif", "monospace", "cursive",
    // "fantasy") in Simplified Chinese; "" when none that covers the language is installed.
    static QString chineseFamily(const char* generic);
    // The standard, serif, sans-serif, fixed, cursive and fantasy families of `settings` set to those fonts (a
    // family left as it is where no Chinese font is installed).
    static void applyTo(QWebEngineSettings* settings);
    // applyTo() on the default profile's settings, which every page of the program inherits.
    static void chooseForEngine();
};

} // namespace app
