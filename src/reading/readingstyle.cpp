/*
 * Turns the reading options into the style sheet and head script that the stored pages use, and
 * reads them back out of a sheet. Values travel as StyleValues: current() starts from the settings
 * and lays over them what style.css says, while apply() stores the chosen values in the settings,
 * saves them and then writes both files from those settings. A page's look, found from its body
 * classes, decides whose background is read or replaced. Named schemes live in the context's
 * ShowTypes list, where a scheme is addressed by its index, so loadSchemes() has to fill the list
 * before the other scheme methods can find anything.
 */
#include "reading/readingstyle.h"

#include "core/data/datafiles.h"
#include "core/html/markuptext.h"
#include "core/data/datatablexml.h"
#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "core/library/settingsstore.h"
#include "download/pagetemplates.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace reading {

using namespace Qt::StringLiterals;

namespace {
// Used when the vbcss.htm template comes back empty. Its three selectors are the ones fromSheet()
// looks up, and the chosen font stands first in each family list, so values written through this
// sheet can be read back.
const char kBuiltInSheet[] =
    "body.pv-page { background: [[BgColor]]; color: [[FontColor]]; }\n"
    ".pv-text { font-family: \"[[FontName]]\", \"WenQuanYi Zen Hei\", sans-serif; font-size: [[FontSize]]pt; "
    "font-weight: [[FontBold]]; font-style: [[FontItalic]]; line-height: [[LineHeight]]; }\n"
    ".pv-title { font-family: \"[[TitleFontName]]\", \"WenQuanYi Zen Hei\", sans-serif; "
    "font-size: [[TitleFontSize]]pt; }\n";
// Used when the vbhead.htm template comes back empty. A double click starts or stops a timer that
// scrolls one pixel per tick. readingScript() puts in ten times the setting, so a setting of 3
// gives 1000 / 30, about 33 ms per pixel; from 20 upwards the 5 ms floor applies.
const char kBuiltInScript[] = "var pvScrollTimer = null;\n"
                              "function pvToggleScroll() {\n"
                              "    if (pvScrollTimer) { clearInterval(pvScrollTimer); pvScrollTimer = null; }\n"
                              "    else pvScrollTimer = setInterval(function () { window.scrollBy(0, 1); }, "
                              "Math.max(5, 1000 / [[ScrollSpeed]]));\n"
                              "}\n"
                              "document.ondblclick = pvToggleScroll;\n";
const QString kSchemeFile = QStringLiteral("showtype.xml");

// Where the sheet gives each look its background, and the template's placeholder for it.
struct LookRule
{
    PageLook look;
    QString selector;
    QString placeholder;
};
// ruleFor() falls back to the first entry, so Plain has to stay at the top. The selectors must be
// spelled as in the sheet with single spaces, because ruleOf() compares them exactly, case
// included.
const LookRule kLookRules[] = {
    {PageLook::Plain, QStringLiteral("body.pv-page"), QStringLiteral("[[BgColor]]")},
    {PageLook::Simple, QStringLiteral("body.pv-simple"), QStringLiteral("[[SimpleBgColor]]")},
    {PageLook::Framed, QStringLiteral(".pv-frame"), QStringLiteral("[[FrameBgColor]]")},
};

// A look without an entry gets the Plain rule, so callers always have a selector to work with.
const LookRule& ruleFor(PageLook look)
{
    for (const LookRule& r : kLookRules) {
        if (r.look == look)
            return r;
    }
    return kLookRules[0];
}

// Ignores case, so "bold" in the settings counts as "Bold"; any other word, "None" or an empty
// value included, means off.
bool on(const QString& value, const char* word)
{
    return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The declarations of the first rule naming `selector`, property names in lower case.
QHash<QString, QString> ruleOf(const QString& sheet, const QString& selector)
{
    // Comments have to go first, or a brace, selector or @ statement inside one would be taken for
    // live CSS.
    static const QRegularExpression comment(QStringLiteral("/\\*[\\s\\S]*?\\*/"));
    // Statements such as `@charset "UTF-8";` open no rule: they are no part of the first selector.
    static const QRegularExpression atStatement(QStringLiteral("@[A-Za-z-]+[^{};]*;"));
    // Neither part may contain a brace, so the outer block of an @media section cannot match and
    // the rules inside it are found as if they stood at the top level.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    QString text = sheet;
    text.remove(comment);
    text.remove(atStatement);
    for (auto it = rule.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool named = false;
        // Each selector of a comma list is compared whole: ".pv-text, .pv-title" names both, but
        // ".pv-text p" does not name ".pv-text".
        for (const QString& s : m.captured(1).split(QLatin1Char(',')))
            named = named || s.simplified() == selector;
        if (!named)
            continue;
        QHash<QString, QString> out;
        for (const QString& d : m.captured(2).split(QLatin1Char(';'))) {
            // Splitting at the first colon keeps later colons in the value. Pieces without a
            // colon, such as the blank after the last semicolon, are dropped, and a property given
            // twice keeps its last value.
            const qsizetype colon = d.indexOf(QLatin1Char(':'));
            if (colon > 0)
                out.insert(d.left(colon).trimmed().toLower(), d.mid(colon + 1).trimmed());
        }
        // Later rules for the same selector are not merged in, so a declaration that stands only
        // in a second block goes unnoticed.
        return out;
    }
    return {};
}

// The shorthand wins over background-color whichever comes later in the rule; the result is empty
// when the rule has neither.
QString backgroundOf(const QHash<QString, QString>& rule)
{
    return rule.value(QStringLiteral("background"), rule.value(QStringLiteral("background-color")));
}

// The families of a CSS font-family list, without their quotes.
QStringList familiesOf(const QString& families)
{
    QStringList out;
    for (QString family : families.split(QLatin1Char(','))) {
        family = family.trimmed();
        // The size check keeps a lone quote character from being cut as if it were a pair.
        if (family.size() >= 2 && (family.front() == QLatin1Char('"') || family.front() == QLatin1Char('\'')))
            family = family.mid(1, family.size() - 2);
        if (!family.isEmpty())
            out << family;
    }
    return out;
}

QString firstFamily(const QString& families)
{
    // value(0) gives an empty string for an empty list, which take() then treats as "not stated".
    return familiesOf(families).value(0);
}

// A CSS font size as the dialog's points ("18px" is "13.5"); empty when it is neither.
QString points(const QString& size)
{
    // The unit is required: a bare "18", "1.2em" or "large" does not match and gives an empty
    // result.
    static const QRegularExpression form(QStringLiteral("^([0-9]*\\.?[0-9]+)\\s*(pt|px)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(size.trimmed());
    if (!m.hasMatch())
        return QString();
    // At 96 pixels and 72 points to the inch, a pixel is 0.75 points.
    const double n = m.captured(1).toDouble();
    return QString::number(m.captured(2).compare(QLatin1String("px"), Qt::CaseInsensitive) == 0 ? n * 0.75 : n);
}

// A CSS line height as the dialog's percentage ("1.9" is "190%").
QString percent(const QString& height)
{
    const QString h = height.trimmed();
    if (h.endsWith(QLatin1Char('%')))
        return h;
    bool ok = false;
    const double factor = h.toDouble(&ok);
    return ok ? QString::number(qRound(factor * 100)) + QLatin1Char('%') : QString();
}

// A CSS colour in "#RGB" or "#RRGGBB" form as "#RRGGBB"; empty for any other form.
QString hexColour(const QString& value)
{
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-f]{3}|[0-9a-f]{6})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = hex.match(value.trimmed());
    if (!m.hasMatch())
        return QString();
    // Short form doubles each digit: "#fa0" becomes "#FFAA00".
    QString digits = m.captured(1).toUpper();
    if (digits.size() == 3)
        digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);
    return QLatin1Char('#') + digits;
}

// Lets a sheet override a value only where it states one that could be read; an empty result from
// points(), percent(), hexColour() or firstFamily() leaves the base value standing.
void take(QString& into, const QString& value)
{
    if (!value.isEmpty())
        into = value;
}

} // namespace

