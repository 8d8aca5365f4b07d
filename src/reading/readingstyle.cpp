#include "reading/readingstyle.h"

#include "core/datafiles.h"
#include "core/datatablexml.h"
#include "core/fileroutines.h"
#include "core/programcontext.h"
#include "core/readingdata.h"
#include "core/settingsstore.h"
#include "download/pagetemplates.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace reading {

namespace {
const char kBuiltInSheet[] =
    "body.pv-page { background: [[BgColor]]; color: [[FontColor]]; }\n"
    ".pv-text { font-family: \"[[FontName]]\", \"WenQuanYi Zen Hei\", sans-serif; font-size: [[FontSize]]pt; "
    "font-weight: [[FontBold]]; font-style: [[FontItalic]]; line-height: [[LineHeight]]; }\n"
    ".pv-title { font-family: \"[[TitleFontName]]\", \"WenQuanYi Zen Hei\", sans-serif; "
    "font-size: [[TitleFontSize]]pt; }\n";
const char kBuiltInScript[] = "var pvScrollTimer = null;\n"
                              "function pvToggleScroll() {\n"
                              "    if (pvScrollTimer) { clearInterval(pvScrollTimer); pvScrollTimer = null; }\n"
                              "    else pvScrollTimer = setInterval(function () { window.scrollBy(0, 1); }, "
                              "Math.max(5, 1000 / [[ScrollSpeed]]));\n"
                              "}\n"
                              "document.ondblclick = pvToggleScroll;\n";
const QString kSchemeFile = QStringLiteral("showtype.xml");

bool on(const QString& value, const char* word)
{
    return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
} // namespace

ReadingStyle::ReadingStyle(core::ProgramContext& ctx) : ctx_(ctx) {}

StyleValues ReadingStyle::current() const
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

QString ReadingStyle::backgroundValue(const QString& bgColor, const QString& bgImg)
{
    if (bgImg.isEmpty())
        return bgColor;
    // A file name that CSS would read otherwise goes in quotes, its quotes and backslashes escaped.
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"'()\\\\;{}<>]+$"));
    if (plain.match(bgImg).hasMatch())
        return QStringLiteral("url(../bgimage/") + bgImg + QLatin1Char(')');
    QString escaped;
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

QString ReadingStyle::styleSheet() const
{
    const core::Settings& s = ctx_.settings;
    QString sheet = download::PageTemplates::ReadModelTemplate(QStringLiteral("vbcss.htm"));
    if (sheet.isEmpty())
        sheet = QString::fromUtf8(kBuiltInSheet);
    sheet.replace(QStringLiteral("[[BgColor]]"), backgroundValue(s.BgColor, s.BgImg));
    sheet.replace(QStringLiteral("[[FontColor]]"), s.FontColor);
    sheet.replace(QStringLiteral("[[FontSize]]"), s.FontSize);
    sheet.replace(QStringLiteral("[[FontName]]"), s.FontName);
    sheet.replace(QStringLiteral("[[FontBold]]"), s.FontBold);
    sheet.replace(QStringLiteral("[[FontItalic]]"), s.FontItalic);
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
    const int speed = ctx_.settings.ScrollSpeed.trimmed().toInt(&ok);
    if (ok)
        script.replace(QStringLiteral("[[ScrollSpeed]]"), QString::number(speed * 10));
    return script;
}

bool ReadingStyle::apply(const StyleValues& v)
{
    core::Settings& s = ctx_.settings;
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
    bool ok = core::SaveStyleSettingsToIni(ctx_);
    const QString chm = ctx_.ProgramFolder + QStringLiteral("/chm");
    core::EnsureFolder(chm);
    QString error;
    // Both declare how they read (the sheet by @charset, the script by being plain ASCII): pages of every encoding
    // refer to them.
    if (!core::WriteStyleSheet(styleSheet(), chm + QStringLiteral("/style.css"), &error))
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
    names.sort();
    return names;
}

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
    if (!core::EnsureFolder(folder) || !QFile::copy(path, folder + QLatin1Char('/') + name))
        return QString();
    return name;
}

QStringList ReadingStyle::loadSchemes()
{
    core::RecordArrays& a = ctx_.arrays;
    if (!core::LoadShowTypes(a, ctx_.ProgramFolder)) {
        const QString path = core::datafiles::findFile(ctx_.ProgramFolder, kSchemeFile);
        // An unreadable file is kept aside for the user, never simply deleted.
        if (core::FileLength(path) > 0)
            QFile::rename(path, path + QStringLiteral(".bad-") +
                                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        else
            core::DeleteFileIfExists(path);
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
    v.FontBold = r.FontBold == QLatin1String("Bold");
    v.FontItalic = r.FontItalic == QLatin1String("Italic");
    v.TitleFontName = r.TitleFontName;
    v.TitleFontSize = r.TitleFontSize;
    return v;
}

int ReadingStyle::saveScheme(const QString& typed, const StyleValues& v, bool* added)
{
    if (added)
        *added = false;
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        ctx_.message(QStringLiteral("请输入方案名称"), core::MessageIcon::Exclamation);
        return -1;
    }
    core::RecordArrays& a = ctx_.arrays;
    int index = -1;
    if (a.ShowTypesEmpty) {
        a.ShowTypesEmpty = false;
        a.ShowTypes.clear();
    } else {
        index = findScheme(name);
        if (index >= 0 && !(ctx_.messageSink && ctx_.messageSink->ask(QStringLiteral("该方案名称已存在，是否覆盖?"))))
            return -1;
    }
    if (index < 0) {
        a.ShowTypes.append(core::ShowTypeRecord());
        index = int(a.ShowTypes.size() - 1);
        if (added)
            *added = true;
    }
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

bool ReadingStyle::deleteScheme(int index, const QString& chosenText)
{
    core::RecordArrays& a = ctx_.arrays;
    if (chosenText.isEmpty() || index < 0 || a.ShowTypesEmpty || index >= a.ShowTypes.size()) {
        ctx_.message(QStringLiteral("请选择具体的方案"), core::MessageIcon::Exclamation);
        return false;
    }
    if (!(ctx_.messageSink && ctx_.messageSink->ask(QStringLiteral("确定删除该方案?"))))
        return false;
    a.ShowTypes.removeAt(index);
    a.ShowTypesEmpty = a.ShowTypes.isEmpty();
    if (!core::SaveShowTypes(a, ctx_.ProgramFolder)) {
        ctx_.message(QStringLiteral("方案文件写入失败，请检查数据文件夹是否可写。"), core::MessageIcon::Exclamation);
        return false;
    }
    ctx_.message(QStringLiteral("方案删除成功"), core::MessageIcon::Information);
    return true;
}

} // namespace reading
