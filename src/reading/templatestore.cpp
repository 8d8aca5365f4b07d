/*
 * Maintains the tree of chapter-page styles: three numbered system styles plus the user's own,
 * each user style being a folder under usermodel/. A node is known by its key, whose first two
 * characters tell its kind, and that prefix decides which file is shown, previewed, saved or
 * deleted. Names pass checkName before they become folders, and adding and renaming also look at
 * the folders on disk, not only at the records in ctx_.arrays. Disk changes come before the
 * in-memory records and the ArticleStyle setting are touched, so a refused step leaves those as
 * they were.
 */
#include "reading/templatestore.h"

#include "core/confirmation.h"
#include "core/storage/fileroutines.h"
#include "core/storage/inifile.h"
#include "core/programcontext.h"
#include "core/data/readingdata.h"
#include "core/library/settingsstore.h"
#include "core/text/stringroutines.h"
#include "download/pagetemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace reading {

namespace {
// Both roots and all prefixes are exactly two characters long. The code relies on it: a key of
// size 2 is a root, and key.mid(2) is what follows the prefix.
const QString kSystemRoot = QStringLiteral("系统");
const QString kUserRoot = QStringLiteral("自增");
const QString kSystemPrefix = QStringLiteral("子项");
const QString kStylePrefix = QStringLiteral("栏目");
const QString kListPrefix = QStringLiteral("目录");
} // namespace

TemplateStore::TemplateStore(core::ProgramContext& ctx) : ctx_(ctx) {}

const QStringList& TemplateStore::systemStyles()
{
    // The order is part of the numbering: the entry at index i belongs to key number i + 1 and to
    // the file vbArticle(i + 1).htm, so index 1 pairs with "子项2" and vbArticle2.htm.
    static const QStringList names = {QStringLiteral("普通样式"), QStringLiteral("简洁样式"),
                                      QStringLiteral("外框样式")};
    return names;
}

QString TemplateStore::userFolder() const
{
    return ctx_.ProgramFolder + QStringLiteral("/usermodel");
}

QString TemplateStore::systemName(int number)
{
    return QStringLiteral("vbArticle%1.htm").arg(number);
}

// modelTemplatePath picks between the user's saved copy and the installation's file, so callers
// must not assume which folder the result lies in.
QString TemplateStore::systemPath(int number) const
{
    return download::PageTemplates::modelTemplatePath(ctx_, systemName(number));
}

// Builds a flat list in display order, where a node's level ties it to the nearest earlier node of
// a lower level. A contents page must therefore directly follow its own style.
QList<TemplateStore::Node> TemplateStore::nodes()
{
    QList<Node> list;
    list.append({kSystemRoot, kSystemRoot, QStringLiteral("folder"), 0});
    for (int i = 0; i < 3; ++i)
        list.append({kSystemPrefix + QString::number(i + 1), systemStyles()[i], QStringLiteral("style"), 1});
    list.append({kUserRoot, kUserRoot, QStringLiteral("folder"), 0});
    // Refreshes the shared records from the folder first, so styles added or removed outside the
    // program show up too.
    core::LoadUserModels(ctx_.arrays, ctx_.ProgramFolder);
    // The flag, not the size of the list, tells whether there are user styles; the records are
    // read only when it is off.
    if (!ctx_.arrays.BookModelsEmpty) {
        for (const core::BookModelRecord& m : ctx_.arrays.BookModels) {
            list.append({kStylePrefix + m.Name, m.Name, QStringLiteral("style"), 1});
            // The contents page is optional, so its node appears only while the file exists. Its
            // text is the same for every style, which is why the other methods need the parent's
            // text to find the folder.
            if (core::FileExists(userFolder() + QLatin1Char('/') + m.Name + QStringLiteral("/listmodel.htm")))
                list.append({kListPrefix + m.Name, QStringLiteral("目录页"), QStringLiteral("List"), 2});
        }
    }
    return list;
}