ReadingStyle::ReadingStyle(core::ProgramContext& ctx) : ctx_(ctx) {}

PageLook ReadingStyle::lookOfPage(const QString& html)
{
    // The classes of the body tag the parser reads: not one in a comment, a script or a title, nor words in a value.
    QStringList names;
    for (const core::MarkupTag& tag : core::StartTags(html, {"body"_L1}, {"class"_L1}))
        if (tag.name == QLatin1String("body")) {
            for (const core::MarkupAttribute& a : tag.attributes)
                names = a.decoded.simplified().split(u' ', Qt::SkipEmptyParts);
            // The first body tag decides; later ones in the markup are not looked at.
            break;
        }
    // Simple is tested first, so a page carrying both classes counts as Simple.
    if (names.contains(QStringLiteral("pv-simple"), Qt::CaseInsensitive))
        return PageLook::Simple;
    if (names.contains(QStringLiteral("pv-framed"), Qt::CaseInsensitive))
        return PageLook::Framed;
    return PageLook::Plain;
}

// A local file under the program's chm folder is judged by its own markup. Anything else, such as
// a web address or a file elsewhere, gets the look of the current chapter template.
PageLook ReadingStyle::lookOfPane(const QUrl& shown) const
{
    if (shown.isLocalFile()) {
        // Canonical paths resolve links and ".." on both sides so that the prefix test compares
        // real locations. They are empty for something that does not exist, and an empty folder
        // path would otherwise let every absolute path pass.
        const QString chm = QFileInfo(ctx_.ProgramFolder + QStringLiteral("/chm")).canonicalFilePath();
        const QString file = QFileInfo(shown.toLocalFile()).canonicalFilePath();
        // The added slash keeps a sibling such as "chm2" from matching the prefix "chm".
        if (!chm.isEmpty() && file.startsWith(chm + QLatin1Char('/')))
            return lookOfPage(core::ReadPageFile(file));
    }
    return lookOfPage(download::PageTemplates::chapterTemplate(ctx_));
}

