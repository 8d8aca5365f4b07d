/*
 * Finds the template texts that chapter and contents pages are made from, and keeps the sheet and
 * script files beside those pages up to date. The style named in the settings decides which file
 * is read: a built-in style maps to a file of the model folders, another to a folder under
 * usermodel. LoadArticleTemplate puts a chapter template into the context only after
 * chapterTemplateFault has accepted it, otherwise the built-in one, and chapterTemplate checks
 * again when the text is asked for. "Not found" travels as an empty path or empty text, which the
 * callers turn into a fallback.
 */
#include "download/pagetemplates.h"

#include "core/html/chaptermarkup.h"
#include "core/storage/fileroutines.h"
#include "core/text/pagescript.h"
#include "core/system/paths.h"
#include "core/text/charset.h"
#include "core/programcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace download {

namespace {

// Matched exactly, letter case included. Chapter and contents templates share this placeholder.
const QString kContent = QStringLiteral("[[Content]]");

// A file of a folder, found without regard to letter case; empty when there is none.
QString findFileIgnoringCase(const QString& folder, const QString& name)
{
    // The exact spelling is tried first, so the folder is listed only when that misses.
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // Sorted by name, so that of several spellings differing only in case the same one is picked
    // every time.
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    }
    return QString();
}

// A missing, unreadable or empty file all give empty bytes, which upgradePageFiles takes as
// nothing to convert.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sheet or script as older versions wrote it: GBK, or UTF-8 behind its byte-order mark.
QString olderText(const QByteArray& bytes)
{
    // The three bytes of the mark are cut off before decoding, so they do not end up as a
    // character at the start of the text.
    return bytes.startsWith("\xEF\xBB\xBF") ? core::charset::utf8Text(QByteArrayView(bytes).sliced(3))
                                            : core::charset::fromGbk(bytes);
}

} // namespace

QString PageTemplates::readTemplateFile(const QString& path)
{
    return path.isEmpty() ? QString() : core::ReadPageFile(path);
}

bool PageTemplates::writeTemplateFile(const QString& text, const QString& path, QString* error)
{
    return core::WriteFileAtomically(core::EncodePageAsIs(text, core::PageFormFor(text, core::PageForm::Gbk)), path,
                                     error);
}

QString PageTemplates::ReadModelTemplate(const QString& fileName)
{
    // Only a bare file name is looked up: "a/b.htm", "a\b.htm" and ".." all give empty text, as a
    // missing template does.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.startsWith(u'.'))
        return QString();
    return readTemplateFile(findFileIgnoringCase(core::paths::modelFolder(), fileName));
}

QString PageTemplates::userModelFolder(const core::ProgramContext& ctx)
{
    // Joined without a separator, so theDir has to end with one; the usermodel and chm paths below
    // rely on the same.
    return ctx.theDir + QStringLiteral("model");
}

QString PageTemplates::modelTemplatePath(const core::ProgramContext& ctx, const QString& fileName)
{
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.startsWith(u'.'))
        return QString();
    // The user's copy wins file by file: a model folder holding only vbArticle2.htm replaces that
    // template, and the other names still come from the program's own folder.
    const QString own = findFileIgnoringCase(userModelFolder(ctx), fileName);
    return own.isEmpty() ? findFileIgnoringCase(core::paths::modelFolder(), fileName) : own;
}

QString PageTemplates::ReadModelTemplate(const core::ProgramContext& ctx, const QString& fileName)
{
    return readTemplateFile(modelTemplatePath(ctx, fileName));
}

// The last resort for chapters. It is handed out without a check, so any edit must keep it
// acceptable to chapterTemplateFault, with [[Content]] directly between the two BookContent
// comments.
QString PageTemplates::builtInChapterTemplate()
{
    return QStringLiteral(
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<!--Pelvora样式-->\r\n<title>[[title]]</title>\r\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\">\r\n</head>\r\n"
        "<body class=\"pv-page\">\r\n<h1 class=\"pv-title\">[[title]]</h1>\r\n"
        "<div class=\"pv-text\"><!--BookContent Start-->[[Content]]<!--BookContent End--></div>\r\n"
        "<div class=\"pv-nav\"><a href=\"Prior.htm\">上一章</a> | <a href=\"List.htm\">返回目录</a> | "
        "<a href=\"Next.htm\">下一章</a></div>\r\n</body>\r\n</html>\r\n");
}

// The last resort for contents pages. [[Content]] stands inside the table element, so what
// replaces it must be table rows, not a table of its own.
QString PageTemplates::builtInListTemplate()
{
    return QStringLiteral(
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>[[BookName]]</title>\r\n<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\">\r\n"
        "</head>\r\n<body class=\"pv-page\">\r\n[[BookImg]]\r\n<h1 class=\"pv-title\">[[BookName]]</h1>\r\n"
        "<p>作者：[[author]]</p>\r\n<p>[[brief]]</p>\r\n"
        "<table width=\"100%\" cellspacing=\"0\" "
        "cellpadding=\"4\">\r\n[[Content]]\r\n</table>\r\n</body>\r\n</html>\r\n");
}