// Maps a node to its file by key prefix. User styles take the folder name from the node's text,
// not from the key, so the text passed must be the stored name and not one still being typed.
QString TemplateStore::templatePath(const QString& key, const QString& text, const QString& parentText) const
{
    if (key.size() == 2)
        return QString();
    // For "子项3", mid(2) leaves "3" and the result is the path for vbArticle3.htm.
    if (key.startsWith(kSystemPrefix))
        return systemPath(key.mid(2).toInt());
    if (key.startsWith(kStylePrefix))
        return userFolder() + QLatin1Char('/') + text + QStringLiteral("/chaptermodel.htm");
    if (key.startsWith(kListPrefix))
        return userFolder() + QLatin1Char('/') + parentText + QStringLiteral("/listmodel.htm");
    return QString();
}

QString TemplateStore::previewPath(const QString& key, const QString& text, const QString& parentText) const
{
    // Roots and system styles share one temp.htm in the user's model folder, so each such preview
    // replaces the last. User styles preview inside their own folder.
    if (key.size() == 2 || systemStyles().contains(text))
        return download::PageTemplates::userModelFolder(ctx_) + QStringLiteral("/temp.htm");
    const QString style = key.startsWith(kListPrefix) ? parentText : text;
    return userFolder() + QLatin1Char('/') + style + QStringLiteral("/temp.htm");
}

// Tells the user why a name is refused, so callers just return on false. It does not look for
// duplicates; add and save do that themselves.
bool TemplateStore::checkName(const QString& name) const
{
    // Without a message sink the check still needs somewhere to report to; the local sink takes
    // the text and is dropped on return.
    core::RecordingMessageSink quiet;
    if (!core::CheckName(name, QStringLiteral("名称"), ctx_.messageSink ? *ctx_.messageSink : quiet))
        return false;
    // The name becomes a folder under usermodel/: nothing that leaves it or that the file system rewrites.
    bool control = false;
    for (QChar c : name)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    // The dot and blank endings matter because Windows strips them from folder names: "abc." would
    // end up as the folder "abc" and no longer match its record.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.endsWith(QLatin1Char('.')) ||
        name.endsWith(QLatin1Char(' ')) || control || name.size() > 100) {
        ctx_.message(QStringLiteral("\"名称\"不能是\".\"或\"..\"，不能以\".\"或空格结尾，也不能超过100个字符"),
                     core::MessageIcon::Exclamation);
        return false;
    }
    return true;
}

// Refuses duplicates, creates the folder with an empty chaptermodel.htm, and only then appends the
// record, so a failed write adds no style to the list.
bool TemplateStore::add(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || !checkName(name))
        return false;
    core::RecordArrays& a = ctx_.arrays;
    // System names are compared exactly, user names without regard to letter case, because two
    // names differing only in case would mean one folder on a case-insensitive file system.
    bool taken = systemStyles().contains(name);
    if (!a.BookModelsEmpty) {
        for (const core::BookModelRecord& m : a.BookModels)
            taken = taken || m.Name.toLower() == name.toLower();
    }
    // A folder left on disk under another letter case counts too.
    QStringList folders;
    core::ListSubFolders(userFolder(), QString(), folders);
    for (const QString& f : folders)
        taken = taken || f.toLower() == name.toLower();
    if (taken) {
        ctx_.message(QStringLiteral("已有此名，请重新新增"), core::MessageIcon::Exclamation);
        return false;
    }
    const QString folder = userFolder() + QLatin1Char('/') + name;
    QString error;
    // The order counts: usermodel/ must exist before the style's folder, and that before the file.
    // The first failure stops the chain and its reason is the one reported.
    if (!core::EnsureFolder(userFolder(), &error) || !core::EnsureFolder(folder, &error) ||
        !core::WriteTextFile(QString(), folder + QStringLiteral("/chaptermodel.htm"), &error)) {
        ctx_.message(QStringLiteral("样式新增失败：") + error, core::MessageIcon::Exclamation);
        return false;
    }
    // Clears the list along with the flag, so that the new record is the only one once the list
    // counts as filled.
    if (a.BookModelsEmpty) {
        a.BookModels.clear();
        a.BookModelsEmpty = false;
    }
    core::BookModelRecord record;
    record.Name = name;
    a.BookModels.append(record);
    return true;
}