// Works on a copy of base and replaces only what the sheet states in a readable form, so an empty
// sheet returns base unchanged. ScrollSpeed and BossKey have no place in a sheet and always come
// from base.
StyleValues ReadingStyle::fromSheet(const QString& sheet, const StyleValues& base, PageLook look)
{
    StyleValues v = base;
    const QHash<QString, QString> body = ruleOf(sheet, QStringLiteral("body.pv-page"));
    const QHash<QString, QString> text = ruleOf(sheet, QStringLiteral(".pv-text"));
    const QHash<QString, QString> title = ruleOf(sheet, QStringLiteral(".pv-title"));
    // A look of its own background shows that one over the page's.
    QString background = backgroundOf(body);
    if (look != PageLook::Plain) {
        if (const QString own = backgroundOf(ruleOf(sheet, ruleFor(look).selector)); !own.isEmpty())
            background = own;
    }
    // Accepts the quoted and the unquoted form that backgroundValue() writes:
    // url(../bgimage/sky.jpg) yields "sky.jpg". Pictures from any other folder do not match.
    static const QRegularExpression picture(QStringLiteral("url\\(\\s*[\"']?\\.\\./bgimage/([^\"')]+)"));
    // A picture is looked for before a colour, and BgColor then keeps its base value. A background
    // that is neither, such as a colour name, leaves both fields as they were.
    if (const QRegularExpressionMatch m = picture.match(background); m.hasMatch()) {
        v.BgImg = m.captured(1);
    } else if (const QString colour = hexColour(background.section(QLatin1Char(' '), 0, 0)); !colour.isEmpty()) {
        // Only the first word of the shorthand is read as the colour. BgImg has to be emptied with
        // it, because backgroundValue() prefers a picture and a leftover name would hide the
        // colour.
        v.BgColor = colour;
        v.BgImg.clear();
    }
    take(v.FontColor, hexColour(body.value(QStringLiteral("color"))));
    const QString bodyFamily = firstFamily(body.value(QStringLiteral("font-family")));
    // A .pv-text rule without a font-family takes the one from the body rule; if both lack it, the
    // base font stays.
    take(v.FontName, firstFamily(text.value(QStringLiteral("font-family"), body.value(QStringLiteral("font-family")))));
    take(v.FontSize, points(text.value(QStringLiteral("font-size"))));
    // Presence is tested rather than the value, so a stated "normal" switches bold off while a
    // missing declaration keeps the base.
    if (text.contains(QStringLiteral("font-weight"))) {
        const QString w = text.value(QStringLiteral("font-weight")).toLower();
        // Numeric weights count as bold from 600 up; words such as "normal" convert to 0 and so
        // mean not bold.
        v.FontBold = w == QLatin1String("bold") || w == QLatin1String("bolder") || w.toInt() >= 600;
    }
    if (text.contains(QStringLiteral("font-style"))) {
        const QString s = text.value(QStringLiteral("font-style")).toLower();
        v.FontItalic = s == QLatin1String("italic") || s == QLatin1String("oblique");
    }
    take(v.LineHeight, percent(text.value(QStringLiteral("line-height"))));
    // A title without a font of its own shows the page's.
    take(v.TitleFontName, firstFamily(title.value(QStringLiteral("font-family"))));
    // The fallback is the body's family, not the one of .pv-text; without a body family the title
    // font stays as base had it.
    if (!title.contains(QStringLiteral("font-family")))
        take(v.TitleFontName, bodyFamily);
    take(v.TitleFontSize, points(title.value(QStringLiteral("font-size"))));
    return v;
}