void PageTemplates::fillAuthor(QString& text, const QString& authorMarkup)
{
    const QString placeholder = QStringLiteral("[[author]]");
    // With no author the label goes together with its placeholder: "<p>作者：[[author]]</p>" becomes
    // "<p></p>". This has to come before the plain replacement below, which would remove the
    // placeholder the labels are matched by.
    if (authorMarkup.trimmed().isEmpty()) {
        for (const QString& label : {QStringLiteral("作者："), QStringLiteral("作者:"), QStringLiteral("作者: ")})
            text.replace(label + placeholder, QString());
    }
    text.replace(placeholder, authorMarkup);
}

// These names must stay in step with systemStyles in activeChapterTemplatePath. A style added only
// there would still have its contents template looked for under usermodel.
bool PageTemplates::isBuiltInStyle(const QString& style)
{
    return style == QStringLiteral("普通样式") || style == QStringLiteral("简洁样式") ||
           style == QStringLiteral("外框样式");
}

// Returns empty text for a usable template, otherwise the reason in words for the user, which
// refusalText puts into its message.
QString PageTemplates::chapterTemplateFault(const QString& text)
{
    const QString start = QStringLiteral("<!--BookContent Start-->");
    const QString end = QStringLiteral("<!--BookContent End-->");
    // The markers count as a browser reads the template: comments, not text of a title, a script or an attribute.
    const core::PageMarks marks = core::ReadPageMarks(text);
    // Checked in this order, and only the first missing marker is reported. The style marker may
    // occur more than once; the start and end markers are limited further down.
    const std::pair<int, QString> needed[] = {{marks.style, core::OwnStyleMarker()}, {marks.start, start},
                                              {marks.end, end}};
    for (const auto& [count, marker] : needed) {
        if (count == 0)
            return QStringLiteral("缺少标记“") + marker + QStringLiteral("”");
    }
    // The readers of stored pages find the body by the markers' text: no second one may stand anywhere, so the one
    // the text holds is the comment a browser reads.
    if (marks.start > 1 || marks.end > 1 || text.count(start) > 1 || text.count(end) > 1)
        return QStringLiteral("章节开始标记和结束标记只能各有一个");
    // The three must touch: even a space or line break between a marker and [[Content]] is
    // refused.
    if (!text.contains(start + kContent + end))
        return QStringLiteral("“") + start + QStringLiteral("”和“") + end + QStringLiteral("”之间只能是“") + kContent +
               QStringLiteral("”");
    return QString();
}

// The check is repeated because LoadArticleTemplate leaves ArticleTemplate untouched when it finds
// no path. A text never loaded is empty, lacks the markers and so yields the built-in template.
QString PageTemplates::chapterTemplate(const core::ProgramContext& ctx)
{
    if (chapterTemplateFault(ctx.ArticleTemplate).isEmpty())
        return ctx.ArticleTemplate;
    return builtInChapterTemplate();
}

QString PageTemplates::activeChapterTemplatePath(const core::ProgramContext& ctx)
{
    const QString style = ctx.settings.ArticleStyle;
    // Paired by index with systemStyles: "简洁样式" is entry 1 and so gives vbArticle2.htm.
    static const char* const systemFiles[] = {"vbArticle1.htm", "vbArticle2.htm", "vbArticle3.htm"};
    static const char* const systemStyles[] = {"普通样式", "简洁样式", "外框样式"};
    for (int i = 0; i < 3; ++i) {
        if (style == QString::fromUtf8(systemStyles[i]))
            return modelTemplatePath(ctx, QString::fromLatin1(systemFiles[i]));
    }
    // A user style is a folder of usermodel named exactly as the style.
    const QString folder = ctx.theDir + QStringLiteral("usermodel/") + style;
    // The folder is looked at on disk only after the name has passed. An empty name or "." would
    // otherwise mean usermodel itself, and ".." its parent.
    if (style.isEmpty() || style.contains(QLatin1Char('/')) || style.contains(QLatin1Char('\\')) ||
        style == QLatin1String(".") || style == QLatin1String("..") || !QFileInfo(folder).isDir())
        return QString();
    // The path is returned whether or not the file exists; only the folder has been checked.
    return folder + QStringLiteral("/chaptermodel.htm");
}

QString PageTemplates::refusalText(const QString& style, const QString& path, const QString& fault)
{
    // All three values go into one arg call, so a "%1" inside a style name or path is not taken
    // for a place to fill.
    return QStringLiteral("样式“%1”的章节模板（%2）无法用于章节页面：%3。按它写出的章节页面读不回正文，"
                          "现改用程序自带的章节模板。可在“自定义显示样式模板”中修改该模板。")
        .arg(style, QDir::toNativeSeparators(path), fault);
}