// Only user styles and their contents pages can go. The checks that need no answer run before the
// question, so the user is never asked about something that would be refused anyway.
bool TemplateStore::remove(const QString& key, const QString& text, const QString& parentText)
{
    if (key.size() == 2 || key.startsWith(kSystemRoot) || key.startsWith(kSystemPrefix)) {
        ctx_.message(QStringLiteral("只能删除自增项，其他不能删除"), core::MessageIcon::Exclamation);
        return false;
    }
    const bool contentsPage = key.startsWith(kListPrefix);
    // The style in use must keep its folder, since the active chapter template is read from it.
    // Its contents page may still be deleted.
    if (!contentsPage && text == ctx_.settings.ArticleStyle) {
        ctx_.message(
            QStringLiteral("当前样式正在应用中，不能删除，如需要删除，可在参数设置中选择其他样式后进行删除操作"),
            core::MessageIcon::Exclamation);
        return false;
    }
    if (!core::Confirm(ctx_.messageSink, QStringLiteral("您确定删除该项吗?")))
        return false;
    if (contentsPage) {
        // A contents page is only that style's listmodel.htm; its style folder stays.
        return core::DeleteFileIfExists(templatePath(key, text, parentText));
    }
    // The folder is deleted whole, so the cleaned path must be a direct child of usermodel/. A
    // text of "a/../.." cleans to the parent of usermodel/ and is refused, and an empty text would
    // mean usermodel/ itself.
    const QString folder = QDir::cleanPath(userFolder() + QLatin1Char('/') + text);
    if (text.isEmpty() || QFileInfo(folder).absolutePath() != QFileInfo(userFolder()).absoluteFilePath())
        return false;
    const bool ok = core::DeleteFolderIfExists(folder);
    // Reloads even after a failed deletion, so the records match what is really left on disk.
    core::LoadUserModels(ctx_.arrays, ctx_.ProgramFolder);
    return ok;
}