QString ReadingStyle::sheetPath() const
{
    return ctx_.ProgramFolder + QStringLiteral("/chm/style.css");
}

// The sheet on disk takes precedence over the settings, which fill in only what the sheet does not
// say.
StyleValues ReadingStyle::current(PageLook look) const
{
    // UTF-8 under its @charset as written now, GBK as older versions wrote it: told apart as pages are.
    return fromSheet(core::ReadPageFile(sheetPath()), settingsValues(), look);
}

StyleValues ReadingStyle::settingsValues() const
{
    const core::Settings& s = ctx_.settings;
    StyleValues v;
    v.BgColor = s.BgColor;
    v.BgImg = s.BgImg;
    v.FontSize = s.FontSize;
    v.FontColor = s.FontColor;
    v.FontName = s.FontName;
    v.FontBold = on(s.FontBold, "Bold");
    v.FontItalic = on(s.FontItalic, "Italic");
    v.TitleFontName = s.TitleFontName;
    v.TitleFontSize = s.TitleFontSize;
    v.ScrollSpeed = s.ScrollSpeed;
    v.LineHeight = s.LineHeight;
    v.BossKey = s.BossKey;
    return v;
}

// Gives the index at which value keeps an ascending list in order: "13.5" among "12", "14", "18"
// goes to 1. An equal entry is passed, so the value lands after it. A value that is no number goes
// to the end.
int ReadingStyle::placeAmongNumbers(const QStringList& list, const QString& value)
{
    // A trailing percent sign is ignored, so "150%" compares as 150.
    const auto number = [](QString text, bool* ok) {
        text = text.trimmed();
        if (text.endsWith(QLatin1Char('%')))
            text.chop(1);
        return text.toDouble(ok);
    };
    bool ok = false;
    const double v = number(value, &ok);
    if (!ok)
        return int(list.size());
    for (int i = 0; i < list.size(); ++i) {
        bool listed = false;
        // The call has to stand left of "&& listed", as it is what sets the flag. Entries that are
        // no numbers read as 0 and would wrongly exceed a negative value without that check.
        if (number(list.at(i), &listed) > v && listed)
            return i;
    }
    return int(list.size());
}

// A picture, when set, takes the place of the colour altogether. The path is relative to the sheet
// in the chm folder, so "../bgimage/" leads to the bgimage folder beside it.
QString ReadingStyle::backgroundValue(const QString& bgColor, const QString& bgImg)
{
    if (bgImg.isEmpty())
        return bgColor;
    // A file name that CSS would read otherwise goes in quotes, its quotes and backslashes escaped.
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"'()\\\\;{}<>]+$"));
    if (plain.match(bgImg).hasMatch())
        return QStringLiteral("url(../bgimage/") + bgImg + QLatin1Char(')');
    QString escaped;
    // Control characters become CSS hex escapes, a tab for example "\9 ". The blank after the
    // digits ends the escape, so a following hex digit is not drawn into it.
    for (QChar c : bgImg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20)
            escaped += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            escaped += c;
    }
    return QStringLiteral("url(\"../bgimage/") + escaped + QStringLiteral("\")");
}

