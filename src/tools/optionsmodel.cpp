/*
 * Moves the program's settings into a form for the options dialog and back. LoadOptions() repairs
 * unusable numbers and fills the form, CheckOptions() returns the first complaint about it, and
 * SaveOptions() writes it to the settings, the tray, the desktop entries and the ini file.
 * SaveOptions() does not check ranges itself, so CheckOptions() has to pass first. The tables of
 * flags and ranges drive all three, with keys that match the names of the settings.
 */
#include "tools/optionsmodel.h"

#include "core/storage/fileroutines.h"
#include "core/system/paths.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "core/library/settingsstore.h"
#include "download/pagetemplates.h"
#include "tools/desktopentries.h"

#include <QDir>

#include <cmath>

namespace tools {

namespace {

// Ties an on/off setting to its label. The key is looked up in the settings at run time, so a
// misspelt one is not caught by the compiler.
struct FlagDef
{
    const char* key;
    const char* caption;
};

// Page by page, as the dialog shows them.
const FlagDef kFlags[] = {
    {"bIsNovelPicDown", "下载图片"},
    {"bIsJudgePicExt", "自动识别图片文件格式"},
    {"bIsNovelNewDown", "新增小说后立即更新"},
    {"bIsNewMessageView", "显示新章节消息框"},
    {"bIsManualSelect", "手动选择下载章节"},
    {"bIsAutoDisplayorder", "下载后自动调整次序"},
    {"bIsCenterPic", "图片下载后自动居中"},
    {"bIsAutoType", "下载后自动排版"},
    {"bIsNovelSetGood", "章节内容自动套用样式"},
    {"bIsAutoMin", "启动后最小化"},
    {"bIsAutoAllReNew", "启动后自动全部更新"},
    {"bIsAutoStart", "开机后自动启动"},
    {"bIsAutoShutdown", "全部更新完成后自动关机"},
    {"bIsStartLastArticle", "自动进入最近章节"},
    {"bIsNotify", "最小化到托盘"},
    {"bIsVolumeSet", "加入分卷阅读"},
    {"bIsNotReadChm", "只制作未读章节"},
    {"bIsChmDefine", "自定义封面"},
    {"bIsSearchSelSite", "只搜索选定的网站"},
    {"bIsEndSearchOnce", "搜索出结果即结束搜索"},
    {"bIsOtherEditor", "启用外部编辑器"},
    {"bIsOneBookMark", "添加书签时自动移除该小说的原有书签"},
    {"bIsDeleteUrl", "删除的章节自动归入本书过滤链接"},
    {"bIsEntireScreen", "完全全屏"},
    {"bIsIERButton", "浏览器右键菜单"},
};

// Limits are inclusive. The message start is completed by CheckOptions(), for example
// "连接超时数应该在5与200之间". The first entry is also what range() returns for an unknown key.
const SpinRange kRanges[] = {
    {"NovelConnTimeOut", 5, 200, "连接超时数应该在"},   {"MultGetNums", 1, 10, "最大下载任务数应该在"},
    {"ListPerLineNums", 1, 10, "目录页每行章数应该在"}, {"DelayTime", 0, 20, "每章下载后等待时间应该在"},
    {"LinkDepth", 1, 2, "最大链接深度应该在"},
};

// Listed ahead of the user's own styles in the form.
const char* const kBuiltInStyles[] = {"普通样式", "简洁样式", "外框样式"};

// Returns a reference into the live settings, so assigning to it changes the setting. The lookup
// result is dereferenced unchecked: pass only keys that Settings knows.
QString& setting(core::ProgramContext& ctx, const QString& key)
{
    return ctx.settings.value(*core::Settings::findKey(key));
}

bool isNumber(const QString& text, double* value = nullptr)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (value)
        *value = ok ? v : 0;
    return ok && std::isfinite(v);
}

// Settings hold whole numbers as text. Halves go to the even neighbour in the default rounding
// mode, so 2.5 is stored as "2".
QString plainNumber(double value)
{
    return QString::number(static_cast<qint64>(std::nearbyint(value)));
}

// Any key not named here yields LinkDepth, so a new spin field needs its own branch.
double spinValue(const OptionsForm& form, const QString& key)
{
    if (key == QLatin1String("NovelConnTimeOut"))
        return form.NovelConnTimeOut;
    if (key == QLatin1String("MultGetNums"))
        return form.MultGetNums;
    if (key == QLatin1String("ListPerLineNums"))
        return form.ListPerLineNums;
    if (key == QLatin1String("DelayTime"))
        return form.DelayTime;
    return form.LinkDepth;
}

} // namespace

