// The page-style templates: the three system styles' chapter templates in the model folder and the user styles in
// usermodel/<name>/ (chaptermodel.htm, optionally listmodel.htm), with the rules for adding, renaming, saving and
// deleting them, and the active chapter template that follows the active style. The installation's model folder is
// read, never written: a system style saved here, and every preview, goes to the data folder (model/, beside
// usermodel/), and the saved copy is the one the chapter writers use.
#pragma once

#include <QList>
#include <QString>

namespace core {
class ProgramContext;
}

namespace reading {

class TemplateStore
{
public:
    // One node of the styles tree: key kind ("系统", "子项N", "自增", "栏目" + name, "目录" + name).
    struct Node
    {
        QString key;
        QString text;
        QString picture; // "folder", "style" or "List"
        int level = 0;   // 0 root, 1 style, 2 contents page
    };

    explicit TemplateStore(core::ProgramContext& ctx);

    static const QStringList& systemStyles(); // 普通样式, 简洁样式, 外框样式
    // The tree as the window shows it (user styles reloaded from the folder).
    QList<Node> nodes();

    // The template file a node shows; empty for a root. `parentText` is the style of a contents-page node.
    QString templatePath(const QString& key, const QString& text, const QString& parentText) const;
    // Where the preview of a node's unsaved text goes.
    QString previewPath(const QString& key, const QString& text, const QString& parentText) const;

    // A style name that can be a folder: the Part's forbidden characters (with their message), and never ".",
    // "..", a name ending in "." or blank, control characters or more than 100 characters.
    bool checkName(const QString& name) const;

    // Add: the trimmed name; false (with the message) when refused. The style starts with an empty template.
    bool add(const QString& typed);
    // Delete the node's style (or only the contents page of a 目录 node) after asking; false when nothing changed.
    bool remove(const QString& key, const QString& text, const QString& parentText);
    // Save the source of a node, renaming a user style to `typedName` first. `otherTexts` are the texts of every
    // other node of the tree. Returns the saved style's name (the node's new text), empty when nothing was saved.
    QString save(const QString& key, const QString& text, const QString& parentText, const QString& typedName,
                 const QString& source, const QStringList& otherTexts);

    // Find: the 1-based position of the next hit after `from` (letter case ignored), 0 with "没有找到匹配字符".
    int find(const QString& source, const QString& text, int from) const;
    // Replace: every exact occurrence, after asking; the source unchanged on No or an empty search text.
    QString replace(const QString& source, const QString& text, const QString& with) const;

    // ArticleTemplate for ArticleStyle: the system style's model file, or the user style's chaptermodel.htm; left as
    // it was for a style that no longer exists. One the writers cannot read back gives way to the built-in template,
    // and the user is told (PageTemplates::ReloadArticleTemplate).
    static void ReloadArticleTemplate(core::ProgramContext& ctx);

private:
    QString userFolder() const;
    // The system style's template as the user has it (their saved copy, else the installation's).
    QString systemPath(int number) const;
    static QString systemName(int number);

    core::ProgramContext& ctx_;
};

} // namespace reading