// Returns a message only when there is something new to tell. The first refusal returns its text,
// and loading again with the same style, path and fault returns nothing. A successful load clears
// the remembered text, so a later relapse is told again.
QString PageTemplates::LoadArticleTemplate(core::ProgramContext& ctx)
{
    const QString path = activeChapterTemplatePath(ctx);
    if (path.isEmpty())
        return QString();
    const QString text = readTemplateFile(path);
    const QString fault = chapterTemplateFault(text);
    if (fault.isEmpty()) {
        ctx.ArticleTemplate = text;
        ctx.ArticleTemplateRefusal.clear();
        return QString();
    }
    ctx.ArticleTemplate = builtInChapterTemplate();
    const QString told = refusalText(ctx.settings.ArticleStyle, path, fault);
    if (told == ctx.ArticleTemplateRefusal)
        return QString();
    ctx.ArticleTemplateRefusal = told;
    return told;
}

void PageTemplates::ReloadArticleTemplate(core::ProgramContext& ctx)
{
    if (const QString told = LoadArticleTemplate(ctx); !told.isEmpty())
        ctx.message(told, core::MessageIcon::Exclamation);
}

// Lists distinct templates, the one in use first and the built-in one last. Holding [[Content]] is
// enough here, so a template that chapterTemplateFault refuses is still listed.
QStringList PageTemplates::knownChapterTemplates(const core::ProgramContext& ctx)
{
    QStringList known;
    const auto add = [&known](const QString& text) {
        if (text.contains(kContent) && !known.contains(text))
            known << text;
    };
    add(ctx.ArticleTemplate);
    add(readTemplateFile(activeChapterTemplatePath(ctx)));
    const QString usermodel = ctx.theDir + QStringLiteral("usermodel");
    for (const QString& style : QDir(usermodel).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(readTemplateFile(findFileIgnoringCase(usermodel + QLatin1Char('/') + style, QStringLiteral("chaptermodel.htm"))));
    // Both lookups are needed: the one with the context returns the user's copy where there is
    // one, which would hide the program's own version of the same file.
    for (const char* file : {"vbArticle1.htm", "vbArticle2.htm", "vbArticle3.htm"}) {
        add(ReadModelTemplate(ctx, QString::fromLatin1(file)));
        add(ReadModelTemplate(QString::fromLatin1(file)));
    }
    add(builtInChapterTemplate());
    return known;
}

QString PageTemplates::listTemplate(const core::ProgramContext& ctx)
{
    const QString style = ctx.settings.ArticleStyle;
    QString text;
    // A user style is a folder of usermodel; a name with separators or dots names none. A style the program does
    // not know gets the shipped template rather than an empty contents page.
    if (!isBuiltInStyle(style) && !style.isEmpty() && !style.contains(QLatin1Char('/')) &&
        !style.contains(QLatin1Char('\\')) && style != QStringLiteral(".") && style != QStringLiteral("..")) {
        const QString own =
            findFileIgnoringCase(ctx.theDir + QStringLiteral("usermodel/") + style, QStringLiteral("listmodel.htm"));
        if (!own.isEmpty())
            text = readTemplateFile(own);
    }
    if (text.isEmpty())
        text = ReadModelTemplate(QStringLiteral("vbarticlelist.htm"));
    // Without the placeholder the rows would have nowhere to go. This also catches the empty text
    // left when no template was found.
    if (!text.contains(kContent))
        return builtInListTemplate();
    return text;
}

// Files already present under any letter case are kept. One failed copy does not stop the rest,
// but makes the result false.
bool PageTemplates::InstallPageFiles(const core::ProgramContext& ctx)
{
    const QString source = core::paths::modelFolder() + QStringLiteral("/chm");
    const QString target = ctx.theDir + QStringLiteral("chm");
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    const QStringList files = QDir(source).entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (!findFileIgnoringCase(target, name).isEmpty())
            continue;
        // Copy under a temporary name first so a half-copied file never stands under the real one.
        const QString temp = target + QStringLiteral("/.") + name + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a part file left by an interrupted run would make
        // this copy fail each time.
        QFile::remove(temp);
        if (!QFile::copy(source + QLatin1Char('/') + name, temp) ||
            !QFile::rename(temp, target + QLatin1Char('/') + name)) {
            QFile::remove(temp);
            ok = false;
        }
    }
    // The upgrade stands first in the condition so that it runs even after a failed copy.
    return upgradePageFiles(target) && ok;
}

bool PageTemplates::upgradePageFiles(const QString& chmFolder)
{
    // Older versions wrote the sheet and the script in GBK without saying so; a page in UTF-16 then read them as
    // UTF-16 and lost its style. They are written again in their declared forms, with the same text.
    bool ok = true;
    const QString sheet = chmFolder + QStringLiteral("/style.css");
    // A sheet that already begins with the charset rule is left alone, so repeated calls do not
    // rewrite it.
    if (const QByteArray bytes = fileBytes(sheet); !bytes.isEmpty() && !bytes.startsWith("@charset \"UTF-8\";"))
        ok = core::WriteStyleSheet(olderText(bytes), sheet) && ok;
    const QString script = chmFolder + QStringLiteral("/head.js");
    // A script of pure ASCII reads the same in either encoding and is skipped. The cast matters:
    // where char is signed, a byte such as 0xB0 is negative and would never compare as 0x80 or
    // more.
    if (const QByteArray bytes = fileBytes(script);
        std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; }))
        ok = core::WriteAsciiScript(olderText(bytes), script) && ok;
    return ok;
}

} // namespace download