OptionsModel::OptionsModel(core::ProgramContext& ctx) : ctx_(ctx) {}

// Built once on first use, in the order of the table, which the dialog's pages follow.
const QStringList& OptionsModel::flagKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const FlagDef& f : kFlags)
            list << QString::fromUtf8(f.key);
        return list;
    }();
    return keys;
}

QString OptionsModel::flagCaption(const QString& key)
{
    for (const FlagDef& f : kFlags) {
        if (key == QLatin1String(f.key))
            return QString::fromUtf8(f.caption);
    }
    return QString();
}

const SpinRange& OptionsModel::range(const QString& key)
{
    for (const SpinRange& r : kRanges) {
        if (key == QLatin1String(r.key))
            return r;
    }
    return kRanges[0];
}

// Eight entries: index 0 is none, 1 is half an hour, and 2 to 7 are one to six hours.
// intervalIndexOf() and intervalMinutes() depend on exactly this order.
QStringList OptionsModel::intervalEntries()
{
    QStringList list{QStringLiteral("无"), QStringLiteral("30分钟")};
    for (int hours = 1; hours <= 6; ++hours)
        list << QString::number(hours) + QStringLiteral("小时");
    return list;
}

int OptionsModel::intervalIndexOf(const QString& minutes)
{
    // Handled apart, because the formula below gives 30 / 60 + 1 = 1.5, which rounds to 2, the
    // entry for one hour.
    if (minutes == QLatin1String("30"))
        return 1;
    double value = 0;
    if (!isNumber(minutes, &value) || value == 0)
        return 0;
    // Whole hours sit one place after their number: 120 minutes give 2 + 1 = 3, the entry "2小时". A
    // value of 600 gives 11, past the last entry, and returns -1.
    const double position = std::nearbyint(value / 60 + 1);
    // A stored interval that no entry stands for is shown without a selection and kept by OK.
    if (position < 0 || position > 7)
        return -1;
    return static_cast<int>(position);
}

// The way back from an index to minutes: index 3 gives (3 - 1) * 60 = "120". A negative index
// would also give "0", so SaveOptions() does not call this for -1.
QString OptionsModel::intervalMinutes(int index)
{
    if (index <= 0)
        return QStringLiteral("0");
    if (index == 1)
        return QStringLiteral("30");
    return QString::number((index - 1) * 60);
}