// Builds the whole sheet from the settings, not from values passed in, so apply() has to store its
// values there first.
QString ReadingStyle::styleSheet(PageLook look) const
{
    const core::Settings& s = ctx_.settings;
    QString sheet = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbcss.htm"));
    if (sheet.isEmpty())
        sheet = QString::fromUtf8(kBuiltInSheet);
    // The chosen background is the background of the look the dialog showed; the other looks keep what the sheet
    // gives them now (the shipped sheet's where it says nothing), so an unchanged OK leaves every page as it was.
    const QString chosen = backgroundValue(s.BgColor, s.BgImg);
    // This has to be read before apply() overwrites the file, since the backgrounds of the looks
    // not being edited survive only there.
    const QString present = core::ReadPageFile(sheetPath());
    QString shipped;
    for (const LookRule& r : kLookRules) {
        // With Simple as the edited look, [[SimpleBgColor]] gets the chosen background while
        // [[BgColor]] and [[FrameBgColor]] get back what the present sheet holds.
        QString value = r.look == look ? chosen : backgroundOf(ruleOf(present, r.selector));
        if (value.isEmpty()) {
            // The shipped sheet is read only once a look turns out to have no background.
            if (shipped.isEmpty())
                shipped = core::ReadPageFile(core::paths::modelFolder() + QStringLiteral("/chm/style.css"));
            value = backgroundOf(ruleOf(shipped, r.selector));
        }
        // The chosen background is the last resort when neither sheet names one, so the
        // placeholder is not left empty as long as a colour or picture is set. The double brackets
        // are part of the search text, so "[[BgColor]]" does not match inside "[[SimpleBgColor]]".
        sheet.replace(r.placeholder, value.isEmpty() ? chosen : value);
    }
    sheet.replace(QStringLiteral("[[FontColor]]"), s.FontColor);
    sheet.replace(QStringLiteral("[[FontSize]]"), s.FontSize);
    sheet.replace(QStringLiteral("[[FontName]]"), s.FontName);
    // The settings keep "Bold"/"None"; the sheet gets what CSS knows (every font draws it bold: app/boldfaces.h).
    sheet.replace(QStringLiteral("[[FontBold]]"), on(s.FontBold, "Bold") ? QStringLiteral("bold") : QStringLiteral("normal"));
    sheet.replace(QStringLiteral("[[FontItalic]]"),
                  on(s.FontItalic, "Italic") ? QStringLiteral("italic") : QStringLiteral("normal"));
    sheet.replace(QStringLiteral("[[TitleFontSize]]"), s.TitleFontSize);
    sheet.replace(QStringLiteral("[[TitleFontName]]"), s.TitleFontName);
    sheet.replace(QStringLiteral("[[LineHeight]]"), s.LineHeight);
    return sheet;
}

QString ReadingStyle::readingScript() const
{
    QString script = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbhead.htm"));
    if (script.isEmpty())
        script = QString::fromUtf8(kBuiltInScript);
    bool ok = false;
    // Blanks around the number are tolerated. The factor of ten turns the setting into the figure
    // the script divides by.
    const int speed = ctx_.settings.ScrollSpeed.trimmed().toInt(&ok);
    if (ok)
        script.replace(QStringLiteral("[[ScrollSpeed]]"), QString::number(speed * 10));
    return script;
}

// Puts the values into the settings, saves them and writes style.css and head.js. Returns true
// only if all three succeed.
bool ReadingStyle::apply(const StyleValues& v, PageLook look)
{
    core::Settings& s = ctx_.settings;
    // The settings are changed before anything is saved and are not put back on failure, so the
    // running program uses the new values even when this returns false.
    s.BgColor = v.BgColor;
    s.BgImg = v.BgImg;
    s.FontSize = v.FontSize;
    s.FontColor = v.FontColor;
    s.FontName = v.FontName;
    s.FontBold = v.FontBold ? QStringLiteral("Bold") : QStringLiteral("None");
    s.FontItalic = v.FontItalic ? QStringLiteral("Italic") : QStringLiteral("None");
    s.TitleFontName = v.TitleFontName;
    s.TitleFontSize = v.TitleFontSize;
    s.ScrollSpeed = v.ScrollSpeed;
    s.LineHeight = v.LineHeight;
    s.BossKey = v.BossKey;
    // A failure only clears ok and the remaining steps still run, so false can mean that some of
    // the results were written.
    bool ok = core::SaveStyleSettingsToIni(ctx_);
    const QString chm = ctx_.ProgramFolder + QStringLiteral("/chm");
    // The folder has to exist before the two files below are written into it.
    core::EnsureFolder(chm);
    QString error;
    // Both declare how they read (the sheet by @charset, the script by being plain ASCII): pages of every encoding
    // refer to them.
    if (!core::WriteStyleSheet(styleSheet(look), sheetPath(), &error))
        ok = false;
    if (!core::WriteAsciiScript(readingScript(), chm + QStringLiteral("/head.js"), &error))
        ok = false;
    if (!ok)
        ctx_.message(QStringLiteral("阅读设置保存失败：") + error, core::MessageIcon::Exclamation);
    return ok;
}