// Each kind of node settles the target path and the resulting name in its own branch, then all
// share the write at the end. The typed name must be valid for every kind, though only a user
// style is renamed by it; the other two return their old text.
QString TemplateStore::save(const QString& key, const QString& text, const QString& parentText,
                            const QString& typedName, const QString& source, const QStringList& otherTexts)
{
    if (key.size() == 2)
        return QString();
    QString name = typedName.trimmed();
    if (name.isEmpty()) {
        ctx_.message(QStringLiteral("样式名称不能为空"), core::MessageIcon::Exclamation);
        return QString();
    }
    if (!checkName(name))
        return QString();
    // A chapter template the writers cannot read back from is refused, with the reason: its pages would lose their
    // text's bounds, and a later conversion would take the navigation and heading for text.
    const auto usable = [&] {
        // An empty fault means the template can be used. Contents pages skip this check, as they
        // hold no chapter text.
        const QString fault = download::PageTemplates::chapterTemplateFault(source);
        if (fault.isEmpty())
            return true;
        ctx_.message(QStringLiteral("此模板无法用于章节页面，未保存：") + fault, core::MessageIcon::Exclamation);
        return false;
    };
    QString path;
    if (key.startsWith(kSystemPrefix)) {
        if (!usable())
            return QString();
        // The user's own copy in the data folder: the installation's template stays as shipped, for every user.
        const QString folder = download::PageTemplates::userModelFolder(ctx_);
        QString error;
        if (!core::EnsureFolder(folder, &error)) {
            ctx_.message(QStringLiteral("保存失败：") + error, core::MessageIcon::Exclamation);
            return QString();
        }
        const QString file = systemName(key.mid(2).toInt());
        const QString read = download::PageTemplates::modelTemplatePath(ctx_, file);
        // When the file now in use already lies in the user's folder it is overwritten in place,
        // otherwise a copy of the same name is started there. The added slash keeps a sibling
        // folder whose name merely begins alike from matching.
        path = read.startsWith(folder + QLatin1Char('/')) ? read : folder + QLatin1Char('/') + file;
        name = text;
    } else if (key.startsWith(kListPrefix)) {
        path = templatePath(key, text, parentText);
        name = text;
    } else if (key.startsWith(kStylePrefix)) {
        if (otherTexts.contains(name)) {
            ctx_.message(QStringLiteral("已有此样式名称，请重新输入"), core::MessageIcon::Exclamation);
            return QString();
        }
        // Checked before the rename, so a refused template leaves folder, record and setting under
        // the old name.
        if (!usable())
            return QString();
        if (name != text) {
            const QString from = userFolder() + QLatin1Char('/') + text;
            const QString to = userFolder() + QLatin1Char('/') + name;
            // Never onto a folder that is there already (in any letter case): the rename is refused whole.
            QStringList folders;
            core::ListSubFolders(userFolder(), QString(), folders);
            // The second comparison lets a style change only its letter case: renaming "Abc" to
            // "abc" finds the folder "Abc", which is the style's own and so no conflict.
            const bool exists = std::any_of(folders.cbegin(), folders.cend(), [&](const QString& f) {
                return f.compare(name, Qt::CaseInsensitive) == 0 && f.compare(text, Qt::CaseInsensitive) != 0;
            });
            if (exists || (core::FolderExists(from) && !QDir().rename(from, to))) {
                ctx_.message(QStringLiteral("样式改名失败：文件夹\"") + name + QStringLiteral("\"已存在或无法改名"),
                             core::MessageIcon::Exclamation);
                return QString();
            }
            for (core::BookModelRecord& m : ctx_.arrays.BookModels) {
                if (m.Name == text)
                    m.Name = name;
            }
            // The setting refers to the style by name, so it must follow the rename both in memory
            // and in the ini file, or the active style would point to a folder that is gone.
            if (ctx_.settings.ArticleStyle == text) {
                ctx_.settings.ArticleStyle = name;
                core::WriteIniString(ctx_, QStringLiteral("Main"), QStringLiteral("ArticleStyle"), name);
            }
        }
        path = userFolder() + QLatin1Char('/') + name + QStringLiteral("/chaptermodel.htm");
    } else {
        return QString();
    }
    QString error;
    if (!download::PageTemplates::writeTemplateFile(source, path, &error)) {
        ctx_.message(QStringLiteral("保存失败：") + error, core::MessageIcon::Exclamation);
        return QString();
    }
    ctx_.message(QStringLiteral("已保存"), core::MessageIcon::Information);
    return name;
}

// The 1-based result doubles as the next `from`, which indexOf takes as 0-based, so a search
// resumes one character past the start of the last hit. With "abcabc" and "bc", from 0 gives 2,
// and from 2 gives 5.
int TemplateStore::find(const QString& source, const QString& text, int from) const
{
    const qsizetype hit = text.isEmpty() ? -1 : source.indexOf(text, from, Qt::CaseInsensitive);
    if (hit < 0) {
        ctx_.message(QStringLiteral("没有找到匹配字符"), core::MessageIcon::Exclamation);
        return 0;
    }
    return int(hit) + 1;
}

// Unlike find, this matches letter case. Without a message sink nobody can agree, so nothing is
// replaced.
QString TemplateStore::replace(const QString& source, const QString& text, const QString& with) const
{
    const QString question =
        QStringLiteral("是否将内容里的\"") + text + QStringLiteral("\"替换为\"") + with + QLatin1Char('"');
    // An empty search text must not reach QString::replace, which would insert the replacement
    // between all characters.
    if (!ctx_.messageSink || !ctx_.messageSink->ask(question) || text.isEmpty())
        return source;
    return QString(source).replace(text, with);
}

void TemplateStore::ReloadArticleTemplate(core::ProgramContext& ctx)
{
    download::PageTemplates::ReloadArticleTemplate(ctx);
}

} // namespace reading