// Reloads the user's styles and then fills the form. Numbers that cannot be used are replaced in
// the live settings too, not just in the form.
OptionsForm OptionsModel::LoadOptions()
{
    core::LoadUserModels(ctx_.arrays, ctx_.ProgramFolder);
    core::Settings& s = ctx_.settings;
    OptionsForm form;
    for (const QString& key : flagKeys())
        form.flags.insert(key, setting(ctx_, key) == QLatin1String("1"));
    // The stored text is kept so that SaveOptions() can tell whether the tray option changed.
    form.notifyAtLoad = s.bIsNotify;

    for (const char* style : kBuiltInStyles)
        form.styles << QString::fromUtf8(style);
    if (!ctx_.arrays.BookModelsEmpty) {
        for (const core::BookModelRecord& model : ctx_.arrays.BookModels)
            form.styles << model.Name;
    }
    // The stored style is matched without regard to case and the form takes the spelling of the
    // list, so the selection equals one of its entries.
    for (const QString& style : form.styles) {
        if (style.compare(s.ArticleStyle, Qt::CaseInsensitive) == 0) {
            form.ArticleStyle = style;
            break;
        }
    }

    // Text that is no number gets a default here, and the second call then reads the setting into
    // the form. A number outside the range is left for CheckOptions() to report.
    if (!isNumber(s.NovelConnTimeOut))
        s.NovelConnTimeOut = QStringLiteral("20");
    isNumber(s.NovelConnTimeOut, &form.NovelConnTimeOut);
    form.NovelChmPath = s.NovelChmPath;
    form.intervalIndex = intervalIndexOf(s.IntervalTime);
    if (!isNumber(s.ListPerLineNums))
        s.ListPerLineNums = QStringLiteral("2");
    isNumber(s.ListPerLineNums, &form.ListPerLineNums);
    if (!isNumber(s.DelayTime))
        s.DelayTime = QStringLiteral("0");
    isNumber(s.DelayTime, &form.DelayTime);
    form.chmAuthor = s.chmAuthor;
    form.OtherEditor = s.OtherEditor;
    // These two are also cut to their maximum: a stored MultGetNums of "15" becomes "10". Values
    // below the minimum stay as they are. The pointer comparison only picks which range applies.
    for (QString* value : {&s.MultGetNums, &s.LinkDepth}) {
        const int max =
            range(value == &s.MultGetNums ? QStringLiteral("MultGetNums") : QStringLiteral("LinkDepth")).max;
        double number = 0;
        if (!isNumber(*value, &number))
            *value = QStringLiteral("1");
        else if (number > max)
            *value = QString::number(max);
    }
    isNumber(s.MultGetNums, &form.MultGetNums);
    isNumber(s.LinkDepth, &form.LinkDepth);

    form.charsets = {QStringLiteral("简体中文(GB2312)"), QStringLiteral("繁体中文(Big5)")};
    // A charset that none of the branches recognises sets no index here.
    if (s.charset == QLatin1String("gb2312"))
        form.charsetIndex = 0;
    else if (s.charset == QLatin1String("big5"))
        form.charsetIndex = 1;
    else if (s.charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0) {
        // A third entry appears only for a stored UTF-8, so that OK keeps it.
        form.charsets << QStringLiteral("Unicode(UTF-8)");
        form.charsetIndex = 2;
    }
    return form;
}

// Checks in a fixed order and stops at the first problem, returning the message with the name of
// the field it concerns. A complaint for which ok() holds means the form can be saved.
OptionsComplaint OptionsModel::CheckOptions(const OptionsForm& form) const
{
    auto spin = [&form](const char* key) -> OptionsComplaint {
        const SpinRange& r = range(QLatin1String(key));
        // Rounded the same way as plainNumber() does on saving, so the value checked is the value
        // stored: 200.4 passes a maximum of 200 and is saved as "200".
        const double value = std::nearbyint(spinValue(form, QLatin1String(key)));
        if (value >= r.min && value <= r.max)
            return {};
        return {QString::fromUtf8(r.messageStart) + QString::number(r.min) + QStringLiteral("与") +
                    QString::number(r.max) + QStringLiteral("之间"),
                QStringLiteral("upd") + QLatin1String(key)};
    };
    for (const char* key : {"NovelConnTimeOut", "MultGetNums"}) {
        if (OptionsComplaint c = spin(key); !c.ok())
            return c;
    }
    const QString path = form.NovelChmPath.trimmed();
    if (path.isEmpty())
        return {QStringLiteral("电子书输出目录不能为空"), QStringLiteral("txtPath")};
    // The default folder shown before any build made it is a folder to make, not a wrong one.
    if (QDir::cleanPath(path) == core::paths::defaultEbookFolder())
        QDir().mkpath(path);
    // Tested after the default folder was created, so a failed mkpath() is reported here as an
    // invalid folder.
    if (!core::FolderExists(path))
        return {QStringLiteral("无效的电子书输出目录，请重新输入"), QStringLiteral("txtPath")};
    for (const char* key : {"ListPerLineNums", "DelayTime", "LinkDepth"}) {
        if (OptionsComplaint c = spin(key); !c.ok())
            return c;
    }
    if (form.ArticleStyle.isEmpty())
        return {QStringLiteral("章节显示样式不能为空"), QStringLiteral("cboArticleStyle")};
    // The editor's path matters only while the external editor is switched on.
    if (form.flags.value(QStringLiteral("bIsOtherEditor")) && form.OtherEditor.trimmed().isEmpty())
        return {QStringLiteral("请选择具体的外部编辑器文件。"), QStringLiteral("txtOtherEditor"), true};
    return {};
}

