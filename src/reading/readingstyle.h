// The reading style: the twelve settings the reading-style dialog stores, the style sheet chm/style.css and the
// reading script chm/head.js built from them, and the named schemes kept in showtype.xml.
#pragma once

#include "core/data/showtyperecord.h"

#include <QString>
#include <QStringList>

class QUrl;

namespace core {
class ProgramContext;
}

namespace reading {

// The dialog's current values in their stored forms.
struct StyleValues
{
    QString BgColor = QStringLiteral("#E7F4FE"); // "#RRGGBB"
    QString BgImg;                               // picture file name in bgimage/, empty for none
    QString FontSize = QStringLiteral("12");
    QString FontColor = QStringLiteral("#000000");
    QString FontName = QStringLiteral("宋体");
    bool FontBold = false;
    bool FontItalic = false;
    QString TitleFontName = QStringLiteral("宋体");
    QString TitleFontSize = QStringLiteral("19");
    QString ScrollSpeed = QStringLiteral("5");
    QString LineHeight = QStringLiteral("160%");
    QString BossKey; // empty for none
};

// The look of a chapter page, told by its body's class: the sheet gives each its own background (the plain page's
// body, the simple page's body, the framed page's frame).
enum class PageLook { Plain, Simple, Framed };

class ReadingStyle
{
public:
    explicit ReadingStyle(core::ProgramContext& ctx);

    // The look of a page's text (Plain for a page of none of the three).
    static PageLook lookOfPage(const QString& html);
    // The look of what the pane shows: a page of the library read from its file; anything else (no page, a page
    // of the web or of the program's own) the look the active chapter template gives new chapters.
    PageLook lookOfPane(const QUrl& shown) const;

    // The values a page of that look shows now: the settings ("Bold"/"Italic" in any letter case count as on),
    // overridden by what chm/style.css says where it says it (the shipped sheet, or one the user edited, is what is
    // shown).
    StyleValues current(PageLook look = PageLook::Plain) const;
    // The values the sheet states for a page of that look, over `base`: its background, text colour and font, the
    // body text's size, weight, style and line height, and the title's font and size (px sizes as points).
    static StyleValues fromSheet(const QString& sheet, const StyleValues& base, PageLook look = PageLook::Plain);
    // OK: the twelve settings in memory and in book.ini, then style.css and head.js. The background goes to pages
    // of `look`; the other looks keep theirs. False when a file could not be written (the steps after it still
    // run).
    bool apply(const StyleValues& values, PageLook look = PageLook::Plain);

    // The sheet and the script from their templates (built-in ones when a template is missing); the settings'
    // background is the background of `look`, the other looks' come from the present sheet.
    QString styleSheet(PageLook look = PageLook::Plain) const;
    QString readingScript() const;
    // The CSS value that stands for the background: the picture when one is set, else the colour.
    static QString backgroundValue(const QString& bgColor, const QString& bgImg);
    // Where a size or height the lists lack ("13.5", "150%") goes in a list of numbers, so Up and Down step from it to
    // its neighbours: before the first larger number; the end when it is no number.
    static int placeAmongNumbers(const QStringList& list, const QString& value);

    // ---- Background pictures ----
    // The gif, jpg and bmp files of the bgimage folder, sorted by name.
    QStringList pictures() const;
    // Copies the picture into bgimage/ under its own name; the name, or empty when refused ("无此文件", a name
    // already listed) or when the copy failed.
    QString importPicture(const QString& path, const QStringList& listed);

    // ---- Schemes ----
    // Loads the schemes; an unreadable showtype.xml is put aside as showtype.xml.bad-<time>. The names in order.
    QStringList loadSchemes();
    // The scheme of that exact name, -1 when none.
    int findScheme(const QString& name) const;
    // The values with the scheme's nine applied (line height, speed and boss key stay).
    StyleValues withScheme(const StyleValues& values, int index) const;
    // Saves the values under the trimmed name (asks before overwriting). The scheme's index, -1 when nothing was
    // saved; *added tells whether it is a new one.
    int saveScheme(const QString& name, const StyleValues& values, bool* added = nullptr);
    // Deletes the scheme at the index after asking; false when nothing was deleted.
    bool deleteScheme(int index, const QString& chosenText);

private:
    StyleValues settingsValues() const;
    QString sheetPath() const;

    core::ProgramContext& ctx_;
};

} // namespace reading