QStringList ReadingStyle::pictures() const
{
    QStringList names;
    core::ListFiles(ctx_.ProgramFolder + QStringLiteral("/bgimage"), QStringLiteral("gif,jpg,bmp"), names);
    // Sorted by character code, so capital letters come before small ones.
    names.sort();
    return names;
}

// Copies a picture into the bgimage folder and returns its bare file name, the form BgImg holds;
// an empty string means nothing was imported. The listed names are compared with case.
QString ReadingStyle::importPicture(const QString& path, const QStringList& listed)
{
    if (!core::FileExists(path)) {
        ctx_.message(QStringLiteral("无此文件"), core::MessageIcon::Exclamation);
        return QString();
    }
    const QString name = QFileInfo(path).fileName();
    if (listed.contains(name)) {
        ctx_.message(QStringLiteral("在可选择的背景图片中已有同名的图片，请改名或者另选"),
                     core::MessageIcon::Exclamation);
        return QString();
    }
    const QString folder = ctx_.ProgramFolder + QStringLiteral("/bgimage");
    // QFile::copy does not overwrite, so a file of that name already in the folder stays untouched
    // and the result is empty.
    if (!core::EnsureFolder(folder) || !QFile::copy(path, folder + QLatin1Char('/') + name))
        return QString();
    return name;
}