// Carries on after a failure so that one failed step does not hold back the rest; the reasons are
// gathered and the result is true only when there were none.
bool OptionsModel::SaveOptions(const OptionsForm& form, QString* error)
{
    core::Settings& s = ctx_.settings;
    // Written first, since the tray and the desktop entries below read their switches from the
    // settings and not from the form.
    for (const QString& key : flagKeys())
        setting(ctx_, key) = form.flags.value(key) ? QStringLiteral("1") : QStringLiteral("0");

    // The tray follows a change of the option at once; the icon of the start-up stays when nothing changed.
    const bool trayOn = s.bIsNotify == QLatin1String("1");
    // Compared with the value from loading, because the setting itself has just been overwritten.
    // The icon is added or removed only on a real change and only if the hook is set.
    const bool trayWasOn = form.notifyAtLoad == QLatin1String("1");
    if (trayOn && !trayWasOn && addTrayIcon)
        addTrayIcon();
    else if (!trayOn && trayWasOn && removeTrayIcon)
        removeTrayIcon();

    s.ArticleStyle = form.ArticleStyle;
    s.NovelConnTimeOut = plainNumber(form.NovelConnTimeOut);
    s.MultGetNums = plainNumber(form.MultGetNums);
    s.DelayTime = plainNumber(form.DelayTime);
    s.LinkDepth = plainNumber(form.LinkDepth);
    s.NovelChmPath = form.NovelChmPath.trimmed();
    // An index of -1 stands for a stored interval without an entry of its own; skipping it keeps
    // that interval.
    if (form.intervalIndex >= 0)
        s.IntervalTime = intervalMinutes(form.intervalIndex);
    s.ListPerLineNums = plainNumber(form.ListPerLineNums);
    s.chmAuthor = form.chmAuthor.trimmed();
    // Any other index leaves the stored charset untouched.
    if (form.charsetIndex == 0)
        s.charset = QStringLiteral("gb2312");
    else if (form.charsetIndex == 1)
        s.charset = QStringLiteral("big5");
    else if (form.charsetIndex == 2)
        s.charset = QStringLiteral("utf-8");
    s.OtherEditor = form.OtherEditor.trimmed();

    QStringList failures;
    QString why;
    // Optional: without it the flags are still saved, but no desktop entry is changed.
    if (entries) {
        if (!entries->setAutostart(s.bIsAutoStart.trimmed().toDouble() == 1, &why))
            failures << why;
        if (!entries->setHandoffEntry(s.bIsIERButton.trimmed().toDouble() == 1, &why))
            failures << why;
    }
    // A failed write is reported by the path of the ini file. The settings in memory keep the new
    // values all the same.
    if (!core::SaveOptionSettingsToIni(ctx_))
        failures << ctx_.IniFilePath;
    // One reason per line, and an empty text after success, so an old message in the caller's
    // string is cleared.
    if (error)
        *error = failures.join(QLatin1Char('\n'));
    return failures.isEmpty();
}

void OptionsModel::ReloadArticleTemplate()
{
    download::PageTemplates::ReloadArticleTemplate(ctx_);
}

} // namespace tools