// Returns the names in record order, so a position in the result is also the index that
// withScheme() and deleteScheme() expect.
QStringList ReadingStyle::loadSchemes()
{
    core::RecordArrays& a = ctx_.arrays;
    if (!core::LoadShowTypes(a, ctx_.ProgramFolder)) {
        // Reached only when loading failed. A file with content is renamed, and the time in its
        // new name keeps it apart from earlier ones, since QFile::rename refuses an existing
        // target; an empty file holds nothing to keep.
        const QString path = core::datafiles::findFile(ctx_.ProgramFolder, kSchemeFile);
        // An unreadable file is kept aside for the user, never simply deleted.
        if (core::FileLength(path) > 0)
            QFile::rename(path, path + QStringLiteral(".bad-") +
                                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        else
            core::DeleteFileIfExists(path);
        // List and flag are reset together so that no records of a failed load stay usable.
        a.ShowTypes.clear();
        a.ShowTypesEmpty = true;
    }
    QStringList names;
    if (!a.ShowTypesEmpty) {
        for (const core::ShowTypeRecord& r : a.ShowTypes)
            names << r.Name;
    }
    return names;
}

// Matches the name exactly, case included, and returns the first hit or -1. The flag is checked
// first because records left in the list while it is set do not count.
int ReadingStyle::findScheme(const QString& name) const
{
    const core::RecordArrays& a = ctx_.arrays;
    if (a.ShowTypesEmpty)
        return -1;
    for (qsizetype i = 0; i < a.ShowTypes.size(); ++i) {
        if (a.ShowTypes[i].Name == name)
            return int(i);
    }
    return -1;
}

// An index out of range, such as the -1 of findScheme(), returns the values unchanged. A scheme
// carries no line height, scroll speed or boss key, so those three stay as passed in.
StyleValues ReadingStyle::withScheme(const StyleValues& values, int index) const
{
    StyleValues v = values;
    if (index < 0 || index >= ctx_.arrays.ShowTypes.size())
        return v;
    const core::ShowTypeRecord& r = ctx_.arrays.ShowTypes[index];
    v.BgColor = r.BgColor;
    v.BgImg = r.BgImg;
    v.FontSize = r.FontSize;
    v.FontColor = r.FontColor;
    v.FontName = r.FontName;
    // Compared with case, unlike the settings; saveScheme() writes exactly these words.
    v.FontBold = r.FontBold == QLatin1String("Bold");
    v.FontItalic = r.FontItalic == QLatin1String("Italic");
    v.TitleFontName = r.TitleFontName;
    v.TitleFontSize = r.TitleFontSize;
    return v;
}

// Stores the values under the trimmed name, replacing a scheme of that name after a confirmation
// or appending a new one, and writes the list to disk. Returns the scheme's index, or -1 when
// nothing was typed, the user declined or writing failed.
int ReadingStyle::saveScheme(const QString& typed, const StyleValues& v, bool* added)
{
    // Set before the first return, so a caller that passes a pointer gets a defined value on every
    // path.
    if (added)
        *added = false;
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        ctx_.message(QStringLiteral("请输入方案名称"), core::MessageIcon::Exclamation);
        return -1;
    }
    core::RecordArrays& a = ctx_.arrays;
    int index = -1;
    // While the flag is set there is nothing to search: the list is emptied, index stays -1 and
    // the scheme is appended as the first record.
    if (a.ShowTypesEmpty) {
        a.ShowTypesEmpty = false;
        a.ShowTypes.clear();
    } else {
        index = findScheme(name);
        // Without a message sink there is nobody to ask, which counts as "no" and leaves the
        // existing scheme alone.
        if (index >= 0 && !(ctx_.messageSink && ctx_.messageSink->ask(QStringLiteral("该方案名称已存在，是否覆盖?"))))
            return -1;
    }
    if (index < 0) {
        a.ShowTypes.append(core::ShowTypeRecord());
        // With two schemes present the new one gets index 2.
        index = int(a.ShowTypes.size() - 1);
        if (added)
            *added = true;
    }
    // The reference is taken only after the append, which may move the records in memory.
    core::ShowTypeRecord& r = a.ShowTypes[index];
    r.Name = name;
    r.BgColor = v.BgColor;
    r.BgImg = v.BgImg;
    r.FontSize = v.FontSize;
    r.FontColor = v.FontColor;
    r.FontName = v.FontName;
    r.FontBold = v.FontBold ? QStringLiteral("Bold") : QStringLiteral("None");
    r.FontItalic = v.FontItalic ? QStringLiteral("Italic") : QStringLiteral("None");
    r.TitleFontName = v.TitleFontName;
    r.TitleFontSize = v.TitleFontSize;
    if (!core::SaveShowTypes(a, ctx_.ProgramFolder)) {
        ctx_.message(QStringLiteral("方案文件写入失败，请检查数据文件夹是否可写。"), core::MessageIcon::Exclamation);
        return -1;
    }
    ctx_.message(QLatin1Char('"') + name + QStringLiteral("\"方案保存成功"), core::MessageIcon::Information);
    return index;
}

// Needs a chosen text as well as a valid index, and a confirmation; without a message sink nothing
// is deleted.
bool ReadingStyle::deleteScheme(int index, const QString& chosenText)
{
    core::RecordArrays& a = ctx_.arrays;
    if (chosenText.isEmpty() || index < 0 || a.ShowTypesEmpty || index >= a.ShowTypes.size()) {
        ctx_.message(QStringLiteral("请选择具体的方案"), core::MessageIcon::Exclamation);
        return false;
    }
    if (!(ctx_.messageSink && ctx_.messageSink->ask(QStringLiteral("确定删除该方案?"))))
        return false;
    // Later records move down by one: after removing index 1 of three, the former index 2 is found
    // at 1, so indexes held elsewhere have to be adjusted.
    a.ShowTypes.removeAt(index);
    // Removing the last scheme has to set the flag again, because the other scheme methods go by
    // it.
    a.ShowTypesEmpty = a.ShowTypes.isEmpty();
    if (!core::SaveShowTypes(a, ctx_.ProgramFolder)) {
        ctx_.message(QStringLiteral("方案文件写入失败，请检查数据文件夹是否可写。"), core::MessageIcon::Exclamation);
        return false;
    }
    ctx_.message(QStringLiteral("方案删除成功"), core::MessageIcon::Information);
    return true;
}

} // namespace reading
